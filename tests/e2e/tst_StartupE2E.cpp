#include "tests/support/LauncherLayout.h"
#include "tests/support/LauncherProcess.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/OwnProcesses.h"
#include "tests/support/SignedBuilds.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/XInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString VersionFile = QStringLiteral("/Quell/vyrn/app.ini");
const QString EnterGame = QStringLiteral("/game/enter");
const QString DesktopShortcut = QStringLiteral("Desktop/QuellArdenfall.desktop");
const QString MenuEntry = QStringLiteral(".local/share/applications/QuellArdenfall.desktop");
const QString Installed = QStringLiteral(".local/share/Quell/vyrn/vyrn.exe");
const QString UpdateSuffix = QStringLiteral("_update.exe");

// A name of this test's own, so no other launcher is taken for it.
QString LauncherName() {
    return QStringLiteral("vyrn-startup-e2e-%1.exe").arg(QCoreApplication::applicationPid());
}

// The X window a window is transient for (its owner); 0 when none.
quint64 OwnerOf(const QString& window) {
    static const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-fA-F]+)"));
    const auto match =
        id.match(WindowProperties(window.toULongLong(), {QStringLiteral("WM_TRANSIENT_FOR")}));
    return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
}

bool IsMaximised(quint64 window) {
    return WindowProperties(window, {QStringLiteral("_NET_WM_STATE")})
        .contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT"));
}

} // namespace

// A saved login enters the game as soon as the login page has loaded; a player may click at once,
// or later. Every start does its start-up work whenever the game is entered.
class tst_StartupE2E : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void startupWorkRunsWheneverTheGameIsEntered_data();
    void startupWorkRunsWheneverTheGameIsEntered();
    void updateFoundInTheGameShowsOverTheGameWindow();
    void gameClosedWhileTheUpdateDownloads();

private:
    // A signed 1.4.0.0 launcher in the home, and a signed 1.5.0.0 one offered by `sim` (started
    // with `flags` besides), which enters the game on the login page's first load.
    QString StartUpdateScenario(const TestHome& home, Simulator& sim, const QStringList& flags);
    // Starts `old` from `running` and returns its update message; empty when none shows.
    static QString UpdateMessageOf(QProcess& old, const QString& running);
};

void tst_StartupE2E::cleanup() {
    KillProcessesRunning({LauncherName(), LauncherName() + UpdateSuffix});
}

void tst_StartupE2E::startupWorkRunsWheneverTheGameIsEntered_data() {
    QTest::addColumn<int>("enterAfterMs");
    QTest::addColumn<int>("versionFileDelayMs");
    QTest::addColumn<bool>("startedByUpdate");
    QTest::newRow("enters on its first load") << 0 << 0 << false;
    QTest::newRow("enters 300 ms after its load") << 300 << 0 << false;
    // Held back long enough that a loaded machine still enters the game meanwhile.
    QTest::newRow("enters while the version file is held back") << 1500 << 15000 << false;
    QTest::newRow("enters after the work has ended") << 8000 << 0 << false;
    QTest::newRow("started by an update, enters on its first load") << 0 << 0 << true;
}

void tst_StartupE2E::startupWorkRunsWheneverTheGameIsEntered() {
    QFETCH(int, enterAfterMs);
    QFETCH(int, versionFileDelayMs);
    QFETCH(bool, startedByUpdate);

    TestHome home;
    Simulator sim;
    QStringList flags{QStringLiteral("--auto-enter-ms"), QString::number(enterAfterMs)};
    if (versionFileDelayMs > 0)
        flags << QStringLiteral("--route-delay")
              << VersionFile + QLatin1Char('=') + QString::number(versionFileDelayMs);
    QVERIFY2(sim.start(flags), qPrintable(sim.errorString()));
    sim.pointHostsHere();

    const QString downloaded = home.file(QStringLiteral("Downloads/") + LauncherName());
    const QString started = downloaded + (startedByUpdate ? UpdateSuffix : QString());
    QVERIFY(!CopyOfBuiltLauncher(started).isEmpty());

    QProcess launcher;
    launcher.start(started,
                   startedByUpdate ? QStringList{QStringLiteral("updateversion")} : QStringList{});
    QVERIFY(launcher.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(EnterGame).isEmpty(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(VersionFile).isEmpty() &&
                                 QFile::exists(home.file(Installed)) &&
                                 QFile::exists(home.file(DesktopShortcut)) &&
                                 QFile::exists(home.file(MenuEntry)) && QFile::exists(downloaded),
                             60000);
    if (startedByUpdate)
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(started), 30000);
    QCOMPARE(readFile(home.file(Installed)), readFile(downloaded));

    const SimRequest asked = sim.requests(VersionFile).first();
    const SimRequest entered = sim.requests(EnterGame).first();
    if (versionFileDelayMs > 0)
        QVERIFY2(entered.timeMs > asked.timeMs &&
                     entered.timeMs < asked.timeMs + versionFileDelayMs,
                 "the game was not entered while the version file was held back");

    // A second run of the work would have asked for the version file again by the time of the
    // first announcement poll (5 s after the start, from the game), or, for a game entered later
    // than that, by the time the game was entered.
    if (enterAfterMs < 5000)
        QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/api/user.php")).isEmpty(), 60000);
    else
        QVERIFY(asked.timeMs < entered.timeMs);
    QCOMPARE(sim.requests(VersionFile).size(), 1);
    QCOMPARE(launcher.state(), QProcess::Running);
}

// The version file answers only once the game has been entered, naming a newer signed version:
// the message shows over the game window, and the new version takes over, back in the game with
// the login the player kept.
void tst_StartupE2E::updateFoundInTheGameShowsOverTheGameWindow() {
    TestHome home;
    Simulator sim;
    // Long enough that a loaded machine still enters the game before it comes.
    const int versionFileDelayMs = 10000;
    const QString running =
        StartUpdateScenario(home, sim,
                            {QStringLiteral("--route-delay"),
                             VersionFile + QLatin1Char('=') + QString::number(versionFileDelayMs)});
    QVERIFY(!running.isEmpty());
    QProcess old;
    const QString message = UpdateMessageOf(old, running);
    QVERIFY2(!message.isEmpty(), "no update message");
    QVERIFY2(sim.requests(EnterGame).first().timeMs <
                 sim.requests(VersionFile).first().timeMs + versionFileDelayMs,
             "the game was not entered before the version file came");
    const quint64 owner = OwnerOf(message);
    QVERIFY2(owner != 0 && IsMaximised(owner), "the message is not owned by the game window");
    QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), message.toULongLong(), 10000);
    QVERIFY(PressDefaultButton(message));
    QVERIFY(old.waitForFinished(60000));

    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(running + UpdateSuffix) &&
                                 FileVersionOf(running) == QStringLiteral("1.5.0.0"),
                             60000);
    QTRY_COMPARE_WITH_TIMEOUT(sim.requests(EnterGame).size(), 2, 60000);
    QCOMPARE(ProcessesRunning(LauncherName()).size(), 1);
    // The new version's login page was asked for with the cookie the old one's login left.
    const QList<SimRequest> loginPages = sim.requests(QStringLiteral("/gameQuell/"));
    QVERIFY(loginPages.size() >= 2);
    QVERIFY2(loginPages.last().header("Cookie").contains("quell_user=alice"),
             loginPages.last().header("Cookie").constData());
}

// The player closes the game while the update downloads: the program ends as the game window's
// close ends it, and no part of the download is left behind.
void tst_StartupE2E::gameClosedWhileTheUpdateDownloads() {
    TestHome home;
    Simulator sim;
    const QString running = StartUpdateScenario(
        home, sim, {QStringLiteral("--route-hang"), QStringLiteral("/Quell/vyrn/Quell")});
    QVERIFY(!running.isEmpty());
    QProcess old;
    const QString message = UpdateMessageOf(old, running);
    QVERIFY2(!message.isEmpty(), "no update message");
    const quint64 game = OwnerOf(message);
    QVERIFY(game != 0);
    QVERIFY(PressDefaultButton(message));
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/Quell/vyrn/Quell")).isEmpty(), 30000);

    XdotoolOutput(
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(game)});
    XdotoolOutput({QStringLiteral("key"), QStringLiteral("alt+F4")});
    const QString question = WaitForDialog(old.processId(), QStringLiteral("关闭窗口"), 30000);
    QVERIFY2(!question.isEmpty(), "no close question");
    QVERIFY(PressDefaultButton(question));
    QVERIFY(old.waitForFinished(30000));
    QCOMPARE(old.exitStatus(), QProcess::NormalExit);
    QCOMPARE(old.exitCode(), 0);
    QCOMPARE(QDir(QFileInfo(running).absolutePath()).entryList(QDir::Files),
             QStringList{LauncherName()});
}

QString tst_StartupE2E::StartUpdateScenario(const TestHome& home, Simulator& sim,
                                            const QStringList& flags) {
    const QString secret = home.file(QStringLiteral("keys/release.key"));
    const QString running = home.file(QStringLiteral("Games/") + LauncherName());
    const QString offered = home.file(QStringLiteral("server/new.exe"));
    if (!QDir().mkpath(home.file(QStringLiteral("keys"))) ||
        RunSignTool(
            {QStringLiteral("keygen"), secret, home.file(QStringLiteral("keys/release.pub"))})
                .exitCode != 0 ||
        !MakeSignedLauncher(running, QStringLiteral("1.4.0.0"), secret) ||
        !MakeSignedLauncher(offered, QStringLiteral("1.5.0.0"), secret))
        return {};
    if (!sim.start(QStringList{QStringLiteral("--current-version"), QStringLiteral("1.5.0.0"),
                               QStringLiteral("--update-file"), offered,
                               QStringLiteral("--auto-enter-ms"), QStringLiteral("0")} +
                   flags)) {
        qWarning().noquote() << sim.errorString();
        return {};
    }
    sim.pointHostsHere();
    return running;
}

QString tst_StartupE2E::UpdateMessageOf(QProcess& old, const QString& running) {
    old.start(running, {});
    return old.waitForStarted(10000) ? WaitForDialog(old.processId(), LauncherTitle) : QString();
}

QTEST_MAIN(tst_StartupE2E)
#include "tst_StartupE2E.moc"
