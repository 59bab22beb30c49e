/*
 * Finds a process and its descendants through /proc, sums their memory and CPU time, and can later
 * kill or wait for exactly the processes it saw. sample() maps each parent to its children from
 * every /proc/PID/stat and walks that map breadth-first from the root. For each process it reads
 * smaps_rollup and records the pid with its start time in m_members. killRemaining() and
 * waitUntilEnded() work only from that list, so sample() must run first. A matching start time
 * keeps a reused pid from being mistaken for a member.
 */
#include "bench/common/ProcessTree.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>

#include <csignal>

#include <unistd.h>

namespace {

struct Stat {
    char state = '?';
    qint64 parent = -1;
    quint64 cpuTicks = 0; // user and system time
    quint64 startTicks = 0;
};

// Fields 3 (state), 4 (parent), 14 and 15 (user and system time) and 22 (start time) of
// /proc/PID/stat, counted after the command name, which may itself hold spaces and parentheses.
bool ReadStat(qint64 pid, Stat& stat) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    const qsizetype end = text.lastIndexOf(')');
    if (end < 0)
        return false;
    // Skipping ") " leaves the state at index 0, so field N of the file sits at index N-3: user
    // time (14) is 11 and start time (22) is 19.
    const QList<QByteArray> fields = text.mid(end + 2).split(' ');
    // With fewer than 20 fields the start time at index 19 would be missing.
    if (fields.size() < 20)
        return false;
    stat.state = fields[0].isEmpty() ? '?' : fields[0].front();
    stat.parent = fields[1].toLongLong();
    stat.cpuTicks = fields[11].toULongLong() + fields[12].toULongLong();
    stat.startTicks = fields[19].toULongLong();
    return true;
}

qint64 FieldKiB(const QByteArray& text, const QByteArray& name) {
    // Searching for a newline before the name matches only at the start of a line, which is why
    // sample() puts a '\n' in front of the file.
    const qsizetype at = text.indexOf(QByteArray('\n' + name));
    if (at < 0)
        return 0;
    const qsizetype start = at + 1 + name.size();
    const qsizetype end = text.indexOf('\n', start);
    // For "Rss:      1234 kB" the text after the name trims to "1234 kB", and its first word gives
    // 1234.
    return text.mid(start, end - start).trimmed().split(' ').first().toLongLong();
}

} // namespace

qint64 ProcessTree::sampleResidentKiB() {
    return sample().residentKiB;
}

ProcessTree::Usage ProcessTree::sample() {
    QHash<qint64, QList<qint64>> children;
    QHash<qint64, Stat> stats;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        Stat stat;
        if (number && ReadStat(pid, stat)) {
            // Every readable process is indexed under its parent; entries that vanish between the
            // listing and the read are skipped.
            children[stat.parent].append(pid);
            stats.insert(pid, stat);
        }
    }
    Usage usage;
    QList<Member> members;
    // If the root has already gone, the usage is all zeros and m_members keeps its earlier list.
    if (!stats.contains(m_root))
        return usage;
    const qint64 ticksPerSecond = sysconf(_SC_CLK_TCK);
    QList<qint64> pending{m_root};
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeFirst();
        pending += children.value(pid);
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        // A process whose rollup cannot be opened is left out of the sums, but its children were
        // already queued above.
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = QByteArray('\n' + rollup.readAll());
        usage.residentKiB += FieldKiB(text, "Rss:");
        usage.proportionalKiB += FieldKiB(text, "Pss:");
        // Ticks are converted per process: at 100 ticks per second, 250 ticks become 2500 ms.
        usage.cpuMs += qint64(stats.value(pid).cpuTicks) * 1000 / ticksPerSecond;
        ++usage.processes;
        members.append({pid, stats.value(pid).startTicks});
    }
    m_members = members;
    return usage;
}

void ProcessTree::killRemaining() {
    for (const Member& member : std::as_const(m_members)) {
        Stat stat;
        // A pid now taken by another process has a different start time and is left alone.
        if (ReadStat(member.pid, stat) && stat.startTicks == member.startTicks)
            ::kill(static_cast<pid_t>(member.pid), SIGKILL);
    }
}

bool ProcessTree::waitUntilEnded(int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    const auto running = [this] {
        for (const Member& member : m_members) {
            Stat stat;
            // A zombie has given back its memory; only its parent's wait is left.
            if (ReadStat(member.pid, stat) && stat.startTicks == member.startTicks &&
                stat.state != 'Z' && stat.state != 'X')
                return true;
        }
        return false;
    };
    while (running()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}
