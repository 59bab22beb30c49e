#include "common/Application.h"
#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "launcher/LoginPage.h"
#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "launcher/uLauncher.h"
#include "launcher/uStartupSequence.h"
#include "tests/support/EventCounter.h"
#include "tests/support/LauncherSite.h"
#include "tests/support/LauncherWindows.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/Simulator.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

// The start-up sequence runs once the launcher's windows are on the screen. While it waits for
// the download server, window events keep being handled: the game may be entered, or the window
// closed, before the sequence ends.
class tst_FormLoginSequence : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void windowsShowWhileTheDownloadServerHangs();
    void sequenceLetsTheLoginPageLoadFirst();
    void loginWindowWaitsForTheLoginPageFirstAnswer_data();
    void loginWindowWaitsForTheLoginPageFirstAnswer();
    void loginWindowNotBuiltForAClosedBackground();
    void badVersionBoxShowsOverTheWindows();
    void gameEnteredWhileTheSequenceWaits();
    void moreEnterGameNavigationsWhileTheSequenceWaits();
    void closedWhileTheSequenceWaits();

private:
    qsizetype VersionRequests() const {
        return m_site.sim.requests(QStringLiteral("/Quell/vyrn/app.ini")).size();
    }
    // Shows the launcher and waits until its start-up sequence has ended; `duringSequence` runs
    // every 50 ms meanwhile until it returns true.
    void ShowLauncher(const std::function<bool(TFormLogin*)>& duringSequence = {},
                      Simulator* downloadServer = nullptr);

    LauncherSite m_site;
};

namespace {

const int VersionFileDelayMs = 4000;

bool Exposed(QWidget* window) {
    return window && window->windowHandle() && window->windowHandle()->isExposed();
}

} // namespace

void tst_FormLoginSequence::initTestCase() {
    QVERIFY2(
        m_site.start(NoUpdate +
                     QStringList{QStringLiteral("--route-delay"),
                                 QStringLiteral("/Quell/vyrn/app.ini=%1").arg(VersionFileDelayMs)}),
        qPrintable(m_site.sim.errorString()));
}

void tst_FormLoginSequence::cleanup() {
    QVERIFY(CloseLauncher());
}

void tst_FormLoginSequence::ShowLauncher(const std::function<bool(TFormLogin*)>& duringSequence,
                                         Simulator* downloadServer) {
    Simulator& server = downloadServer ? *downloadServer : m_site.sim;
    Launcher().CreateMainForm();
    QTimer probe;
    if (duringSequence) {
        connect(&probe, &QTimer::timeout, this, [&] {
            auto* login = FormBack->findChild<TFormLogin*>();
            if (login && duringSequence(login))
                probe.stop();
        });
        probe.start(50);
    }
    const qint64 before = server.requests(QStringLiteral("/Quell/vyrn/app.ini")).size();
    FormBack->show();
    QTRY_VERIFY(FormLogin);
    QVERIFY(Launcher().StartupSequence());
    QSignalSpy finished(Launcher().StartupSequence(), &TStartupSequence::Finished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    // The sequence did wait for the version file.
    QCOMPARE(server.requests(QStringLiteral("/Quell/vyrn/app.ini")).size(), before + 1);
}

// A download server that takes the version request and never answers: the windows are up while
// the update check waits.
void tst_FormLoginSequence::windowsShowWhileTheDownloadServerHangs() {
    Simulator hanging;
    QVERIFY2(hanging.start({QStringLiteral("--route-hang"), QStringLiteral("/Quell/vyrn/app.ini")}),
             qPrintable(hanging.errorString()));
    hanging.pointHostsHere();
    bool shownWhileWaiting = false;
    ShowLauncher(
        [&](TFormLogin* login) {
            if (hanging.requests(QStringLiteral("/Quell/vyrn/app.ini")).isEmpty())
                return false;
            shownWhileWaiting = Exposed(FormBack) && Exposed(login) && login->isVisible();
            // A server that goes away ends the wait without the version file's time limit.
            hanging.stop();
            return true;
        },
        &hanging);
    QVERIFY(shownWhileWaiting);
    QVERIFY(FormBack->isVisible() && FormLogin->isVisible());
    QVERIFY(!Application::Terminated());
}

// The installation copy and the update check work on the thread the page loads on: they wait
// until the login page has loaded (up to a bound well above this page's delay).
void tst_FormLoginSequence::sequenceLetsTheLoginPageLoadFirst() {
    const int pageDelayMs = 700;
    Simulator slowSite;
    QVERIFY2(slowSite.start({QStringLiteral("--route-delay"),
                             QStringLiteral("/gameQuell/=%1").arg(pageDelayMs)}),
             qPrintable(slowSite.errorString()));
    slowSite.pointHostsHere();
    ShowLauncher({}, &slowSite);
    const QList<SimRequest> page = slowSite.requests(QStringLiteral("/gameQuell/"));
    const QList<SimRequest> version = slowSite.requests(QStringLiteral("/Quell/vyrn/app.ini"));
    QVERIFY(!page.isEmpty() && !version.isEmpty());
    QCOMPARE_GE(version.first().timeMs, page.first().timeMs + pageDelayMs);
}

// The engine takes the login page's navigation to its first answer on this thread, so the login
// window waits for that answer; a page that gets none holds it back only up to the limit.
void tst_FormLoginSequence::loginWindowWaitsForTheLoginPageFirstAnswer_data() {
    QTest::addColumn<QStringList>("siteFlags");
    QTest::addColumn<int>("answerWaitMs");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("notBeforeMs");
    const QStringList delayed{QStringLiteral("--route-delay"), QStringLiteral("/gameQuell/=400")};
    const QStringList hanging{QStringLiteral("--route-hang"), QStringLiteral("/gameQuell/")};
    QTest::newRow("answer after 400 ms") << delayed << 20000 << 20000 << true << 400;
    QTest::newRow("connection dropped")
        << QStringList{QStringLiteral("--route-drop"), QStringLiteral("/gameQuell/")} << 20000
        << 20000 << true << 0;
    // A coarse timer may end up to 5 % early.
    QTest::newRow("no answer, after the start") << hanging << 400 << 20000 << false << 380;
    QTest::newRow("no answer, in all") << hanging << 20000 << 600 << false << 570;
}

void tst_FormLoginSequence::loginWindowWaitsForTheLoginPageFirstAnswer() {
    QFETCH(QStringList, siteFlags);
    QFETCH(int, answerWaitMs);
    QFETCH(int, limitMs);
    QFETCH(bool, answered);
    QFETCH(int, notBeforeMs);
    Simulator site;
    QVERIFY2(site.start(siteFlags), qPrintable(site.errorString()));
    site.pointHostsHere();
    QElapsedTimer clock;
    clock.start();
    const auto page = std::make_unique<TLoginPage>();
    std::optional<qint64> builtAtMs;
    bool answeredThen = false;
    QObject owner;
    page->AfterFirstAnswer(
        &owner,
        [&] {
            builtAtMs = clock.elapsed();
            answeredThen = page->hasFirstAnswer();
        },
        answerWaitMs, limitMs);
    QTRY_VERIFY_WITH_TIMEOUT(builtAtMs.has_value(), 30000);
    // A dropped connection ends the load: that counts as its answer.
    QCOMPARE(answeredThen, answered);
    QCOMPARE_GE(*builtAtMs, notBeforeMs);
    QCOMPARE_LT(*builtAtMs, 15000);
}

// The background closed while the page waited for its answer gets no login window; one still
// there gets its window when the limit comes.
void tst_FormLoginSequence::loginWindowNotBuiltForAClosedBackground() {
    Simulator site;
    QVERIFY2(site.start({QStringLiteral("--route-hang"), QStringLiteral("/gameQuell/")}),
             qPrintable(site.errorString()));
    site.pointHostsHere();
    const auto page = std::make_unique<TLoginPage>();
    auto closed = std::make_unique<QObject>();
    QObject open;
    bool builtForClosed = false;
    bool builtForOpen = false;
    const int limitMs = 1000;
    page->AfterFirstAnswer(
        closed.get(), [&] { builtForClosed = true; }, 20000, limitMs);
    page->AfterFirstAnswer(
        &open, [&] { builtForOpen = true; }, 20000, limitMs);
    closed.reset();
    QTRY_VERIFY_WITH_TIMEOUT(builtForOpen, 30000);
    QVERIFY(!builtForClosed);
}

// A version part that is not a number is reported in a box over the launcher's windows, which
// are already on the screen and stay there.
void tst_FormLoginSequence::badVersionBoxShowsOverTheWindows() {
    Simulator badVersion;
    QVERIFY2(badVersion.start({QStringLiteral("--current-version"), QStringLiteral("1.4.0.x")}),
             qPrintable(badVersion.errorString()));
    badVersion.pointHostsHere();
    bool overVisibleWindows = false;
    const auto box = AnswerNextMessageBox(QMessageBox::Ok, [&](QMessageBox* shown) {
        overVisibleWindows = Exposed(FormBack) && Exposed(FormLogin) &&
                             shown->windowHandle()->transientParent() == FormLogin->windowHandle();
    });
    ShowLauncher({}, &badVersion);
    QVERIFY(box->seen);
    QCOMPARE(box->text, QStringLiteral("'x' is not a valid integer value"));
    QVERIFY(overVisibleWindows);
    QVERIFY(FormBack->isVisible() && FormLogin->isVisible());
}

void tst_FormLoginSequence::gameEnteredWhileTheSequenceWaits() {
    const qsizetype asked = VersionRequests();
    ShowLauncher([&](TFormLogin* login) {
        if (!LoginPageLoaded(login) || VersionRequests() == asked)
            return false;
        LoginBrowser(login)->page()->runJavaScript(
            QStringLiteral("document.getElementById('login').click()"));
        return true;
    });

    // The game window came up during the wait, and the launcher's windows went.
    QVERIFY(FormMain);
    QVERIFY(GameUrl().contains(QStringLiteral("wd_entergame=1")));
    QVERIFY(!FormBack->isVisible());
    QTRY_VERIFY(!FormLogin);
    QVERIFY(FormMain->isVisible());
    QCOMPARE(GameWindows().size(), 1);
    QVERIFY(!Application::Terminated());
}

void tst_FormLoginSequence::moreEnterGameNavigationsWhileTheSequenceWaits() {
    const qsizetype asked = VersionRequests();
    int round = 0;
    ShowLauncher([&](TFormLogin* login) {
        if ((!LoginPageLoaded(login) || VersionRequests() == asked) && round == 0)
            return false;
        // Frames and the page head for the game again and again, also after the first has
        // closed the window.
        LoginBrowser(login)->page()->runJavaScript(QStringLiteral(
            "var f = document.createElement('iframe');"
            "f.src = '/game/enter?wd_entergame=1&server_id=s3&platform=Zorbel';"
            "document.body.appendChild(f);"
            "location.href = '/game/enter?wd_entergame=1&server_id=s3&platform=Zorbel';"));
        return ++round == 6;
    });

    QVERIFY(FormMain);
    QVERIFY(!FormBack->isVisible());
    QTRY_VERIFY(!FormLogin);
    // The login browser has gone with its window; only what it posted before could still open
    // a window.
    QVERIFY(WaitForPostedEvents());
    QCOMPARE(GameWindows().size(), 1);
}

void tst_FormLoginSequence::closedWhileTheSequenceWaits() {
    const qsizetype asked = VersionRequests();
    ShowLauncher([&](TFormLogin* login) {
        if (VersionRequests() == asked)
            return false;
        login->close();
        return true;
    });

    QVERIFY(Application::Terminated());
    QTRY_VERIFY(!FormLogin);
    QVERIFY(!FormMain);
}

QTEST_MAIN(tst_FormLoginSequence)
#include "tst_FormLoginSequence.moc"
