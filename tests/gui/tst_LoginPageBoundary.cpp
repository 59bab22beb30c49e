#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "launcher/LauncherRules.h"
#include "launcher/uFormLogin.h"
#include "tests/support/EventCounter.h"
#include "tests/support/LauncherSite.h"
#include "tests/support/LauncherWindows.h"
#include "tests/support/PageScript.h"

#include <QPointer>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace {

// Every text in a script's result, however deep.
QStringList Texts(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList)
        return {value.toString()};
    QStringList texts;
    for (const QVariant& item : value.toList())
        texts += Texts(item);
    return texts;
}

} // namespace

// What the login page may decide: entering the game only from the operator's sites, the login
// state only from the game site, and no password leaving the page.
class tst_LoginPageBoundary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void enterGameOnlyFromTheOperatorsSites_data();
    void enterGameOnlyFromTheOperatorsSites();
    void loginStateOnlyFromTheGameSite_data();
    void loginStateOnlyFromTheGameSite();
    void noPasswordLeavesThePage();

private:
    void WaitForLoginPage();
    // Requests for /game/enter whose target holds `text`, at either simulator.
    int EnterRequests(const QString& text) const;

    LauncherSite m_site;
    // Another site on this machine: another port, and as "localhost" another host name.
    Simulator m_other;
};

void tst_LoginPageBoundary::initTestCase() {
    QVERIFY2(m_site.start(), qPrintable(m_site.sim.errorString()));
    QVERIFY2(m_other.start({QStringLiteral("--user"), QStringLiteral("mallory")}),
             qPrintable(m_other.errorString()));
}

void tst_LoginPageBoundary::init() {
    SetGameUrl({});
    SetUserName({});
    SetUserCookie({});
    SetServerId({});
    QVERIFY(ShowLauncher());
}

void tst_LoginPageBoundary::cleanup() {
    QVERIFY(CloseLauncher());
}

void tst_LoginPageBoundary::WaitForLoginPage() {
    QTRY_VERIFY_WITH_TIMEOUT(LoginPageLoaded(FormLogin), 15000);
    QTRY_COMPARE(UserName(), QStringLiteral("alice"));
    QTRY_VERIFY(UserCookie().contains(QStringLiteral("quell_sid=")));
}

int tst_LoginPageBoundary::EnterRequests(const QString& text) const {
    int count = 0;
    for (const Simulator* sim : {&m_site.sim, &m_other})
        for (const SimRequest& request : sim->requests(QStringLiteral("/game/enter")))
            count += request.target.contains(text);
    return count;
}

void tst_LoginPageBoundary::enterGameOnlyFromTheOperatorsSites_data() {
    QTest::addColumn<QString>("script");
    // Whether the navigation reaches a server (then its request is waited for), or only a frame
    // of the page (then its load is).
    QTest::addColumn<bool>("reachesServer");

    const QString enter = QStringLiteral("/game/enter?wd_entergame=1&server_id=s9&platform=Zorbel");
    const QString otherHost = QStringLiteral("http://localhost:%1").arg(m_site.sim.port());
    const QString otherPort = m_other.baseUrl();
    const auto frame = [](const QString& src) {
        return QStringLiteral("var f=document.createElement('iframe');"
                              "f.onload=function(){window.framesLoaded=(window.framesLoaded|0)+1};"
                              "f.src=\"%1\";document.body.appendChild(f);")
            .arg(src);
    };
    QTest::newRow("data address in a frame")
        << frame(QStringLiteral("data:text/html,<p>wd_entergame=1</p>")) << false;
    QTest::newRow("another host in a frame") << frame(otherHost + enter) << true;
    QTest::newRow("another port in a frame") << frame(otherPort + enter) << true;
    QTest::newRow("advertisement heading for another host")
        << frame(QStringLiteral("data:text/html,<script>location.href='%1'</script>")
                     .arg(otherHost + enter))
        << true;
    QTest::newRow("page going to another host")
        << QStringLiteral("location.href='%1';").arg(otherHost + enter) << true;
}

// An address with the marker on another site is an ordinary navigation: it goes on, and the
// game is entered only from the operator's own.
void tst_LoginPageBoundary::enterGameOnlyFromTheOperatorsSites() {
    QFETCH(QString, script);
    QFETCH(bool, reachesServer);
    WaitForLoginPage();
    // Gone with the login window if the game were entered.
    const QPointer<QWebEngineView> view = LoginBrowser(FormLogin);
    const int before = EnterRequests(QStringLiteral("server_id=s9"));
    view->page()->runJavaScript(script);
    if (reachesServer) {
        QTRY_VERIFY_WITH_TIMEOUT(EnterRequests(QStringLiteral("server_id=s9")) > before, 20000);
    } else {
        const QString loaded = QStringLiteral("String(window.framesLoaded|0)");
        QTRY_VERIFY_WITH_TIMEOUT(
            !view || EvaluateScript(view, loaded).toString() == QStringLiteral("1"), 20000);
    }
    QVERIFY(WaitForPostedEvents());
    QVERIFY(GameUrl().isEmpty());
    QCOMPARE(GameWindows().size(), 0);
    QVERIFY(FormLogin && FormLogin->isVisible() && view);

    // The operator's own address still enters the game, after whatever the other one set off.
    view->load(m_site.sim.url(
        QStringLiteral("/game/enter?wd_entergame=1&server_id=s12&platform=Zorbel&user=alice")));
    QTRY_VERIFY_WITH_TIMEOUT(FormMain && FormMain->isVisible(), 20000);
    QVERIFY2(GameUrl().startsWith(m_site.sim.baseUrl() +
                                  QStringLiteral("/game/enter?wd_entergame=1&server_id=s12")),
             qPrintable(GameUrl()));
    QVERIFY(WaitForPostedEvents());
    QCOMPARE(GameWindows().size(), 1);
}

void tst_LoginPageBoundary::loginStateOnlyFromTheGameSite_data() {
    QTest::addColumn<QUrl>("page");
    const QString login = QStringLiteral("/gameQuell/");
    QTest::newRow("another port") << m_other.url(login);
    QTest::newRow("another host") << QUrl(
        QStringLiteral("http://localhost:%1").arg(m_other.port()) + login);
}

// The same login page served by another site leaves the account name and cookie alone.
void tst_LoginPageBoundary::loginStateOnlyFromTheGameSite() {
    QFETCH(QUrl, page);
    WaitForLoginPage();
    QWebEngineView* view = LoginBrowser(FormLogin);
    SetUserName({});
    SetUserCookie(QStringLiteral("before"));
    view->load(page);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), page, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(LoginPageLoaded(FormLogin), 20000);
    // The page is mallory's, and a script's answer comes after the window's reading of it.
    QCOMPARE(EvaluateScript(view, QStringLiteral("document.getElementById('username').value")),
             QVariant(QStringLiteral("mallory")));
    QVERIFY(UserName().isEmpty());
    QCOMPARE(UserCookie(), QStringLiteral("before"));

    // The game site's own page is read again.
    view->load(LoginPageUrl());
    QTRY_VERIFY(UserCookie().contains(QStringLiteral("quell_sid=")));
    QTRY_COMPARE(UserName(), QStringLiteral("alice"));
}

void tst_LoginPageBoundary::noPasswordLeavesThePage() {
    WaitForLoginPage();
    QWebEngineView* view = LoginBrowser(FormLogin);
    // A form as a hostile or careless page may have it: the password typed in, and a password
    // field that calls itself username.
    EvaluateScript(
        view,
        QStringLiteral("document.getElementById('password').value='hunter2';"
                       "var p=document.createElement('input');p.type='password';"
                       "p.name='username';p.value='hunter3';"
                       "document.forms[0].insertBefore(p,document.forms[0].firstChild);"
                       "var t=document.createElement('input');t.type='text';"
                       "t.name='password';t.value='hunter4';document.forms[0].appendChild(t);"));
    const auto answer = std::make_shared<QVariant>();
    view->page()->runJavaScript(LoginDocumentScript(), QWebEngineScript::ApplicationWorld,
                                [answer](const QVariant& result) { *answer = result; });
    QTRY_VERIFY(answer->isValid());

    const std::optional<LoginDocument> document = LoginDocumentFromScript(*answer);
    QVERIFY(document);
    QCOMPARE(document->address, LoginPageUrl());
    QVERIFY(document->cookie.contains(QStringLiteral("quell_sid=")));
    QCOMPARE(AccountNameFromInputs(document->accountInputs), QStringLiteral("alice"));
    for (const QString& text : Texts(*answer))
        QVERIFY2(!text.contains(QStringLiteral("hunter")), qPrintable(text));
}

QTEST_MAIN(tst_LoginPageBoundary)
#include "tst_LoginPageBoundary.moc"
