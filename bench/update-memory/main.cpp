// Peak resident memory of the launcher's main process while it downloads an update from the
// operator simulator, for a small and a large update file. Needs a display
// (scripts/with-display): the launcher announces the update in a message box, which this
// program confirms through the window system.

#include "bench/common/LauncherEnvironment.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// This path appearing in the simulator's request log marks the moment the launcher asked for the
// update.
const QByteArray UpdateRequest = "/Quell/vyrn/Quell";
const QString ExeName = QStringLiteral("vyrn.exe");

// A numeric field of /proc/PID/<file> ("VmRSS: 123 kB", "wchar: 456"); 0 once the process is
// gone.
qint64 procField(qint64 pid, const char* file, const QByteArray& field) {
    // Reads the whole file and takes the first space-separated token after "field:", so "VmRSS:
    // 51234 kB" gives 51234; a file that cannot be opened, or a missing field, gives 0.
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 statusKiB(qint64 pid, const QByteArray& field) {
    return procField(pid, "status", field);
}

// Whether `pid` holds a file open in `folder` (the update being written).
bool writesInto(qint64 pid, const QString& folder) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // QDir::System lets the fd symlinks be listed; each link's target is compared with folder plus
    // a slash, so a folder that merely shares the prefix does not count.
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd).startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Returns the helper's trimmed standard output; a helper that runs longer than 10 s is killed and
// gives an empty string.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Confirms the launcher's message boxes: visible dialogs of `pid`, pressed with Return.
void confirmDialogs(qint64 pid) {
    // xdotool lists every visible window of the process, one id per line.
    const QStringList windows =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid), QStringLiteral(".*")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& window : windows) {
        const QString type = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                           QStringLiteral("_NET_WM_WINDOW_TYPE")});
        // Only windows typed as dialogs get a key press, so the main window never receives Return.
        if (!type.contains(QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG")))
            continue;
        // --sync waits until the window is active, so the key that follows reaches it.
        run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("Return")});
    }
}

class Simulator {
public:
    ~Simulator() {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool start(const QString& path, const QString& updateFile, const QString& log) {
        m_process.start(path, {QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--current-version"), QStringLiteral("9.0.0.0"),
                               QStringLiteral("--update-file"), updateFile, QStringLiteral("--log"),
                               log});
        if (!m_process.waitForReadyRead(10000))
            return false;
        m_address =
            QString::fromUtf8(m_process.readLine().trimmed()).section(QStringLiteral("http://"), 1);
        return !m_address.isEmpty();
    }
    QString address() const { return m_address; }

private:
    QProcess m_process;
    QString m_address;
};

struct Sample {
    qint64 beforeKiB = 0;    // when the download was asked for
    qint64 peakKiB = 0;      // highest during the download
    qint64 highWaterKiB = 0; // the process's own peak, from its start to the end of the download
    qint64 downloadMs = 0;   // -1 when done before it was seen
};

std::optional<Sample> measure(const QString& launcher, const QString& simulatorPath,
                              const QString& updateFile, QTextStream& err) {
    QTemporaryDir home;
    // The launcher runs from a copy in a fresh home's Program Files/Quell folder, the same folder
    // where the update is watched for.
    const QString folder = home.filePath(QStringLiteral("Program Files/Quell"));
    QDir().mkpath(folder);
    const QString exe = folder + QLatin1Char('/') + ExeName;
    if (!QFile::copy(launcher, exe)) {
        err << "cannot copy " << launcher << Qt::endl;
        return std::nullopt;
    }
    const QString log = home.filePath(QStringLiteral("requests.jsonl"));
    Simulator simulator;
    if (!simulator.start(simulatorPath, updateFile, log)) {
        err << "the simulator did not start" << Qt::endl;
        return std::nullopt;
    }

    QProcess process;
    process.setProcessEnvironment(LauncherEnvironment(home.path(), simulator.address()));
    // A session of its own, so that its web engine processes end with it.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(exe, {});
    if (!process.waitForStarted(10000)) {
        err << "the launcher did not start" << Qt::endl;
        return std::nullopt;
    }
    const qint64 pid = process.processId();
    // Re-reads the whole request log on each call.
    const auto requested = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(UpdateRequest);
    };

    Sample sample;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer confirmClock;
    confirmClock.start();
    bool asked = false;
    bool seen = false;
    bool done = false;
    QElapsedTimer download;
    // Polls about every 2 ms for at most 120 s; a VmRSS of 0 means the launcher has exited.
    while (!done && clock.elapsed() < 120000 && statusKiB(pid, "VmRSS") > 0) {
        const qint64 rss = statusKiB(pid, "VmRSS");
        // Until the request appears, visible dialogs are confirmed at most every 300 ms, because
        // the launcher announces the update in a message box that must be accepted.
        if (!asked) {
            if (requested()) {
                asked = true;
                download.start();
                // The resident size at the pass where the request was seen is both the baseline
                // and the starting peak.
                sample.beforeKiB = rss;
                sample.peakKiB = rss;
            } else if (confirmClock.elapsed() > 300) {
                confirmDialogs(pid);
                confirmClock.restart();
            }
        } else {
            sample.peakKiB = std::max(sample.peakKiB, rss);
            // The update is written to an unnamed file in the launcher's folder until it is
            // whole; a small one may be done before it is ever seen.
            const bool writing = writesInto(pid, folder);
            seen = seen || writing;
            // Done once a write that was seen has finished, or after 2 s with none ever seen,
            // because a small update may be written entirely between two polls.
            if ((seen && !writing) || (!seen && download.elapsed() > 2000)) {
                sample.downloadMs = seen ? download.elapsed() : -1;
                // VmHWM, the kernel's peak for the process since its start, is read 500 ms after
                // the download ends, so it also covers that time.
                QThread::msleep(500);
                sample.highWaterKiB = statusKiB(pid, "VmHWM");
                done = true;
            }
        }
        QThread::msleep(2);
    }
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
    // The kill of the negated pid just above reached the launcher's whole process group, set up by
    // setsid; this waits for the launcher itself to finish.
    process.waitForFinished(10000);
    if (!done) {
        err << (asked ? "the download did not complete" : "no download asked for") << " within "
            << clock.elapsed() << " ms" << Qt::endl;
        return std::nullopt;
    }
    return sample;
}

// Takes the upper middle of an even count without averaging, so {4, 7, 9, 12} gives 9; callers
// pass only non-empty vectors.
qint64 median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString mib(qint64 kib) {
    // Converts KiB to MiB with one decimal: 1536 gives 1.5.
    return QString::number(kib / 1024.0, 'f', 1);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Peak resident memory of the launcher while it downloads updates of 3 MB and 300 MB "
        "from the operator simulator. Needs a display (scripts/with-display)."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("runs of each size"),
                                  QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption launcher(QStringLiteral("launcher"), QStringLiteral("launcher"),
                                      QStringLiteral("path"), build + QStringLiteral("/vyrn.exe"));
    const QCommandLineOption simulatorPath(
        QStringLiteral("simulator"), QStringLiteral("operator simulator"), QStringLiteral("path"),
        build + QStringLiteral("/tools/operator-sim/operator-sim"));
    parser.addOptions({runs, launcher, simulatorPath});
    parser.process(app);
    const int runCount = std::max(1, parser.value(runs).toInt());

    QTextStream out(stdout);
    QTextStream err(stderr);
    QTemporaryDir files;
    out << "update      before MiB   peak MiB   growth MiB   process peak MiB   download ms"
        << Qt::endl;
    std::vector<qint64> peaks;
    // Two update sizes in decimal megabytes: 3 000 000 and 300 000 000 bytes.
    for (const qint64 size : {qint64(3) * 1000 * 1000, qint64(300) * 1000 * 1000}) {
        const QString updateFile = files.filePath(QStringLiteral("update-%1").arg(size));
        {
            QFile file(updateFile);
            // Resizing the new empty file fills it with zero bytes up to size.
            if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
                err << "cannot write " << updateFile << Qt::endl;
                return 1;
            }
        }
        std::vector<qint64> before, peak, growth, highWater, duration;
        // A run that misses the update (a busy machine) is repeated, up to as many more.
        for (int attempt = 0; attempt < 2 * runCount && int(peak.size()) < runCount; ++attempt) {
            const auto sample =
                measure(parser.value(launcher), parser.value(simulatorPath), updateFile, err);
            if (!sample)
                continue;
            before.push_back(sample->beforeKiB);
            peak.push_back(sample->peakKiB);
            growth.push_back(sample->peakKiB - sample->beforeKiB);
            highWater.push_back(sample->highWaterKiB);
            duration.push_back(sample->downloadMs);
        }
        // If every attempt failed there is nothing to report, and the program exits with 1.
        if (peak.empty())
            return 1;
        // Only the process's own peak (VmHWM) is kept for the final comparison of the two sizes.
        peaks.push_back(median(highWater));
        out << QStringLiteral("%1 MB").arg(size / 1000 / 1000).leftJustified(10)
            << mib(median(before)).rightJustified(12) << mib(median(peak)).rightJustified(11)
            << mib(median(growth)).rightJustified(13) << mib(median(highWater)).rightJustified(19)
            << QString::number(median(duration)).rightJustified(14) << Qt::endl;
        // Each update file is deleted once its size has been measured.
        QFile::remove(updateFile);
    }
    // peaks holds exactly two entries here, one per size, since a size without samples has already
    // returned.
    out << "medians of " << runCount << " runs; the process peaks differ by "
        << mib(std::abs(peaks[1] - peaks[0])) << " MiB" << Qt::endl;
    return 0;
}
