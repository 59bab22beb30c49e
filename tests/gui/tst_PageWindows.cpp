#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "game/uFrameWeb.h"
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
    void ctrlNOpensNothing();
    void cleanupTestCase();

private:
    // The last request for exactly `target` (path and query), if any.
    SimRequest LastRequest(const QString& target) const;

    TestHome m_home;
    Simulator m_simulator;
};

void tst_PageWindows::initTestCase() {
    QVERIFY2(m_simulator.start(), qPrintable(m_simulator.errorString()));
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
