#include "tests/support/OwnProcesses.h"

#include "platform/Processes.h"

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
