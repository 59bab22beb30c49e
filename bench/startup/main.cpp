// Start-up benchmark: time from process start until the login page has loaded and is shown,
// and the peak memory of the whole process tree meanwhile, for the launcher and for a bare web
// view loading the same simulator page. Runs alternate between the two; medians are reported.
#include "bench/startup/BeaconFront.h"
#include "bench/startup/ProcessTree.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

struct Program {
    QString name;
    QString path;
    QStringList arguments;
    QTemporaryDir home; // kept across runs: every run after the first is a returning user's
};

struct Run {
    qint64 requestedMs = 0; // the login page asked for
    qint64 shownMs = 0;
    qint64 peakRssKiB = 0;
};

QProcessEnvironment Environment(const Program& program, const QString& hostPort) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = program.home.path();
    QDir().mkpath(home + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_DESKTOP_DIR"), home + QStringLiteral("/Desktop"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    for (const char* host : {"GameSiteHost", "PaySiteHost", "ForumHost", "ServiceSiteHost",
                             "DownloadHost", "PopupServiceHost"})
        environment.insert(QString::fromLatin1(host), hostPort);
    return environment;
}

// One start of `program`, sampled every `sampleMs` until `settleMs` after the page showed.
std::optional<Run> Measure(Program& program, BeaconFront& front, int sampleMs, int settleMs,
                           int timeoutMs) {
    QProcess process;
    process.setProgram(program.path);
    process.setArguments(program.arguments);
    process.setProcessEnvironment(
        Environment(program, QStringLiteral("127.0.0.1:%1").arg(front.port())));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    Run run;
    std::optional<qint64> requestedAt;
    std::optional<qint64> shownAt;
    QElapsedTimer clock;
    const QMetaObject::Connection requested =
        QObject::connect(&front, &BeaconFront::loginPageRequested, &front, [&] {
            if (!requestedAt)
                requestedAt = clock.elapsed();
        });
    const QMetaObject::Connection shown =
        QObject::connect(&front, &BeaconFront::shown, &front, [&] {
            if (!shownAt)
                shownAt = clock.elapsed();
        });
    clock.start();
    process.start();
    if (!process.waitForStarted(10000)) {
        QObject::disconnect(requested);
        QObject::disconnect(shown);
        return std::nullopt;
    }
    ProcessTree tree(process.processId());
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && process.state() == QProcess::Running &&
           !(shownAt && clock.elapsed() >= *shownAt + settleMs)) {
        run.peakRssKiB = std::max(run.peakRssKiB, tree.sampleResidentKiB());
        QDeadlineTimer next(sampleMs);
        while (!next.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents,
                                            static_cast<int>(next.remainingTime()));
    }
    QObject::disconnect(requested);
    QObject::disconnect(shown);
    tree.sampleResidentKiB();
    tree.killRemaining();
    process.waitForFinished(5000);
    if (!shownAt)
        return std::nullopt;
    run.requestedMs = requestedAt.value_or(-1);
    run.shownMs = *shownAt;
    return run;
}

qint64 Median(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool StartSimulator(QProcess& simulator, const QString& path, const QStringList& arguments,
                    quint16& port) {
    simulator.setProgram(path);
    simulator.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    simulator.start();
    const QByteArray marker = "listening on http://127.0.0.1:";
    QDeadlineTimer deadline(10000);
    while (!simulator.canReadLine()) {
        if (deadline.hasExpired() ||
            !simulator.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    const QByteArray line = simulator.readLine().trimmed();
    bool ok = false;
    port = line.startsWith(marker) ? line.mid(marker.size()).toUShort(&ok) : 0;
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QString build =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Start-up time (process start to login page loaded and shown) and peak memory of the "
        "process tree: the launcher against a bare web view on the same simulator page. Needs a "
        "display (scripts/with-display)."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("measured runs of each"),
                                  QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption settle(QStringLiteral("settle-ms"),
                                    QStringLiteral("memory sampling after the page showed"),
                                    QStringLiteral("ms"), QStringLiteral("1500"));
    const QCommandLineOption launcher(QStringLiteral("launcher"), QStringLiteral("launcher"),
                                      QStringLiteral("path"), build + QStringLiteral("/vyrn.exe"));
    const QCommandLineOption minimal(
        QStringLiteral("minimal"), QStringLiteral("bare web view program"), QStringLiteral("path"),
        build + QStringLiteral("/bench/minimal-window"));
    const QCommandLineOption simulatorPath(
        QStringLiteral("simulator"), QStringLiteral("operator simulator"), QStringLiteral("path"),
        build + QStringLiteral("/tools/operator-sim/operator-sim"));
    const QCommandLineOption simulatorArguments(
        QStringLiteral("simulator-args"),
        QStringLiteral("further simulator flags, separated by spaces (e.g. a route delay)"),
        QStringLiteral("flags"));
    const QCommandLineOption persistentFloor(
        QStringLiteral("persistent-floor"),
        QStringLiteral("the bare web view keeps cookies and cache on disk, as the launcher does"));
    parser.addOptions(
        {runs, settle, launcher, minimal, simulatorPath, simulatorArguments, persistentFloor});
    parser.process(app);
    const int runCount = std::max(1, parser.value(runs).toInt());
    const int settleMs = std::max(0, parser.value(settle).toInt());

    QProcess simulator;
    quint16 simulatorPort = 0;
    if (!StartSimulator(
            simulator, parser.value(simulatorPath),
            parser.value(simulatorArguments).split(QLatin1Char(' '), Qt::SkipEmptyParts),
            simulatorPort)) {
        err << "the simulator did not start: " << parser.value(simulatorPath) << Qt::endl;
        return 1;
    }
    BeaconFront front(simulatorPort);
    if (!front.listen()) {
        err << "no loopback port for the front" << Qt::endl;
        return 1;
    }
    const QString loginPage = QStringLiteral("http://127.0.0.1:%1/gameQuell/").arg(front.port());

    Program programs[2];
    programs[0].name = QStringLiteral("launcher");
    programs[0].path = parser.value(launcher);
    programs[1].name = QStringLiteral("bare web view");
    programs[1].path = parser.value(minimal);
    if (parser.isSet(persistentFloor))
        programs[1].arguments << QStringLiteral("--persistent-profile");
    programs[1].arguments << loginPage;

    QList<qint64> requested[2], shown[2], rss[2];
    // Round 0 warms the disk cache and each home; it is not counted.
    for (int round = 0; round <= runCount; ++round) {
        for (int which = 0; which < 2; ++which) {
            const std::optional<Run> run = Measure(programs[which], front, 50, settleMs, 60000);
            if (!run) {
                err << programs[which].name << ": the login page was not shown within 60 s"
                    << Qt::endl;
                return 1;
            }
            out << (round ? QStringLiteral("run %1").arg(round) : QStringLiteral("warm-up")) << "  "
                << programs[which].name << ": page asked for at " << run->requestedMs
                << " ms, shown at " << run->shownMs << " ms, peak resident "
                << run->peakRssKiB / 1024 << " MiB" << Qt::endl;
            if (round) {
                requested[which].append(run->requestedMs);
                shown[which].append(run->shownMs);
                rss[which].append(run->peakRssKiB);
            }
        }
    }
    simulator.kill();
    simulator.waitForFinished(5000);

    out << Qt::endl
        << "median of " << runCount << "     launcher   bare web view   ratio" << Qt::endl;
    const auto row = [&](const QString& label, const QList<qint64>* values, qint64 unit,
                         const QString& suffix) {
        const qint64 mine = Median(values[0]);
        const qint64 floor = Median(values[1]);
        out << label.leftJustified(16) << QString::number(mine / unit).rightJustified(8) << suffix
            << QString::number(floor / unit).rightJustified(12) << suffix << "   "
            << QString::number(double(mine) / double(floor), 'f', 2) << Qt::endl;
    };
    row(QStringLiteral("page asked for"), requested, 1, QStringLiteral(" ms"));
    row(QStringLiteral("shown"), shown, 1, QStringLiteral(" ms"));
    row(QStringLiteral("peak resident"), rss, 1024, QStringLiteral(" MiB"));
    return 0;
}
