/*
 * Reads Linux /proc to find and follow processes. ProcStatFields splits a stat line after the
 * command name. ProcessTreeBelow uses it to map each process to its parent and walk down from one
 * pid. StillRunning uses it to tell a live process from a zombie or a reused id by comparing start
 * times. ProcessesRunning and KillProcessesRunning go through the platform's process list instead.
 */
#include "tests/support/OwnProcesses.h"

#include "platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace {

// These indices count from just after the command name: stat field 3 (state) is index 0, field 4
// (parent) is index 1 and field 22 (start time) is index 19.
constexpr int StateField = 0;
constexpr int ParentField = 1;
constexpr int StartTimeField = 19;

} // namespace

QList<QByteArray> ProcStatFields(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    // The command name sits in parentheses and may itself hold spaces or ')', so the last ')' is
    // searched for, and +2 skips it and the space after it. For example, "42 (a b) S 1 ..." gives
    // ["S", "1", ...].
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

QList<qint64> ProcessesRunning(const QString& fileName) {
    QList<qint64> pids;
    for (const platform::ProcessInfo& process : platform::ownProcesses()) {
        if (process.executableFileName == fileName)
            pids.append(process.pid);
    }
    return pids;
}

void KillProcessesRunning(const QStringList& fileNames) {
    for (const QString& name : fileNames) {
        for (qint64 pid : ProcessesRunning(name))
            platform::killProcess(pid);
    }
}

QList<StartedProcess> ProcessTreeBelow(qint64 pid) {
    QMultiHash<qint64, StartedProcess> children;
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 child = entry.toLongLong(&numeric);
        const QList<QByteArray> fields = numeric ? ProcStatFields(child) : QList<QByteArray>();
        // A process that ended between the listing and the read gives no fields and is skipped;
        // the size check also guarantees that index 19 exists.
        if (fields.size() > StartTimeField)
            children.insert(fields.at(ParentField).toLongLong(),
                            {child, fields.at(StartTimeField)});
    }
    QList<StartedProcess> tree;
    QList<qint64> parents{pid};
    // Breadth first: each parent taken from the front adds its children to the back, so the tree
    // lists children before grandchildren.
    while (!parents.isEmpty()) {
        for (const StartedProcess& child : children.values(parents.takeFirst())) {
            tree.append(child);
            parents.append(child.pid);
        }
    }
    return tree;
}

QList<qint64> StillRunning(const QList<StartedProcess>& processes) {
    QList<qint64> running;
    for (const StartedProcess& process : processes) {
        const QList<QByteArray> fields = ProcStatFields(process.pid);
        // The same pid with another start time is a later process that reused the id.
        if (fields.size() > StartTimeField && fields.at(StateField) != "Z" &&
            fields.at(StartTimeField) == process.startTime)
            running.append(process.pid);
    }
    return running;
}
