// In-game benchmark. First phase: the launcher in the game, a bare web view and (when installed)
// chromium --app on the same animated simulator page, interleaved: CPU time of the whole process
// tree over a window after it has settled in the game, its proportional memory (PSS) and its
// process count at the end, and the animation frames the page drew. Second phase: the launcher and
// chromium --app with their game window minimised: how often the page's 100 ms timer ran and how
// late its once-a-second request left.
#include "bench/common/LauncherEnvironment.h"
#include "bench/common/ProcessTree.h"
#include "bench/common/ProgramOptions.h"
#include "bench/common/SimulatorProcess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUrlQuery>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// One compared program and how to start it. Its home is a single temporary folder, used as HOME by
// every run of this program on every page.
struct Program {
    QString name;
    QString path;
    QStringList arguments;     // the page's address is appended
    QString urlPrefix;         // put before the address (chromium's --app=)
    QStringList environment;   // NAME=VALUE added to the launcher environment
    bool freshProfile = false; // a new --user-data-dir for every run
    // When set, no game address is appended, so the program must reach the game page on its own.
    bool entersThroughLogin = false;
    QTemporaryDir home;
};

// One report of the game page's heartbeat (simulator --heartbeat).
struct Beat {
    qint64 arrivedMs = 0;
    qint64 ticks = 0;
    qint64 frames = 0;
};

// The value of the first header `name` (lower case) of a logged request.
QString Header(const QJsonObject& request, const QString& name) {
    // Headers are logged as [name, value] pairs. Only logged names are lower-cased, so `name` must
    // already be lower case. An absent header gives an empty string.
    const QJsonArray headers = request.value(QStringLiteral("headers")).toArray();
    for (const QJsonValue& header : headers) {
        const QJsonArray pair = header.toArray();
        if (pair.at(0).toString().toLower() == name)
            return pair.at(1).toString();
    }
    return {};
}

// The simulator with a request log of its own, for one game page.
struct Servers {
    // Holds the request log and is removed with this object.
    QTemporaryDir dir;
    QProcess simulator;
    quint16 port = 0;
    // Bytes of the log that newBeats() has already consumed; it only grows, so each beat is
    // returned once.
    qint64 logOffset = 0;

    // Fills `port`; hostPort() and gameUrl() mean something only after this succeeds.
    bool start(const QString& path, const QString& gamePage) {
        return StartSimulator(simulator, path,
                              {QStringLiteral("--heartbeat"), QStringLiteral("--game-page"),
                               gamePage, QStringLiteral("--auto-enter-ms"), QStringLiteral("300"),
                               QStringLiteral("--current-version"), QStringLiteral("0.0.0.0"),
                               QStringLiteral("--log"), logPath()},
                              port);
    }
    QString logPath() const { return dir.filePath(QStringLiteral("requests.jsonl")); }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    QString gameUrl() const {
        return QStringLiteral("http://%1/game/enter?wd_entergame=1&server_id=s12&platform=Zorbel"
                              "&user=alice&time=1700000000")
            .arg(hostPort());
    }
    // The game page's heartbeats logged since the last call.
    QList<Beat> newBeats() {
        QList<Beat> beats;
        QFile log(logPath());
        // A log not yet created, or one shorter than the offset, yields no beats.
        if (!log.open(QIODevice::ReadOnly) || !log.seek(logOffset))
            return beats;
        while (!log.atEnd()) {
            const QByteArray line = log.readLine();
            // A line still being written is read next time.
            if (!line.endsWith('\n'))
                break;
            // The offset moves past every complete line, including those skipped below.
            logOffset += line.size();
            const QJsonObject request = QJsonDocument::fromJson(line).object();
            const QString target = request.value(QStringLiteral("target")).toString();
            if (!target.startsWith(QLatin1String("/beat?")))
                continue;
            // Only beats sent from the game page itself count: the referer must contain
            // /game/enter.
            if (!Header(request, QStringLiteral("referer")).contains(QLatin1String("/game/enter")))
                continue;
            // Text after the first '?' is the query. A missing ticks or frames item reads as 0.
            const QUrlQuery query(target.section(QLatin1Char('?'), 1));
            beats.append({qint64(request.value(QStringLiteral("timeMs")).toDouble()),
                          query.queryItemValue(QStringLiteral("ticks")).toLongLong(),
                          query.queryItemValue(QStringLiteral("frames")).toLongLong()});
        }
        return beats;
    }
    // The body runs before members are destroyed, so the simulator is killed, and waited for up to
    // 5 s, before dir and its log are removed.
    ~Servers() {
        simulator.kill();
        simulator.waitForFinished(5000);
    }
};

// A running program under measurement; ends its whole tree when it goes.
class Running {
public:
    Running(Program& program, Servers& servers) {
        QStringList arguments = program.arguments;
        if (program.freshProfile) {
            m_profile = std::make_unique<QTemporaryDir>();
            arguments.prepend(QStringLiteral("--user-data-dir=") + m_profile->path());
        }
        if (!program.entersThroughLogin)
            arguments << program.urlPrefix + servers.gameUrl();
        QProcessEnvironment environment =
            LauncherEnvironment(program.home.path(), servers.hostPort());
        // Each NAME=VALUE is split at its first '='; the value keeps any later '='.
        for (const QString& variable : program.environment)
            environment.insert(variable.section(QLatin1Char('='), 0, 0),
                               variable.section(QLatin1Char('='), 1));
        m_process.setProgram(program.path);
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        m_process.waitForStarted(10000);
        // If the start failed, processId() is 0 and the tree finds no root, so its samples are all
        // zeros.
        m_tree = std::make_unique<ProcessTree>(m_process.processId());
    }
    // sample() first refreshes the member list, so the kill also reaches children started since
    // the last sample. The tree is then killed and waited for, followed by 300 ms of quiet. The
    // profile folder is removed only after this body runs.
    ~Running() {
        m_tree->sample();
        m_tree->killRemaining();
        m_process.waitForFinished(5000);
        // The next program must not share the machine with this one's end.
        m_tree->waitUntilEnded(5000);
        QThread::msleep(300);
    }
    // Looks at the root process only, not its children.
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    ProcessTree::Usage sample() { return m_tree->sample(); }

private:
    QProcess m_process;
    std::unique_ptr<QTemporaryDir> m_profile;
    std::unique_ptr<ProcessTree> m_tree;
};

// Collects heartbeats for `ms` while the program runs.
QList<Beat> BeatsFor(Servers& servers, const Running& running, qint64 ms) {
    QList<Beat> beats;
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired() && running.running()) {
        QThread::msleep(std::min<qint64>(200, std::max<qint64>(1, deadline.remainingTime())));
        beats += servers.newBeats();
    }
    return beats + servers.newBeats();
}

// Waits until the game page has reported itself (up to 60 s).
bool WaitForGame(Servers& servers, const Running& running) {
    // Any new beat counts. Beats read here are consumed and not returned.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && running.running()) {
        if (!servers.newBeats().isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Minimises every visible window of the process `pid` through the window manager.
bool MinimiseWindowsOf(qint64 pid) {
    // Asks xdotool for the ids of the visible windows of `pid`, one per line, then minimises each.
    // The result is true if at least one minimise exited with 0.
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(10000);
    const QList<QByteArray> windows = search.readAllStandardOutput().split('\n');
    bool any = false;
    for (const QByteArray& window : windows) {
        if (window.trimmed().isEmpty())
            continue;
        // `any` stays on the right of || so that a success does not skip minimising the remaining
        // windows.
        any = QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"),
                                                            QString::fromLatin1(window)}) == 0 ||
              any;
    }
    return any;
}

// Takes the list by value, so sorting leaves the caller's list as it was. For 1, 3, 2, 4 it sorts
// to 1 2 3 4 and gives (2+3)/2 = 2.5.
double Median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// For 3.1, 2.9, 3.4 with one decimal this gives "3.1 [2.9-3.4]".
QString Spread(QList<double> values, int decimals) {
    if (values.isEmpty())
        return QStringLiteral("-");
    const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
    return QStringLiteral("%1 [%2-%3]")
        .arg(Median(values), 0, 'f', decimals)
        .arg(*low, 0, 'f', decimals)
        .arg(*high, 0, 'f', decimals);
}

// Per second over the beats' span, of the counter `of`.
double Rate(const QList<Beat>& beats, qint64 Beat::*of) {
    // Fewer than two beats, or a zero time span, give 0 instead of a division by zero. Ticks from
    // 100 to 700 over arrivals 0 to 60000 ms give 1000*600/60000 = 10 per second.
    if (beats.size() < 2 || beats.last().arrivedMs == beats.first().arrivedMs)
        return 0;
    return 1000.0 * double(beats.last().*of - beats.first().*of) /
           double(beats.last().arrivedMs - beats.first().arrivedMs);
}

struct InGame {
    double cpuSeconds = 0;
    double pssMiB = 0;
    double processes = 0;
    double framesPerSecond = 0;
};

// After settleMs, CPU is the difference between two samples taken around windowMs. PSS and process
// count come from the second sample alone, and frames/s from the beats inside the window. The
// result is empty if the game never reports.
std::optional<InGame> MeasureInGame(Program& program, Servers& servers, qint64 settleMs,
                                    qint64 windowMs) {
    Running running(program, servers);
    if (!WaitForGame(servers, running))
        return std::nullopt;
    BeatsFor(servers, running, settleMs);
    const ProcessTree::Usage before = running.sample();
    const QList<Beat> beats = BeatsFor(servers, running, windowMs);
    const ProcessTree::Usage after = running.sample();
    // A program that ended during the window gives no result, since its late samples would cover a
    // dead tree.
    if (!running.running())
        return std::nullopt;
    return InGame{double(after.cpuMs - before.cpuMs) / 1000.0, double(after.proportionalKiB) / 1024,
                  double(after.processes), Rate(beats, &Beat::frames)};
}

struct Minimised {
    double worstTicksPerSecond = 0; // over 10-second stretches
    double meanTicksPerSecond = 0;
    qint64 longestGapMs = 0; // between two heartbeats' arrivals
    double cpuSeconds = 0;
};

// Like MeasureInGame, but the windows are minimised after settling and one further second passes
// before measuring. Besides the summary, it prints the rate of each 10-second stretch as it goes.
std::optional<Minimised> MeasureMinimised(Program& program, Servers& servers, qint64 settleMs,
                                          qint64 minimisedMs, QTextStream& out) {
    Running running(program, servers);
    if (!WaitForGame(servers, running))
        return std::nullopt;
    BeatsFor(servers, running, settleMs);
    if (!MinimiseWindowsOf(running.pid()))
        return std::nullopt;
    // The first second after minimising is the engine's to act on it.
    BeatsFor(servers, running, 1000);
    const ProcessTree::Usage before = running.sample();
    const QList<Beat> beats = BeatsFor(servers, running, minimisedMs);
    const ProcessTree::Usage after = running.sample();
    // A rate needs two beats. Unlike the first phase, this does not check that the program is
    // still running.
    if (beats.size() < 2)
        return std::nullopt;
    Minimised result;
    result.cpuSeconds = double(after.cpuMs - before.cpuMs) / 1000.0;
    result.meanTicksPerSecond = Rate(beats, &Beat::ticks);
    // If no stretch reaches 10 s, the worst rate stays equal to the mean.
    result.worstTicksPerSecond = result.meanTicksPerSecond;
    qsizetype from = 0;
    for (qsizetype i = 1; i < beats.size(); ++i) {
        result.longestGapMs =
            std::max(result.longestGapMs, beats[i].arrivedMs - beats[i - 1].arrivedMs);
        // A stretch runs from beat `from` to the first beat at least 10 s after it, and the next
        // stretch starts at that same beat. Arrivals at 0, 4000, 8000 and 10500 ms close a stretch
        // at 10500.
        if (beats[i].arrivedMs - beats[from].arrivedMs >= 10000) {
            const double rate = Rate(beats.mid(from, i - from + 1), &Beat::ticks);
            result.worstTicksPerSecond = std::min(result.worstTicksPerSecond, rate);
            out << "    " << program.name << ", "
                << (beats[i].arrivedMs - beats.first().arrivedMs) / 1000
                << " s minimised: " << QString::number(rate, 'f', 1) << " ticks/s" << Qt::endl;
            from = i;
        }
    }
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // The folder above this program's folder; the compared programs default to paths inside it.
    const QString build =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The launcher in the game against a bare web view and chromium --app on the same animated "
        "simulator page: CPU of the whole process tree, PSS and process count; then the game "
        "window minimised. Needs a display (scripts/with-display)."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("measured runs of each"),
                                  QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption pages(QStringLiteral("pages"),
                                   QStringLiteral("simulator game pages, comma-separated"),
                                   QStringLiteral("names"), QStringLiteral("game,canvas"));
    const QCommandLineOption settle(QStringLiteral("settle-s"),
                                    QStringLiteral("seconds in the game before measuring"),
                                    QStringLiteral("s"), QStringLiteral("20"));
    const QCommandLineOption window(QStringLiteral("window-s"),
                                    QStringLiteral("seconds of CPU measured in the game"),
                                    QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption minimised(
        QStringLiteral("minimised-s"),
        QStringLiteral("seconds minimised in the second phase (past the engine's five-minute step "
                       "by default); 0 leaves the second phase out"),
        QStringLiteral("s"), QStringLiteral("360"));
    const QCommandLineOption opengl(
        QStringLiteral("with-opengl"),
        QStringLiteral("also the launcher with the OpenGL scene graph forced (QSG_RHI_BACKEND)"));
    const ProgramOptions compared = MakeProgramOptions(build);
    parser.addOptions({runs, pages, settle, window, minimised, opengl, compared.launcher,
                       compared.minimal, compared.chromium, compared.simulator});
    parser.process(app);
    // Runs and the window are at least 1, and settling and minimised time at least 0. A value that
    // is not a number reads as 0, so --window-s abc gives 1 s.
    const int runCount = std::max(1, parser.value(runs).toInt());
    const qint64 settleMs = std::max(0, parser.value(settle).toInt()) * 1000LL;
    const qint64 windowMs = std::max(1, parser.value(window).toInt()) * 1000LL;
    const qint64 minimisedMs = std::max(0, parser.value(minimised).toInt()) * 1000LL;
    // process() has already run, so --help still works without a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        err << "no display" << Qt::endl;
        return 1;
    }

    Program launcherProgram;
    launcherProgram.name = QStringLiteral("launcher");
    launcherProgram.path = parser.value(compared.launcher);
    launcherProgram.entersThroughLogin = true;
    Program openglLauncher;
    openglLauncher.name = QStringLiteral("launcher, OpenGL");
    openglLauncher.path = parser.value(compared.launcher);
    openglLauncher.entersThroughLogin = true;
    openglLauncher.environment << QStringLiteral("QSG_RHI_BACKEND=opengl");
    Program bare;
    bare.name = QStringLiteral("bare web view");
    bare.path = parser.value(compared.minimal);
    bare.arguments << QStringLiteral("--maximised");
    Program browser;
    browser.name = QStringLiteral("chromium --app");
    browser.path = parser.value(compared.chromium);
    browser.freshProfile = true;
    browser.urlPrefix = QStringLiteral("--app=");
    // The machine's network is closed: nothing but the page is fetched.
    browser.arguments << QStringLiteral("--no-first-run") << QStringLiteral("--start-maximized")
                      << QStringLiteral("--disable-background-networking")
                      << QStringLiteral("--disable-component-update")
                      << QStringLiteral("--disable-sync")
                      << QStringLiteral("--password-store=basic");
    // Chromium does not start as root unless its sandbox is turned off.
    if (geteuid() == 0)
        browser.arguments << QStringLiteral("--no-sandbox");
    // Chromium counts as installed only when its path is an executable file.
    const bool withChromium = QFileInfo(browser.path).isExecutable();
    if (!withChromium)
        err << "chromium left out: " << browser.path << " is not installed" << Qt::endl;

    // This order is the order of runs within each round and of the table's columns.
    QList<Program*> programs{&launcherProgram};
    if (parser.isSet(opengl))
        programs << &openglLauncher;
    programs << &bare;
    if (withChromium)
        programs << &browser;

    // Each page gets its own simulator and log. A program that never reaches the game ends the
    // whole benchmark with 1.
    for (const QString& page : parser.value(pages).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Servers servers;
        if (!servers.start(parser.value(compared.simulator), page)) {
            err << "the simulator did not start" << Qt::endl;
            return 1;
        }
        const qsizetype count = programs.size();
        // One list per program, indexed like `programs`.
        QList<QList<double>> cpu(count), pss(count), processes(count), frames(count);
        // Each round goes through every program in turn, so runs of different programs are
        // interleaved rather than grouped.
        for (int round = 1; round <= runCount; ++round) {
            for (qsizetype which = 0; which < count; ++which) {
                Program& program = *programs[which];
                const std::optional<InGame> run =
                    MeasureInGame(program, servers, settleMs, windowMs);
                if (!run) {
                    err << program.name << ": no game page on " << page << Qt::endl;
                    return 1;
                }
                out << "run " << round << "  " << page << "  " << program.name << ": "
                    << QString::number(run->cpuSeconds, 'f', 1) << " CPU-s, "
                    << QString::number(run->pssMiB, 'f', 0) << " MiB PSS, " << run->processes
                    << " processes, " << QString::number(run->framesPerSecond, 'f', 1)
                    << " frames/s" << Qt::endl;
                cpu[which] << run->cpuSeconds;
                pss[which] << run->pssMiB;
                processes[which] << run->processes;
                frames[which] << run->framesPerSecond;
            }
        }
        out << Qt::endl
            << "page " << page << ": median [min-max] of " << runCount << " runs, "
            << windowMs / 1000 << " s after " << settleMs / 1000 << " s in the game" << Qt::endl;
        // The label column is 22 characters wide and each program's column is 24, matching row()
        // below.
        out << QString().leftJustified(22);
        for (const Program* program : programs)
            out << program->name.rightJustified(24);
        out << Qt::endl;
        const auto row = [&](const QString& label, const QList<QList<double>>& values,
                             int decimals) {
            out << label.leftJustified(22);
            for (const QList<double>& of : values)
                out << Spread(of, decimals).rightJustified(24);
            out << Qt::endl;
        };
        row(QStringLiteral("CPU-seconds"), cpu, 1);
        row(QStringLiteral("PSS at the end (MiB)"), pss, 0);
        row(QStringLiteral("processes"), processes, 0);
        row(QStringLiteral("animation frames/s"), frames, 1);
        out << Qt::endl;
    }

    // --minimised-s 0 skips the second phase.
    if (minimisedMs == 0)
        return 0;
    // The second phase always uses the game page with a fresh simulator, and only the launcher and
    // chromium take part.
    Servers servers;
    if (!servers.start(parser.value(compared.simulator), QStringLiteral("game"))) {
        err << "the simulator did not start" << Qt::endl;
        return 1;
    }
    QList<Program*> hidden{&launcherProgram};
    if (withChromium)
        hidden << &browser;
    out << "minimised for " << minimisedMs / 1000 << " s after " << settleMs / 1000
        << " s in the game:" << Qt::endl;
    for (Program* program : hidden) {
        const std::optional<Minimised> run =
            MeasureMinimised(*program, servers, settleMs, minimisedMs, out);
        // Unlike the first phase, a failure here skips only this program.
        if (!run) {
            err << program->name << ": no heartbeats while minimised" << Qt::endl;
            continue;
        }
        out << program->name << ": 100 ms timer "
            << QString::number(run->meanTicksPerSecond, 'f', 1)
            << " ticks/s (worst 10 s: " << QString::number(run->worstTicksPerSecond, 'f', 1)
            << "), once-a-second request at most " << run->longestGapMs
            << " ms after the one before, " << QString::number(run->cpuSeconds, 'f', 1) << " CPU-s"
            << Qt::endl;
    }
    return 0;
}
