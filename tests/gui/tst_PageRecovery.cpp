/*
 * Kills the web renderer behind three page areas (the game window's frame, the login window's
 * browser and an announcement popup) and checks how each one recovers, judged by the requests the
 * site simulator counts. KillRenderer kills the renderer process by its pid and records the page
 * area's state inside a renderProcessTerminated handler; CoverShown reads the same button later
 * on. All tests share the site started once in initTestCase. The game test depends on order: its
 * first death must reload by itself before the second death, within the minute, shows a button.
 */
#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "game/uFrameWeb.h"
#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "platform/Processes.h"
#include "popup/uFormWebPopup.h"
#include "tests/support/LauncherSite.h"
#include "tests/support/LauncherWindows.h"
#include "tests/support/PageScript.h"
#include "tests/support/XInput.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// What the page area showed right after the renderer died.
struct Cover {
    // Whether the parent of the view's first QPushButton, the cover over the page, was visible.
    bool shown = false;
    // Whether that button was itself visible, which is the manual reload offer.
    bool button = false;
};

// Kills the renderer process of `view` and returns how the page area looked right after the
// browser noticed.
Cover KillRenderer(QWebEngineView* view) {
    Cover cover;
    QWebEnginePage* page = view->page();
    // Set by the handler; the wait below ends as soon as it turns true.
    bool noticed = false;
    // Connected after the recovery's own handler, so it sees the result.
    const auto connection = QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view,
                                             [&](QWebEnginePage::RenderProcessTerminationStatus) {
                                                 noticed = true;
                                                 // The cover is found as the first push button under
                                                 // the view, so it is judged by that button's parent.
                                                 auto* button = view->findChild<QPushButton*>();
                                                 cover.shown =
                                                     button && button->parentWidget()->isVisible();
                                                 cover.button = button && button->isVisible();
                                             });
    // With no pid, or a kill that fails, there is no wait and the Cover stays all false, so the
    // callers' checks of cover.shown fail.
    const qint64 pid = page->renderProcessPid();
    if (pid > 0 && platform::killProcess(pid))
        static_cast<void>(QTest::qWaitFor([&] { return noticed; }, 20000));
    // The lambda captures these locals by reference, so a later termination must not reach it
    // after this function returns.
    QObject::disconnect(connection);
    return cover;
}

// Applies the same test as the handler in KillRenderer, but at any time after the death.
bool CoverShown(QWebEngineView* view) {
    auto* button = view->findChild<QPushButton*>();
    return button && button->parentWidget()->isVisible();
}

} // namespace

class tst_PageRecovery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void gameReloadsOnceThenOffersReload();
    void loginPageReloads();
    void announcementHides();

private:
    // Counts every request for `path` the simulator has seen so far; the tests compare counts
    // taken before and after an event.
    int Requests(const QString& path) const { return m_site.sim.requests(path).size(); }

    LauncherSite m_site;
};

void tst_PageRecovery::initTestCase() {
    QVERIFY2(m_site.start(), qPrintable(m_site.sim.errorString()));
}

void tst_PageRecovery::gameReloadsOnceThenOffersReload() {
    SetGameUrl(m_site.sim
                   .url(QStringLiteral("/game/enter?wd_entergame=1&server_id=s12&platform=Zorbel"
                                       "&user=alice&time=1700000000"))
                   .toString());
    FormMain = new TFormMain();
    QWebEngineView* view = FormMain->NewFrame->embeddedwb;
    // The spy is created before show() so that the first loadFinished cannot be missed.
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    FormMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormMain));
    QVERIFY(loaded.wait(20000));
    // The page counts as back when its script object keyLog exists and the cover is hidden.
    const auto pageShows = [view] {
        return EvaluateScript(view, QStringLiteral("typeof keyLog")).toString() ==
                   QLatin1String("object") &&
               !CoverShown(view);
    };

    // First death: a message over the page, which reloads by itself.
    int requests = Requests(QStringLiteral("/game/enter"));
    QElapsedTimer clock;
    clock.start();
    Cover cover = KillRenderer(view);
    QVERIFY(cover.shown);
    QVERIFY(!cover.button);
    QTRY_COMPARE_WITH_TIMEOUT(Requests(QStringLiteral("/game/enter")), requests + 1, 20000);
    // Time from the first kill to the arrival of its automatic reload; this bounds the wait after
    // the second kill.
    const qint64 reloadAfterMs = clock.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(pageShows(), 20000);

    // Again within the minute: the message stays, with a button, and nothing is requested. The
    // first death is the control: twice the time its reload took to arrive would show this one.
    requests = Requests(QStringLiteral("/game/enter"));
    clock.restart();
    cover = KillRenderer(view);
    QVERIFY(cover.shown);
    QVERIFY(cover.button);
    // For example, a first reload after 1500 ms and 400 ms spent in the second kill gives a wait
    // of 2600 ms; the wait is never shorter than 1000 ms.
    QTest::qWait(static_cast<int>(qMax<qint64>(1000, 2 * reloadAfterMs - clock.elapsed())));
    QCOMPARE(Requests(QStringLiteral("/game/enter")), requests);
    QVERIFY(CoverShown(view));

    // The player's click on the button reloads.
    auto* button = view->findChild<QPushButton*>();
    // A real pointer click at the button's centre, in screen coordinates, sent through xdotool.
    QVERIFY(RunXdotool(PointerTo(button->mapToGlobal(button->rect().center()))
                       << QStringLiteral("click") << QStringLiteral("1")));
    QTRY_COMPARE_WITH_TIMEOUT(Requests(QStringLiteral("/game/enter")), requests + 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(pageShows(), 20000);
    QCOMPARE(FormMain->Label1->text(), QStringLiteral("Ardenfall - Quell Online [S12]"));
    delete FormMain;
}

void tst_PageRecovery::loginPageReloads() {
    QVERIFY(ShowLauncher());
    QWebEngineView* browser = LoginBrowser(FormLogin);
    QTRY_VERIFY_WITH_TIMEOUT(LoginPageLoaded(FormLogin), 20000);

    const int requests = Requests(QStringLiteral("/gameQuell/"));
    const Cover cover = KillRenderer(browser);
    QVERIFY(cover.shown);
    QTRY_COMPARE_WITH_TIMEOUT(Requests(QStringLiteral("/gameQuell/")), requests + 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!CoverShown(browser) && !browser->page()->isLoading(), 20000);
    QCOMPARE(
        EvaluateScript(browser, QStringLiteral("document.getElementsByName('username').length"))
            .toInt(),
        1);
    QVERIFY(CloseLauncher());
}

void tst_PageRecovery::announcementHides() {
    TFormWebPopup popup;
    popup.InitPopupParam(m_site.sim.baseUrl() +
                             QStringLiteral("/notice/5.html?login_account=alice&serverid=S12"),
                         5, 0, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(popup.isVisible(), 20000);
    auto* view = popup.findChild<QWebEngineView*>();
    // Its Cover is not needed here; what is checked is that the popup hides.
    KillRenderer(view);
    QTRY_VERIFY(!popup.isVisible());
    QFile::remove(GetIniFileName());
}

QTEST_MAIN(tst_PageRecovery)
#include "tst_PageRecovery.moc"
