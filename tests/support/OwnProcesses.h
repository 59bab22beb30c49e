#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The fields of /proc/<pid>/stat after the command name; empty once the process is gone.
QList<QByteArray> ProcStatFields(qint64 pid);
// This user's processes running from a file named `fileName`.
QList<qint64> ProcessesRunning(const QString& fileName);
// Ends every process of this user running from a file of one of `fileNames`.
void KillProcessesRunning(const QStringList& fileNames);

// A process as it started: a later process given the same id after it ended is another one.
struct StartedProcess {
    qint64 pid = 0;
    QByteArray startTime;
    bool operator==(const StartedProcess& other) const {
        return pid == other.pid && startTime == other.startTime;
    }
};
// Every process below `pid` in the process tree (children, their children, ...).
QList<StartedProcess> ProcessTreeBelow(qint64 pid);
// Those of `processes` that still run; a zombie has ended.
QList<qint64> StillRunning(const QList<StartedProcess>& processes);
