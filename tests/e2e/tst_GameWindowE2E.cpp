// Desktops: dual
#include "platform/Desktop.h"
#include "tests/support/LauncherProcess.h"
#include "tests/support/LauncherSite.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XInput.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QUrlQuery>

namespace {

const QString CloseQuestion = QStringLiteral("关闭窗口");
const QString LogOutQuestion = QStringLiteral("退出登录");
constexpr int TitleBar = 26;

// What the game page last reported of itself.
struct PageReport {
    int number = 0;
    int width = 0;
    int height = 0;
    double pixelRatio = 0;
    bool fullScreen = false;
};

// The page's pixel ratio shows its zoom, as the engine rounds it.
bool ZoomedTo(const PageReport& report, double factor) {
    return qAbs(report.pixelRatio - factor) < 0.01;
}

// The game page's latest report (its heartbeat), numbered by its place in the request log.
PageReport LatestGameReport(const Simulator& sim) {
    const QList<SimRequest> beats = sim.requests(QStringLiteral("/beat"));
    for (qsizetype i = beats.size() - 1; i >= 0; --i) {
        if (!beats[i].header("Referer").contains("/game/enter"))
            continue;
        const QUrlQuery query(beats[i].target.section(QLatin1Char('?'), 1));
        const auto value = [&](const char* key) {
            return query.queryItemValue(QString::fromLatin1(key));
        };
        return {int(i) + 1, value("w").toInt(), value("h").toInt(), value("dpr").toDouble(),
                value("fullscreen") == QLatin1String("1")};
    }
    return {};
}

// A report the page sends after every one seen so far that `done` takes; the last report when
// none does in time.
template <typename Done>
PageReport NextGameReport(const Simulator& sim, Done done, int timeoutMs = 20000) {
    const int after = LatestGameReport(sim).number;
    PageReport report;
    const bool came = QTest::qWaitFor(
        [&] {
            report = LatestGameReport(sim);
            return report.number > after && done(report);
        },
        timeoutMs);
    return came ? report : LatestGameReport(sim);
}

QRect WindowGeometry(const QString& window) {
    const QString shell =
        XdotoolOutput({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    const auto field = [&](const QString& name) {
        return shell.section(name + QLatin1Char('='), 1).section(QLatin1Char('\n'), 0, 0).toInt();
    };
    return {field(QStringLiteral("X")), field(QStringLiteral("Y")), field(QStringLiteral("WIDTH")),
            field(QStringLiteral("HEIGHT"))};
}

// The game window: the launcher's widest visible window once the game is entered.
QString GameWindow(qint64 pid) {
    QString widest;
    const bool shown = QTest::qWaitFor(
        [&] {
            int widestWidth = 0;
            for (const QString& window : VisibleWindows(pid, LauncherTitle)) {
                const int width = WindowGeometry(window).width();
                if (width > widestWidth && width >= 1000) {
                    widest = window;
                    widestWidth = width;
                }
            }
            return !widest.isEmpty();
        },
        30000);
    return shown ? widest : QString();
}

bool Activate(const QString& window) {
    XdotoolOutput({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    return QTest::qWaitFor(
        [&] { return XdotoolOutput({QStringLiteral("getactivewindow")}) == window; }, 10000);
}

bool Keys(const QString& window, const QStringList& keys) {
    if (!Activate(window))
        return false;
    return RunXdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")} +
        keys);
}

// A click at `point` inside `window`.
bool Click(const QString& window, QPoint point) {
    if (!Activate(window))
        return false;
    const QRect place = WindowGeometry(window);
    return RunXdotool(PointerTo(place.topLeft() + point) +
                      QStringList{QStringLiteral("sleep"), QStringLiteral("0.3"),
                                  QStringLiteral("click"), QStringLiteral("1")});
}

// The page's own buttons, 420 CSS pixels in and 14 down, at 100 %.
QPoint PageButton(bool fullScreen, int index) {
    return {420 + index * 110 + 50, (fullScreen ? 0 : TitleBar) + 14 + 15};
}

QString SettingsFile(const TestHome& home) {
    return home.file(QStringLiteral(".config/Quell/VYRN/game.json"));
}

// The launcher in the game on `sim`, with its game window in `window`.
bool EnterGame(LauncherProcess& launcher, const Simulator& sim, QString& window) {
    const int entries = sim.requests(QStringLiteral("/game/enter")).size();
    launcher.process().setProcessChannelMode(QProcess::ForwardedChannels);
    if (!launcher.start())
        return false;
    if (!QTest::qWaitFor(
            [&] { return sim.requests(QStringLiteral("/game/enter")).size() > entries; }, 60000))
        return false;
    window = GameWindow(launcher.pid());
    // The page reports once it runs.
    return !window.isEmpty() && NextGameReport(
                                    sim, [](const PageReport&) { return true; }, 30000)
                                        .number > 0;
}

// Closes the game window as the player does, confirming, and waits for the end.
bool CloseGame(LauncherProcess& launcher, const QString& window) {
    QString question;
    for (int attempt = 0; attempt < 3 && question.isEmpty(); ++attempt) {
        launcher.closeFromWindowManager(window);
        question = WaitForDialog(launcher.pid(), CloseQuestion, 10000);
    }
    return !question.isEmpty() && PressDefaultButton(question) &&
           launcher.process().waitForFinished(30000) &&
           launcher.process().exitStatus() == QProcess::NormalExit;
}

QStringList GameSite() {
    // No announcement comes up over the game window meanwhile.
    return NoUpdate + QStringList{QStringLiteral("--auto-enter-ms"), QStringLiteral("300"),
                                  QStringLiteral("--heartbeat"), QStringLiteral("--route-status"),
                                  QStringLiteral("/api/=404")};
}

} // namespace

class tst_GameWindowE2E : public QObject {
    Q_OBJECT
private slots:
    void fullScreenZoomAndDownloadsRemembered();
    void restoredPlaceComesBack();
    void logOutForgetsTheLogin();
};

void tst_GameWindowE2E::fullScreenZoomAndDownloadsRemembered() {
    LauncherSite site;
    const Simulator& sim = site.sim;
    QVERIFY2(site.start(GameSite()), qPrintable(sim.errorString()));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // As the window manager gives it, also where Qt does not read it (two monitors).
    const QRect work = platform::primaryWorkArea();

    LauncherProcess launcher;
    QString window;
    QVERIFY(EnterGame(launcher, sim, window));
    const auto sized = [](int width, int height) {
        return [=](const PageReport& r) { return r.width == width && r.height == height; };
    };
    // Maximised: the page has the work area below the title bar.
    PageReport report = NextGameReport(sim, sized(work.width(), work.height() - TitleBar));
    QCOMPARE(QSize(report.width, report.height), QSize(work.width(), work.height() - TitleBar));

    // F11 gives the page the whole screen; F11 again brings the window back, and so does Esc.
    for (const QString& leave : {QStringLiteral("F11"), QStringLiteral("Escape")}) {
        QVERIFY(Keys(window, {QStringLiteral("F11")}));
        report = NextGameReport(sim, sized(screen.width(), screen.height()));
        QCOMPARE(QSize(report.width, report.height), screen.size());
        QVERIFY(Keys(window, {leave}));
        report = NextGameReport(sim, sized(work.width(), work.height() - TitleBar));
        QCOMPARE(QSize(report.width, report.height), QSize(work.width(), work.height() - TitleBar));
    }

    // The page's own full-screen button, and the same button to leave.
    QVERIFY(Click(window, PageButton(false, 0)));
    report = NextGameReport(
        sim, [&](const PageReport& r) { return r.fullScreen && r.height == screen.height(); });
    QVERIFY(report.fullScreen);
    QCOMPARE(QSize(report.width, report.height), screen.size());
    QVERIFY(Click(window, PageButton(true, 0)));
    report = NextGameReport(sim, [&](const PageReport& r) {
        return !r.fullScreen && r.height == work.height() - TitleBar;
    });
    QVERIFY(!report.fullScreen);
    QCOMPARE(report.height, work.height() - TitleBar);

    // A download the page starts lands beside the player's file of that name, not over it.
    const QString downloads = site.home.file(QStringLiteral("Downloads"));
    writeFile(downloads + QStringLiteral("/receipt.txt"), "mine");
    QVERIFY(Click(window, PageButton(false, 1)));
    const QString saved = downloads + QStringLiteral("/receipt (1).txt");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(saved), 20000);
    const QString told = WaitForDialog(launcher.pid(), LauncherTitle, 20000);
    QVERIFY(!told.isEmpty());
    QCOMPARE(readFile(downloads + QStringLiteral("/receipt.txt")), QByteArray("mine"));
    QCOMPARE(readFile(saved), QByteArray("Ardenfall receipt 147: 600 crystals\n"));
    QVERIFY(!(QFileInfo(saved).permissions() &
              (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
    QVERIFY(PressDefaultButton(told));

    // Zoom: in a step, back to 100 %, then in two steps; left in full screen.
    QVERIFY(Keys(window, {QStringLiteral("ctrl+equal")}));
    report = NextGameReport(sim, [](const PageReport& r) { return ZoomedTo(r, 1.1); });
    QVERIFY2(ZoomedTo(report, 1.1), qPrintable(QString::number(report.pixelRatio)));
    QVERIFY(Keys(window, {QStringLiteral("ctrl+0")}));
    report = NextGameReport(sim, [](const PageReport& r) { return ZoomedTo(r, 1.0); });
    QVERIFY2(ZoomedTo(report, 1.0), qPrintable(QString::number(report.pixelRatio)));
    QVERIFY(Keys(window, {QStringLiteral("ctrl+plus"), QStringLiteral("ctrl+equal"),
                          QStringLiteral("F11")}));
    report = NextGameReport(sim, [&](const PageReport& r) {
        return ZoomedTo(r, 1.25) && r.height == qRound(screen.height() / 1.25);
    });
    QVERIFY2(ZoomedTo(report, 1.25), qPrintable(QString::number(report.pixelRatio)));
    QCOMPARE(report.height, qRound(screen.height() / 1.25));
    QVERIFY(CloseGame(launcher, window));

    // The next start opens full screen at 125 %.
    LauncherProcess again;
    QVERIFY(EnterGame(again, sim, window));
    report = NextGameReport(sim, [&](const PageReport& r) {
        return ZoomedTo(r, 1.25) && r.height == qRound(screen.height() / 1.25);
    });
    QVERIFY2(ZoomedTo(report, 1.25), qPrintable(QString::number(report.pixelRatio)));
    QCOMPARE(report.height, qRound(screen.height() / 1.25));
    QVERIFY(CloseGame(again, window));
}

void tst_GameWindowE2E::restoredPlaceComesBack() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        QSKIP("needs a second monitor (the dual desktop)");
    QScreen* const primary = QGuiApplication::primaryScreen();
    QScreen* const second = screens[0] == primary ? screens[1] : screens[0];
    const QRect primaryWork = platform::primaryWorkArea();
    LauncherSite site;
    const Simulator& sim = site.sim;
    QVERIFY2(site.start(GameSite()), qPrintable(sim.errorString()));

    // Restored with the maximise button, then moved onto the second monitor.
    LauncherProcess launcher;
    QString window;
    QVERIFY(EnterGame(launcher, sim, window));
    const int width = WindowGeometry(window).width();
    QVERIFY(Click(window, QPoint(width - 74 + 16, 13)));
    QTRY_COMPARE_WITH_TIMEOUT(WindowGeometry(window).size(), QSize(1026, 717), 20000);
    const QPoint place = second->availableGeometry().topLeft() + QPoint(150, 60);
    XdotoolOutput({QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
                   QString::number(place.x()), QString::number(place.y())});
    QTRY_COMPARE_WITH_TIMEOUT(WindowGeometry(window).topLeft(), place, 20000);
    QVERIFY(CloseGame(launcher, window));
    QVERIFY(readFile(SettingsFile(site.home)).contains("restored"));

    // It comes back there.
    LauncherProcess again;
    QVERIFY(EnterGame(again, sim, window));
    QTRY_COMPARE_WITH_TIMEOUT(WindowGeometry(window), QRect(place, QSize(1026, 717)), 20000);
    QVERIFY(CloseGame(again, window));

    // With the second monitor gone, maximised on the primary.
    const QString gone = second->name();
    QProcess xrandr;
    xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), gone});
    QVERIFY(xrandr.waitForFinished(10000) && xrandr.exitCode() == 0);
    LauncherProcess third;
    QVERIFY(EnterGame(third, sim, window));
    QTRY_COMPARE_WITH_TIMEOUT(WindowGeometry(window), primaryWork, 20000);
    QVERIFY(CloseGame(third, window));
}

void tst_GameWindowE2E::logOutForgetsTheLogin() {
    LauncherSite site;
    const Simulator& sim = site.sim;
    QVERIFY2(site.start(GameSite()), qPrintable(sim.errorString()));
    LauncherProcess launcher;
    QString window;
    QVERIFY(EnterGame(launcher, sim, window));
    // The login is in the cookie the game page was asked for with.
    QVERIFY(
        sim.requests(QStringLiteral("/game/enter")).last().header("Cookie").contains("quell_sid"));
    const int logins = sim.requests(QStringLiteral("/gameQuell/")).size();

    // The settings menu opens under its button; its last item, then OK in the confirmation.
    const QRect game = WindowGeometry(window);
    QVERIFY(Click(window, QPoint(game.width() - 141 + 17, 13)));
    const QPoint menuCorner = game.topLeft() + QPoint(game.width() - 141, 25);
    QRect menu;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString& shown : VisibleWindows(launcher.pid())) {
                menu = WindowGeometry(shown);
                if (menu.topLeft() == menuCorner)
                    return true;
            }
            return false;
        }(),
        20000);
    QVERIFY(RunXdotool(PointerTo(QPoint(menu.left() + 20, menu.bottom() - 10)) +
                       QStringList{QStringLiteral("sleep"), QStringLiteral("0.3"),
                                   QStringLiteral("click"), QStringLiteral("1")}));
    const QString question = WaitForDialog(launcher.pid(), LogOutQuestion, 20000);
    QVERIFY(!question.isEmpty());
    QVERIFY(PressDefaultButton(question));

    // The login page comes again and is asked for without the old login.
    QTRY_VERIFY_WITH_TIMEOUT(sim.requests(QStringLiteral("/gameQuell/")).size() > logins, 30000);
    const SimRequest login = sim.requests(QStringLiteral("/gameQuell/")).value(logins);
    QVERIFY2(login.header("Cookie").isEmpty(), login.header("Cookie").constData());
    QVERIFY(launcher.running());
}

QTEST_MAIN(tst_GameWindowE2E)
#include "tst_GameWindowE2E.moc"
