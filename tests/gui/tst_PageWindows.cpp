#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "game/uFrameWeb.h"
#include "tests/support/EventCounter.h"
#include "tests/support/FakeBrowser.h"
#include "tests/support/PageScript.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"
#include "tests/support/XInput.h"
#include "web/WebView.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

QList<web::BrowserWindow*> BrowserWindows() {
    QList<web::BrowserWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<web::BrowserWindow*>(widget))
            windows.append(window);
    return windows;
}

// Clicks the element with `id` through the window system once the page shows the pointer over it:
// on a loaded machine a page can report loaded before it takes input, and a click then is lost.
bool ClickElement(QWebEngineView* view, const QString& id) {
    const QPoint centre = ElementCentre(view, id);
    if (centre.isNull() || !RunXdotool(PointerTo(centre)))
        return false;
    const QString hovered =
        QStringLiteral("document.getElementById('%1').matches(':hover')").arg(id);
    if (!ScriptResultOnce(
             view, hovered, [](const QVariant& over) { return over.toBool(); }, 20000)
             .toBool())
        return false;
    return RunXdotool({QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

class tst_PageWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pageOpensLoggedInWindow_data();
    void pageOpensLoggedInWindow();
    void openedWindowOpensFurtherWindows();
    void otherAddressesLeaveTheProgram_data();
    void otherAddressesLeaveTheProgram();
    void ctrlNOpensNothing();
    void cleanupTestCase();

private:
    // The last request for exactly `target` (path and query), if any.
    SimRequest LastRequest(const QString& target) const;

    // Puts a link to `href` (in a new window when `newWindow`) with `id` into the game page,
    // `top` pixels down.
    bool AddLink(const QString& id, const QString& href, bool newWindow, int top);

    TestHome m_home;
    Simulator m_simulator;
    FakeBrowser m_browser;
    int m_rows = 0;
};

void tst_PageWindows::initTestCase() {
    QVERIFY(m_browser.isValid());
    QVERIFY2(m_simulator.start(), qPrintable(m_simulator.errorString()));
    m_simulator.pointHostsHere();
    // The login page sets the session cookie in the shared profile, as a player's login does.
    {
        QWebEngineView login;
        auto* page = new web::WebPage(&login);
        login.setPage(page);
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        login.load(m_simulator.url(QStringLiteral("/gameQuell/")));
        QVERIFY(loaded.wait(20000));
    }
    SetGameUrl(m_simulator
                   .url(QStringLiteral("/game/enter?wd_entergame=1&server_id=s12&platform=Zorbel"
                                       "&user=alice&time=1700000000"))
                   .toString());
    FormMain = new TFormMain();
    QSignalSpy loaded(FormMain->NewFrame->embeddedwb->page(), &QWebEnginePage::loadFinished);
    FormMain->show();
    QVERIFY(QTest::qWaitForWindowActive(FormMain));
    QVERIFY(loaded.wait(20000));
}

void tst_PageWindows::cleanupTestCase() {
    delete FormMain;
    qDeleteAll(BrowserWindows());
}

SimRequest tst_PageWindows::LastRequest(const QString& target) const {
    const QList<SimRequest> requests = m_simulator.requests();
    for (auto request = requests.crbegin(); request != requests.crend(); ++request)
        if (request->target == target)
            return *request;
    return {};
}

void tst_PageWindows::pageOpensLoggedInWindow_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("title");
    QTest::newRow("link with target=_blank")
        << QStringLiteral("recharge") << QStringLiteral("/index.php?step=3&game_id=147")
        << QStringLiteral("《Ardenfall》充值中心 - Recharge Center");
    QTest::newRow("window.open") << QStringLiteral("service") << QStringLiteral("/service.html")
                                 << QStringLiteral("《Ardenfall》客服中心 - Customer Service");
}

void tst_PageWindows::pageOpensLoggedInWindow() {
    QFETCH(QString, element);
    QFETCH(QString, target);
    QFETCH(QString, title);
    QCOMPARE(BrowserWindows().size(), 0);

    QVERIFY(ClickElement(FormMain->NewFrame->embeddedwb, element));
    QTRY_COMPARE_WITH_TIMEOUT(BrowserWindows().size(), 1, 20000);
    QPointer<web::BrowserWindow> window = BrowserWindows().first();
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), title, 20000);
    QVERIFY(window->isVisible());

    // Logged in: the page's request carried the session cookie set by the login page.
    const SimRequest request = LastRequest(target);
    QVERIFY2(request.header("Cookie").contains("quell_sid="), request.header("Cookie").constData());

    // A window of its own: framed by the window manager, resizable, on the taskbar.
    const QString properties = WindowProperties(
        window->winId(),
        {QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("_NET_WM_STATE"),
         QStringLiteral("WM_TRANSIENT_FOR"), QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    QVERIFY2(properties.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")),
             qPrintable(properties));
    QVERIFY2(!properties.contains(QStringLiteral("SKIP_TASKBAR")), qPrintable(properties));
    QVERIFY2(properties.contains(QStringLiteral("WM_TRANSIENT_FOR:  not found")),
             qPrintable(properties));
    QVERIFY2(properties.contains(QStringLiteral("_NET_WM_ACTION_RESIZE")), qPrintable(properties));
    QVERIFY2(properties.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(properties));

    // Closed as a player closes it, and gone.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(RunXdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
    QVERIFY(FormMain);
}

void tst_PageWindows::openedWindowOpensFurtherWindows() {
    QVERIFY(ClickElement(FormMain->NewFrame->embeddedwb, QStringLiteral("service")));
    QTRY_COMPARE_WITH_TIMEOUT(BrowserWindows().size(), 1, 20000);
    QPointer<web::BrowserWindow> first = BrowserWindows().first();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QTRY_COMPARE_WITH_TIMEOUT(first->windowTitle(),
                              QStringLiteral("《Ardenfall》客服中心 - Customer Service"), 20000);

    // A script alone opens nothing; the player's click does. The click comes after the script,
    // so the one window it opens is the second one there would have been.
    first->page()->runJavaScript(QStringLiteral("window.open('/index.php?gid=1698')"));
    auto* firstView = first->findChild<QWebEngineView*>();
    QVERIFY(ClickElement(firstView, QStringLiteral("news")));
    QTRY_COMPARE_WITH_TIMEOUT(BrowserWindows().size(), 2, 20000);
    QPointer<web::BrowserWindow> second =
        BrowserWindows().first() == first ? BrowserWindows().last() : BrowserWindows().first();
    QTRY_COMPARE_WITH_TIMEOUT(second->windowTitle(),
                              QStringLiteral("《Ardenfall》官方网站 - Official Site"), 20000);
    QCOMPARE(BrowserWindows().size(), 2);
    QCOMPARE(LastRequest(QStringLiteral("/index.php?gid=1698")).target, QString());
    QVERIFY(LastRequest(QStringLiteral("/")).header("Cookie").contains("quell_sid="));

    // A page that closes its own window frees it.
    second->page()->runJavaScript(QStringLiteral("window.close()"));
    QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 10000);
    first->close();
    QTRY_VERIFY(first.isNull());
}

bool tst_PageWindows::AddLink(const QString& id, const QString& href, bool newWindow, int top) {
    // Made once, however often a loaded machine makes the question be asked again.
    const QString script =
        QStringLiteral("(function(){var a=document.getElementById('%1');if(!a){"
                       "a=document.createElement('a');a.id='%1';a.href='%2';"
                       "if(%3)a.target='_blank';a.textContent=a.id;"
                       "a.style='position:fixed;left:200px;top:%4px;font-size:28px;"
                       "background:#fff';document.body.appendChild(a);}return a.id;})()")
            .arg(id, href, newWindow ? QStringLiteral("true") : QStringLiteral("false"),
                 QString::number(top));
    return ScriptTextOnceItIs(FormMain->NewFrame->embeddedwb, script, id) == id;
}

void tst_PageWindows::otherAddressesLeaveTheProgram_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("newWindow");
    QTest::addColumn<bool>("toBrowser");
    const QString otherHost = QStringLiteral("http://localhost:%1").arg(m_simulator.port());
    QTest::newRow("another host's page in a new window")
        << otherHost + QStringLiteral("/service.html") << true << true;
    QTest::newRow("another port's page in a new window")
        << QStringLiteral("http://127.0.0.1:%1/").arg(m_simulator.port() + 1) << true << true;
    QTest::newRow("data address in a new window")
        << QStringLiteral("data:text/html,quell") << true << false;
    QTest::newRow("another program's scheme in a new window")
        << QStringLiteral("quell-test:hello") << true << false;
    QTest::newRow("another program's scheme in the page")
        << QStringLiteral("quell-test:hello") << false << false;
    QTest::newRow("mail link in the page")
        << QStringLiteral("mailto:support@example.com") << false << false;
}

// A page's window for an address off the operator's hosts opens in the player's own browser;
// one of another scheme opens nowhere, and no scheme is handed to the system.
void tst_PageWindows::otherAddressesLeaveTheProgram() {
    QFETCH(QString, href);
    QFETCH(bool, newWindow);
    QFETCH(bool, toBrowser);
    const QStringList before = m_browser.opened();
    const QString control =
        QStringLiteral("http://localhost:%1/?control=%2").arg(m_simulator.port()).arg(++m_rows);
    QVERIFY(AddLink(QStringLiteral("probe"), href, newWindow, 120));
    QVERIFY(AddLink(QStringLiteral("control"), control, true, 200));

    QVERIFY(ClickElement(FormMain->NewFrame->embeddedwb, QStringLiteral("probe")));
    // The control link's window comes after anything the probe's click opened.
    QVERIFY(ClickElement(FormMain->NewFrame->embeddedwb, QStringLiteral("control")));
    QTRY_VERIFY_WITH_TIMEOUT(m_browser.opened().contains(control), 20000);
    QVERIFY(WaitForPostedEvents());

    QStringList expected = before;
    if (toBrowser)
        expected << href;
    expected << control;
    QCOMPARE(m_browser.opened(), expected);
    QCOMPARE(BrowserWindows().size(), 0);
    // The game page stays where it was.
    QVERIFY(FormMain->NewFrame->embeddedwb->url().path().startsWith(QStringLiteral("/game/")));
    const QString removed = QStringLiteral("['probe','control'].forEach(function(id){"
                                           "var a=document.getElementById(id);if(a)a.remove();});"
                                           "'removed'");
    QCOMPARE(ScriptTextOnceItIs(FormMain->NewFrame->embeddedwb, removed, QStringLiteral("removed")),
             QStringLiteral("removed"));
}

void tst_PageWindows::ctrlNOpensNothing() {
    QWebEngineView* view = FormMain->NewFrame->embeddedwb;
    FormMain->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FormMain));
    QVERIFY(ClickElement(view, QStringLiteral("say")));
    QTRY_VERIFY(view->isAncestorOf(QApplication::focusWidget()));
    EvaluateScript(view, QStringLiteral("keyLog=[]"));
    const int requestsBefore = m_simulator.requests().size();
    // The page never even sees it; the next Ctrl combination does reach it.
    QVERIFY(
        RunXdotool({QStringLiteral("key"), QStringLiteral("ctrl+n"), QStringLiteral("ctrl+s")}));
    QCOMPARE(ScriptTextOnceItIs(view, QStringLiteral("keyLog.join(',')"), QStringLiteral("C+s")),
             QStringLiteral("C+s"));
    QCOMPARE(BrowserWindows().size(), 0);
    QCOMPARE(m_simulator.requests().size(), requestsBefore);
    QVERIFY(FormMain->isActiveWindow());
}

QTEST_MAIN(tst_PageWindows)
#include "tst_PageWindows.moc"
