// Start-up benchmark. First phase: time from process start until the login page has loaded and is
// shown, time until the first window is on the screen, and the peak memory of the whole process
// tree, for the launcher, a bare web view and (when installed) chromium --app, all on the same
// simulator page; runs alternate between them. Second phase: time until the launcher's first window
// is on the screen while the download server or the game site hangs, drips or refuses.
#include "bench/common/LauncherEnvironment.h"
#include "bench/common/ProcessTree.h"
#include "bench/common/ProgramOptions.h"
#include "bench/common/SimulatorProcess.h"
#include "bench/startup/BeaconFront.h"
#include "bench/startup/WindowWatch.h"
#include "common/HostSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

struct Program {
    QString name;
    QString path;
    QStringList arguments;
    // A new --user-data-dir for every run.
    bool freshProfile = false;
    QTemporaryDir home; // kept across runs: every run after the first is a returning user's
};

// Times are milliseconds from just before the process start; -1 means that event was never seen in
// the run.
struct Run {
    qint64 requestedMs = -1; // the login page asked for
    qint64 windowMs = -1;    // a first window on the screen
    qint64 shownMs = -1;     // the login page loaded and drawn
    qint64 peakRssKiB = 0;
};

// What the operator's servers do in one scenario.
struct Scenario {
    QString name;
    QStringList simulatorArguments;
    QByteArray dripPrefix;
    const char* refusedHost = nullptr; // host variable pointed at a closed port
};

// Starts from the launcher's usual environment for the program's home and the front's host:port.
// For a refusing scenario, that one host variable is then pointed at the closed port instead.
QProcessEnvironment Environment(const Program& program, const QString& hostPort,
                                const Scenario& scenario, quint16 closedPort) {
    QProcessEnvironment environment = LauncherEnvironment(program.home.path(), hostPort);
    if (scenario.refusedHost)
        environment.insert(QString::fromLatin1(scenario.refusedHost),
                           QStringLiteral("127.0.0.1:%1").arg(closedPort));
    return environment;
}

struct Stop {
    bool atPageShown = true; // else at the first window
    int settleMs = 1500;     // sampling goes on this long afterwards
    int timeoutMs = 60000;
};

// One start of `program`, sampled until `stop` says.
std::optional<Run> Measure(Program& program, const QProcessEnvironment& environment,
                           BeaconFront& front, const WindowWatch& windows, const Stop& stop) {
    // The temporary profile lives until Measure returns, so it outlasts the killed process tree
    // and is removed only afterwards.
    std::unique_ptr<QTemporaryDir> profile;
    QStringList arguments = program.arguments;
    if (program.freshProfile) {
        profile = std::make_unique<QTemporaryDir>();
        // Prepended, so the program's own arguments, such as chromium's --app=URL, stay last.
        arguments.prepend(QStringLiteral("--user-data-dir=") + profile->path());
    }
    QProcess process;
    process.setProgram(program.path);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    Run run;
    QElapsedTimer clock;
    // Both handlers capture run and clock by reference and keep only the first time. They are
    // disconnected on every return path because those locals end with this call while the front
    // lives on.
    const QMetaObject::Connection requested =
        QObject::connect(&front, &BeaconFront::loginPageRequested, &front, [&] {
            if (run.requestedMs < 0)
                run.requestedMs = clock.elapsed();
        });
    const QMetaObject::Connection shown =
        QObject::connect(&front, &BeaconFront::shown, &front, [&] {
            if (run.shownMs < 0)
                run.shownMs = clock.elapsed();
        });
    // The clock starts before process.start, so process creation counts toward every time.
    clock.start();
    process.start();
    if (!process.waitForStarted(10000)) {
        QObject::disconnect(requested);
        QObject::disconnect(shown);
        return std::nullopt;
    }
    ProcessTree tree(process.processId());
    // The deadline runs from after the start succeeded, not from clock.start.
    const QDeadlineTimer deadline(stop.timeoutMs);
    // A reference to the field, not a copy: the loop sees it change once the beacon or the window
    // is seen.
    const qint64& doneAt = stop.atPageShown ? run.shownMs : run.windowMs;
    qint64 nextMemorySample = 0;
    // Ends on the deadline, on the process exiting, or settleMs after the stop event: with the
    // page shown at 800 ms and settle 1500, the last pass is at or after 2300 ms.
    while (!deadline.hasExpired() && process.state() == QProcess::Running &&
           !(doneAt >= 0 && clock.elapsed() >= doneAt + stop.settleMs)) {
        // Memory is sampled at most every 50 ms, while the window check runs on each pass of about
        // 10 ms.
        if (clock.elapsed() >= nextMemorySample) {
            run.peakRssKiB = std::max(run.peakRssKiB, tree.sampleResidentKiB());
            nextMemorySample = clock.elapsed() + 50;
        }
        if (run.windowMs < 0 && windows.hasViewableWindow(process.processId()))
            run.windowMs = clock.elapsed();
        // The front's sockets live in this thread, so events must be processed here for requests
        // to be forwarded and the beacon noticed; waiting up to the remaining time keeps each pass
        // near 10 ms without spinning.
        QDeadlineTimer next(10);
        while (!next.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents,
                                            static_cast<int>(next.remainingTime()));
    }
    QObject::disconnect(requested);
    QObject::disconnect(shown);
    tree.sampleResidentKiB();
    // The tree is killed whatever the outcome, so no process of this run is left for the next one.
    tree.killRemaining();
    process.waitForFinished(5000);
    // The next program's start must not share the machine with this one's end: whichever ran
    // before would be the one measured.
    tree.waitUntilEnded(5000);
    QThread::msleep(300);
    // A run whose stop event never came yields nothing, even if other times were taken.
    if (doneAt < 0)
        return std::nullopt;
    return run;
}

// Sorts a copy; an even count averages the two middle values with integer division, so {3, 5, 8,
// 10} gives (5 + 8) / 2 = 6.
qint64 Median(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "median [min-max]" in `unit`s.
QString Spread(const QList<qint64>& values, qint64 unit) {
    // Median, minimum and maximum are each divided by unit after being found, so 1536 KiB with
    // unit 1024 prints 1.
    const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
    return QStringLiteral("%1 [%2-%3]")
        .arg(Median(values) / unit)
        .arg(*low / unit)
        .arg(*high / unit);
}

// A loopback port nobody listens on: connections to it are refused.
quint16 ClosedPort() {
    // The system picks a free port; the probe closes when it goes out of scope at return, leaving
    // that port without a listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The simulator and its beacon front for one scenario.
struct Servers {
    QProcess simulator;
    std::unique_ptr<BeaconFront> front;

    bool start(const QString& simulatorPath, const QStringList& arguments, const Scenario& scenario,
               QTextStream& err) {
        quint16 port = 0;
        // StartSimulator reports the simulator's port through port; the scenario's flags follow
        // the common ones.
        if (!StartSimulator(simulator, simulatorPath, arguments + scenario.simulatorArguments,
                            port)) {
            err << "the simulator did not start: " << simulatorPath << Qt::endl;
            return false;
        }
        // The front forwards to the simulator's port; the front's own port, chosen by listen on
        // port 0, is the one hostPort hands to the programs.
        front = std::make_unique<BeaconFront>(port);
        front->setDripPrefix(scenario.dripPrefix);
        if (!front->listen()) {
            err << "no loopback port for the front" << Qt::endl;
            return false;
        }
        return true;
    }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(front->port()); }
    // Runs on every return, including a failed start, so the simulator does not outlive its
    // scenario.
    ~Servers() {
        simulator.kill();
        simulator.waitForFinished(5000);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // The build directory is the parent of this program's directory; the default program paths
    // come from it.
    const QString build =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Start-up time (process start to login page loaded and shown; to a first window on the "
        "screen) and peak memory of the process tree: the launcher against a bare web view and "
        "chromium --app on the same simulator page; then the launcher's first window while the "
        "servers misbehave. Needs a display (scripts/with-display)."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("measured runs of each"),
                                  QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption settle(QStringLiteral("settle-ms"),
                                    QStringLiteral("memory sampling after the page showed"),
                                    QStringLiteral("ms"), QStringLiteral("1500"));
    const ProgramOptions compared = MakeProgramOptions(build);
    const QCommandLineOption simulatorArguments(
        QStringLiteral("simulator-args"),
        QStringLiteral("further simulator flags, separated by spaces (e.g. a route delay)"),
        QStringLiteral("flags"));
    const QCommandLineOption persistentFloor(
        QStringLiteral("persistent-floor"),
        QStringLiteral("the bare web view keeps cookies and cache on disk, as the launcher does"));
    const QCommandLineOption pageOnly(QStringLiteral("page-only"),
                                      QStringLiteral("leave out the misbehaving servers"));
    const QCommandLineOption faultsOnly(QStringLiteral("faults-only"),
                                        QStringLiteral("only the misbehaving servers"));
    parser.addOptions({runs, settle, compared.launcher, compared.minimal, compared.chromium,
                       compared.simulator, simulatorArguments, persistentFloor, pageOnly,
                       faultsOnly});
    parser.process(app);
    // At least one run and no negative settle time, whatever the options say.
    const int runCount = std::max(1, parser.value(runs).toInt());
    const int settleMs = std::max(0, parser.value(settle).toInt());
    const QStringList extraSimulatorArguments =
        parser.value(simulatorArguments).split(QLatin1Char(' '), Qt::SkipEmptyParts);

    // Without a display no window can be seen, so no run could end at its first window, and the
    // benchmark stops here.
    const WindowWatch windows;
    if (!windows.connected()) {
        err << "no display" << Qt::endl;
        return 1;
    }
    // One closed port serves every refusing scenario.
    const quint16 closedPort = ClosedPort();

    if (!parser.isSet(faultsOnly)) {
        Servers servers;
        // A default Scenario: no extra simulator flags, no drip and no refused host.
        const Scenario normal;
        if (!servers.start(parser.value(compared.simulator), extraSimulatorArguments, normal, err))
            return 1;
        const QString loginPage = QStringLiteral("http://%1/gameQuell/").arg(servers.hostPort());

        QList<Program*> programs;
        // Another --launcher compares builds.
        const QStringList launcherPaths = parser.values(compared.launcher);
        std::vector<std::unique_ptr<Program>> launchers;
        for (const QString& path : launcherPaths) {
            launchers.push_back(std::make_unique<Program>());
            // With one --launcher the row is just named launcher; with several, they are numbered
            // from 1 in option order.
            launchers.back()->name = launcherPaths.size() == 1
                                         ? QStringLiteral("launcher")
                                         : QStringLiteral("launcher %1").arg(launchers.size());
            launchers.back()->path = path;
            programs << launchers.back().get();
            if (launcherPaths.size() > 1)
                out << launchers.back()->name << ": " << path << Qt::endl;
        }
        Program bare;
        bare.name = QStringLiteral("bare web view");
        bare.path = parser.value(compared.minimal);
        if (parser.isSet(persistentFloor))
            bare.arguments << QStringLiteral("--persistent-profile");
        // The page URL goes last, which is where the bare web view reads it.
        bare.arguments << loginPage;
        programs << &bare;
        Program browser;
        browser.name = QStringLiteral("chromium --app");
        browser.path = parser.value(compared.chromium);
        browser.freshProfile = true;
        // The machine's network is closed: nothing but the page is fetched.
        browser.arguments << QStringLiteral("--no-first-run")
                          << QStringLiteral("--disable-background-networking")
                          << QStringLiteral("--disable-component-update")
                          << QStringLiteral("--disable-sync")
                          << QStringLiteral("--password-store=basic");
        if (geteuid() == 0)
            browser.arguments << QStringLiteral("--no-sandbox");
        browser.arguments << QStringLiteral("--app=") + loginPage;
        // A missing chromium only narrows the comparison; the launchers and the bare view are
        // always measured.
        if (QFileInfo(browser.path).isExecutable())
            programs << &browser;
        else
            err << "chromium left out: " << browser.path << " is not installed" << Qt::endl;

        const qsizetype count = programs.size();
        // bare is always in the list, so bareIndex is valid for the ratios below.
        const qsizetype bareIndex = programs.indexOf(&bare);
        QList<QList<qint64>> requested(count), window(count), shown(count), rss(count);
        // Round 0 warms the disk cache and each home; it is not counted.
        for (int round = 0; round <= runCount; ++round) {
            // Within a round, every program starts once in turn, so a change in the machine's
            // state over time falls on all of them alike.
            for (qsizetype which = 0; which < count; ++which) {
                Program& program = *programs[which];
                const std::optional<Run> run =
                    Measure(program, Environment(program, servers.hostPort(), normal, closedPort),
                            *servers.front, windows, Stop{true, settleMs, 60000});
                // Any program that fails to show the page ends the whole benchmark with status 1.
                if (!run) {
                    err << program.name << ": the login page was not shown within 60 s" << Qt::endl;
                    return 1;
                }
                out << (round ? QStringLiteral("run %1").arg(round) : QStringLiteral("warm-up"))
                    << "  " << program.name << ": page asked for at " << run->requestedMs
                    << " ms, first window at " << run->windowMs << " ms, shown at " << run->shownMs
                    << " ms, peak resident " << run->peakRssKiB / 1024 << " MiB" << Qt::endl;
                // Round 0 is printed but not stored.
                if (round) {
                    requested[which].append(run->requestedMs);
                    window[which].append(run->windowMs);
                    shown[which].append(run->shownMs);
                    rss[which].append(run->peakRssKiB);
                }
            }
        }

        out << Qt::endl
            << "median [min-max] of " << runCount << " runs; ratio of medians to the " << bare.name
            << Qt::endl;
        out << QString().leftJustified(16);
        for (const Program* program : programs)
            out << program->name.rightJustified(22);
        out << QStringLiteral("   ratios") << Qt::endl;
        // Each row prints median [min-max] for every program, then every non-bare program's median
        // divided by the bare view's, in program order: 1200 ms against 800 ms prints 1.50.
        const auto row = [&](const QString& label, const QList<QList<qint64>>& values, qint64 unit,
                             const QString& suffix) {
            out << label.leftJustified(16);
            for (const QList<qint64>& of : values)
                out << QString(Spread(of, unit) + suffix).rightJustified(22);
            out << "  ";
            for (qsizetype which = 0; which < count; ++which) {
                if (which != bareIndex)
                    out << " "
                        << QString::number(double(Median(values[which])) /
                                               double(Median(values[bareIndex])),
                                           'f', 2);
            }
            out << Qt::endl;
        };
        row(QStringLiteral("page asked for"), requested, 1, QStringLiteral(" ms"));
        row(QStringLiteral("first window"), window, 1, QStringLiteral(" ms"));
        row(QStringLiteral("shown"), shown, 1, QStringLiteral(" ms"));
        // Memory was stored in KiB; unit 1024 prints it in MiB.
        row(QStringLiteral("peak resident"), rss, 1024, QStringLiteral(" MiB"));
    }

    if (parser.isSet(pageOnly))
        return 0;

    const QString versionFile = QStringLiteral("/Quell/vyrn/app.ini");
    const QString loginPath = QStringLiteral("/gameQuell/");
    // A hang comes from the simulator's --route-hang on a path, a drip from the front's prefix,
    // and a refusal from pointing a host variable at the closed port; the first row is the plain
    // case to compare against.
    const QList<Scenario> scenarios{
        {QStringLiteral("servers answer"), {}, {}, nullptr},
        {QStringLiteral("download server hangs"),
         {QStringLiteral("--route-hang"), versionFile},
         {},
         nullptr},
        {QStringLiteral("download server drips"), {}, versionFile.toLatin1(), nullptr},
        {QStringLiteral("download server refuses"), {}, {}, HostSettings::DownloadHostVariable},
        {QStringLiteral("game site hangs"),
         {QStringLiteral("--route-hang"), loginPath},
         {},
         nullptr},
        {QStringLiteral("game site drips"), {}, loginPath.toLatin1(), nullptr},
        {QStringLiteral("game site refuses"), {}, {}, HostSettings::GameSiteHostVariable},
    };
    Program launcherProgram;
    launcherProgram.name = QStringLiteral("launcher");
    // With several --launcher options, value returns the last one, so that launcher is the one
    // measured here.
    launcherProgram.path = parser.value(compared.launcher);
    QList<QList<qint64>> firstWindow(scenarios.size());
    std::vector<std::unique_ptr<Servers>> servers;
    // Each scenario gets its own simulator and front, all started before any run, so the rounds
    // can switch between scenarios without restarting servers.
    for (const Scenario& scenario : scenarios) {
        servers.push_back(std::make_unique<Servers>());
        if (!servers.back()->start(parser.value(compared.simulator), extraSimulatorArguments,
                                   scenario, err))
            return 1;
    }
    // Interleaved like the page runs: one start of each scenario per round.
    for (int round = 0; round <= runCount; ++round) {
        for (qsizetype which = 0; which < scenarios.size(); ++which) {
            const Scenario& scenario = scenarios[which];
            const std::optional<Run> run = Measure(
                launcherProgram,
                Environment(launcherProgram, servers[which]->hostPort(), scenario, closedPort),
                *servers[which]->front, windows, Stop{false, 300, 30000});
            // A run with no window counts as 30000 ms, so the median and maximum still show the
            // failure.
            const qint64 ms = run ? run->windowMs : 30000;
            out << (round ? QStringLiteral("run %1").arg(round) : QStringLiteral("warm-up")) << "  "
                << scenario.name << ": first window at "
                << (run ? QString::number(ms) + QStringLiteral(" ms")
                        : QStringLiteral("none within 30 s"))
                << Qt::endl;
            if (round)
                firstWindow[which].append(ms);
        }
    }
    out << Qt::endl
        << "launcher's first window on the screen, median [min-max] of " << runCount << " runs"
        << Qt::endl;
    for (qsizetype which = 0; which < scenarios.size(); ++which) {
        // Counts the stored runs, warm-up excluded, whose first window came within 1000 ms; runs
        // with no window count as 30000 ms and never qualify.
        const auto within = std::count_if(firstWindow[which].cbegin(), firstWindow[which].cend(),
                                          [](qint64 ms) { return ms <= 1000; });
        out << scenarios[which].name.leftJustified(26)
            << QString(Spread(firstWindow[which], 1) + QStringLiteral(" ms")).rightJustified(22)
            << "   " << within << "/" << runCount << " within 1 s" << Qt::endl;
    }
    return 0;
}
