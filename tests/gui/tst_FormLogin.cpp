#include "common/Application.h"
#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "tests/support/EventCounter.h"
#include "tests/support/LauncherSite.h"
#include "tests/support/LauncherWindows.h"
#include "tests/support/PageScript.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/XInput.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>
#include <QWindow>

// A Wayland session's X display (XWayland), where the login window is drawn inside the background
// window; the plain run is an X desktop, where it is a window of its own.
// Screen: wayland-session WAYLAND_DISPLAY=quell-none QT_QPA_PLATFORM=xcb

namespace {

QWidget* Picture(const char* name) {
    return FormLogin->findChild<QWidget*>(QLatin1String(name));
}

bool IsOnScreen(const QWidget* widget) {
    const QWindow* window = widget->window()->windowHandle();
    return widget->isVisible() && window && window->isExposed();
}

// Stands in for the desktop's web browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class tst_FormLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void linksOpenInTheDefaultBrowser_data();
    void linksOpenInTheDefaultBrowser();
    void resizeZonesShowTheirCursor_data();
    void resizeZonesShowTheirCursor();
    void rightBandResizesTheWindow();
    void completedPagesGiveCookieAndAccountName();
    void accountNameComesFromTheFirstMatchingInput();
    void knownAccountNameIsKeptButCookieRefreshed();
    void capitalisedEnterGameStaysInTheLoginBrowser();
    void enteringTheGameOpensTheGameWindow();
    void moreEnterGameNavigationsOpenOneGameWindow();
    void typedKeysReachTheLoginPage();
    void minimiseButtonMinimisesTheBackground();
    void closeButtonEndsTheProgram();

private:
    void WaitForLoginPage();

    LauncherSite m_site;
    UrlRecorder m_links;
};

void tst_FormLogin::initTestCase() {
    QVERIFY2(m_site.start(), qPrintable(m_site.sim.errorString()));
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_links, "open");
}

void tst_FormLogin::init() {
    SetGameUrl({});
    SetUserName({});
    SetUserCookie({});
    SetServerId({});
    m_links.opened.clear();
    QVERIFY(ShowLauncher());
}

void tst_FormLogin::cleanup() {
    QVERIFY(CloseLauncher());
}

void tst_FormLogin::WaitForLoginPage() {
    QTRY_VERIFY_WITH_TIMEOUT(LoginPageLoaded(FormLogin), 15000);
    // The page's own answers arrive after it has loaded; none may land in a later step.
    QTRY_COMPARE(UserName(), QStringLiteral("alice"));
    QTRY_VERIFY(UserCookie().contains(QStringLiteral("quell_sid=")));
}

void tst_FormLogin::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("imgClose") << "imgClose" << QRect(672, 4, 34, 36);
    QTest::newRow("imgMin") << "imgMin" << QRect(641, 9, 31, 31);
    QTest::newRow("Image1") << "Image1" << QRect(15, 50, 112, 53);
    QTest::newRow("Image2") << "Image2" << QRect(127, 50, 114, 53);
    QTest::newRow("Image3") << "Image3" << QRect(436, 50, 110, 53);
    QTest::newRow("Image4") << "Image4" << QRect(546, 50, 134, 53);
}

void tst_FormLogin::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QCOMPARE(FormLogin->size(), LoginSize);
    // Inside the background only in a Wayland session.
    QCOMPARE(FormLogin->isWindow(), qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    QVERIFY(!FormLogin->isWindow() || FormLogin->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(FormLogin->windowTitle(), QStringLiteral("QuellArdenfall"));
    QCOMPARE(LoginBrowser(FormLogin)->geometry(), LoginBrowserGeometry);
    QCOMPARE(LoginBrowser(FormLogin)->contextMenuPolicy(), Qt::NoContextMenu);

    QWidget* picture = Picture(qPrintable(name));
    QVERIFY(picture);
    QCOMPARE(picture->geometry(), geometry);
    QCOMPARE(picture->cursor().shape(), Qt::PointingHandCursor);
    // The picture shows and takes presses; the bare background around it does not.
    QVERIFY(FormLogin->mask().contains(geometry.center()));
    QVERIFY(!FormLogin->mask().contains(QPoint(300, 20)));
}

void tst_FormLogin::linksOpenInTheDefaultBrowser_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pathAndQuery");
    QTest::newRow("home") << "Image1"
                          << "/";
    QTest::newRow("pay") << "Image2"
                         << "/index.php?step=3&game_id=147";
    QTest::newRow("forum") << "Image3"
                           << "/index.php?gid=1698";
    QTest::newRow("service") << "Image4"
                             << "/service.html";
}

void tst_FormLogin::linksOpenInTheDefaultBrowser() {
    QFETCH(QString, name);
    QFETCH(QString, pathAndQuery);
    QTest::mouseClick(Picture(qPrintable(name)), Qt::LeftButton);
    QCOMPARE(m_links.opened, QList<QUrl>{QUrl(m_site.sim.baseUrl() + pathAndQuery)});
    QVERIFY(FormLogin && FormLogin->isVisible());
}

void tst_FormLogin::resizeZonesShowTheirCursor_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<Qt::CursorShape>("shape");
    QTest::newRow("right band") << QPoint(713, 300) << Qt::SizeHorCursor;
    QTest::newRow("bottom band") << QPoint(300, 483) << Qt::SizeVerCursor;
    QTest::newRow("corner") << QPoint(711, 481) << Qt::SizeFDiagCursor;
    QTest::newRow("back on the panel") << QPoint(5, 300) << Qt::ArrowCursor;
}

void tst_FormLogin::resizeZonesShowTheirCursor() {
    QFETCH(QPoint, at);
    QFETCH(Qt::CursorShape, shape);
    QTest::mouseMove(FormLogin, at);
    QTRY_COMPARE(FormLogin->cursor().shape(), shape);
}

void tst_FormLogin::rightBandResizesTheWindow() {
    const QPoint grip = ScreenPosition(FormLogin) + QPoint(714, 300);
    QVERIFY(RunXdotool(PointerTo(grip)));
    QVERIFY(RunXdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 2; ++step)
        QVERIFY(RunXdotool(PointerTo(grip + QPoint(10 * step, 0))));
    QVERIFY(RunXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));

    QTRY_COMPARE(FormLogin->size(), QSize(736, 486));
    // The components keep their places; the zones follow the new edge, which still lies on the
    // background's panel (without a compositor the bands show only over the picture).
    QCOMPARE(LoginBrowser(FormLogin)->geometry(), LoginBrowserGeometry);
    QVERIFY(FormLogin->mask().contains(QPoint(734, 300)));
}

void tst_FormLogin::completedPagesGiveCookieAndAccountName() {
    WaitForLoginPage();
    QCOMPARE(UserName(), QStringLiteral("alice"));
    QVERIFY(UserCookie().contains(QStringLiteral("quell_sid=")));
    // Only the game page names the server.
    QVERIFY(ServerId().isEmpty());
    QVERIFY(GameUrl().isEmpty());
}

void tst_FormLogin::accountNameComesFromTheFirstMatchingInput() {
    WaitForLoginPage();
    SetUserName({});
    LoginBrowser(FormLogin)->setHtml(
        QStringLiteral("<html><body><form>"
                       "<div name='username'>not an input</div>"
                       "<input type='password' name='UserName' value='secret'>"
                       "<input type='text' name='username' value=''>"
                       "<input type='checkbox' name='username' value='on'>"
                       "<input type='hidden' name='USERNAME' value='bob'>"
                       "<input type='text' name='username' value='later'>"
                       "</form></body></html>"),
        LoginPageUrl());
    QTRY_COMPARE(UserName(), QStringLiteral("bob"));
}

void tst_FormLogin::knownAccountNameIsKeptButCookieRefreshed() {
    WaitForLoginPage();
    SetUserName(QStringLiteral("carol"));
    SetUserCookie(QStringLiteral("stale"));
    LoginBrowser(FormLogin)->load(LoginPageUrl());
    QTRY_VERIFY(UserCookie().contains(QStringLiteral("quell_sid=")));
    // A script's answer comes after those of the scripts the page ran before it, the window's
    // reading of the account name among them.
    QVERIFY(EvaluateScript(LoginBrowser(FormLogin), QStringLiteral("1")).isValid());
    QCOMPARE(UserName(), QStringLiteral("carol"));
}

void tst_FormLogin::capitalisedEnterGameStaysInTheLoginBrowser() {
    WaitForLoginPage();
    const QUrl target =
        m_site.sim.url(QStringLiteral("/game/enter?WD_ENTERGAME=1&server_id=s12&platform=Zorbel"));
    LoginBrowser(FormLogin)->load(target);
    QTRY_COMPARE(LoginBrowser(FormLogin)->url(), target);
    QTRY_VERIFY(!LoginBrowser(FormLogin)->page()->isLoading());
    QVERIFY(!FormMain);
    QVERIFY(GameUrl().isEmpty());
    QVERIFY(FormLogin->isVisible());
}

void tst_FormLogin::enteringTheGameOpensTheGameWindow() {
    WaitForLoginPage();
    LoginBrowser(FormLogin)->page()->runJavaScript(
        QStringLiteral("document.getElementById('login').click()"));

    QTRY_VERIFY(FormMain && FormMain->isVisible());
    QTRY_VERIFY(!FormLogin);
    QVERIFY(FormBack && !FormBack->isVisible());
    const QString entered =
        m_site.sim.baseUrl() + QStringLiteral("/game/enter?wd_entergame=1&server_id=s12"
                                              "&platform=Zorbel&user=alice&time=");
    QVERIFY2(GameUrl().startsWith(entered), qPrintable(GameUrl()));
    QTRY_COMPARE(FormMain->geometry(), FormMain->screen()->availableGeometry());
    // The game page's address then names the player and the server.
    QTRY_COMPARE(ServerId(), QStringLiteral("S12"));
    QCOMPARE(UserName(), QStringLiteral("alice"));
    QVERIFY(UserCookie().contains(QStringLiteral("quell_sid=")));

    // The login browser never went there: the only visit is the game window's.
    const auto visits = [this] {
        int count = 0;
        for (const SimRequest& request : m_site.sim.requests(QStringLiteral("/game/enter")))
            count += request.target.contains(QStringLiteral("wd_entergame=1"));
        return count;
    };
    // The game page has named the server above: its visit is in, after the one the login
    // browser would have made before the game window existed.
    QCOMPARE(visits(), 1);
    QCOMPARE(GameWindows().size(), 1);
}

void tst_FormLogin::moreEnterGameNavigationsOpenOneGameWindow() {
    WaitForLoginPage();
    // Two frames and the page itself head for the game before the window has gone.
    LoginBrowser(FormLogin)->page()->runJavaScript(QStringLiteral(
        "for (var i = 0; i < 2; i++) {"
        "  var f = document.createElement('iframe');"
        "  f.src = '/game/enter?wd_entergame=1&server_id=s7&platform=Zorbel&frame=' + i;"
        "  document.body.appendChild(f);"
        "}"
        "location.href = '/game/enter?wd_entergame=1&server_id=s7&platform=Zorbel&top=1';"));

    QTRY_VERIFY(!FormLogin);
    QTRY_VERIFY(FormMain && FormMain->isVisible());
    // The login browser has gone with its window; only what it posted before could still open
    // a window.
    QVERIFY(WaitForPostedEvents());
    QCOMPARE(GameWindows().size(), 1);
    QVERIFY(GameUrl().contains(QStringLiteral("wd_entergame=1&server_id=s7")));
    QVERIFY(!FormBack->isVisible());
}

// A player types into the login form: the keys go through the window system to the page.
void tst_FormLogin::typedKeysReachTheLoginPage() {
    WaitForLoginPage();
    QWebEngineView* view = LoginBrowser(FormLogin);
    // Out of the way of a keyboard focus taken by the window that opened last.
    QTRY_VERIFY(QApplication::activeWindow() == FormLogin->window());
    QTRY_VERIFY(view->isAncestorOf(QApplication::focusWidget()));
    EvaluateScript(view, QStringLiteral("document.getElementById('username').value=''"));
    const QPoint field = ElementCentre(view, QStringLiteral("username"));
    QVERIFY(RunXdotool(PointerTo(field) << QStringLiteral("click") << QStringLiteral("1")));
    QVERIFY(RunXdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"),
                        QStringLiteral("b"), QStringLiteral("o"), QStringLiteral("b"),
                        QStringLiteral("BackSpace"), QStringLiteral("x")}));
    // A loaded machine can take many seconds to hand a key to the page.
    QCOMPARE(ScriptTextOnceItIs(view, QStringLiteral("document.getElementById('username').value"),
                                QStringLiteral("box")),
             QStringLiteral("box"));
}

void tst_FormLogin::minimiseButtonMinimisesTheBackground() {
    QTest::mouseClick(Picture("imgMin"), Qt::LeftButton);
    QTRY_VERIFY(FormBack->isMinimized());
    QTRY_VERIFY(!IsOnScreen(FormLogin));
    QVERIFY(!Application::Terminated());

    FormBack->showNormal();
    QTRY_VERIFY(IsOnScreen(FormLogin));
    QTRY_COMPARE(ScreenPosition(FormLogin), FormBack->pos() + LoginOffset);
}

void tst_FormLogin::closeButtonEndsTheProgram() {
    QTest::mouseClick(Picture("imgClose"), Qt::LeftButton);
    QVERIFY(Application::Terminated());
    QTRY_VERIFY(!FormLogin);
    QVERIFY(!FormMain);
}

QTEST_MAIN(tst_FormLogin)
#include "tst_FormLogin.moc"
