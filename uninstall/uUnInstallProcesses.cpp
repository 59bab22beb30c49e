/*
 * Finds and ends other processes of this user that run a program with the same file name.
 * FindOtherInstance compares lower-cased file names against platform::ownProcesses, skipping its
 * own pid. KillOtherInstance kills the first match it finds, and EndOtherInstances repeats that
 * through RepeatUntilNoneLeft until none is found or the bound passes.
 */
#include "uninstall/uUnInstall.h"

#include "common/uPublicUnit.h"
#include "platform/Processes.h"

#include <QFileInfo>
#include <QThread>

bool FindOtherInstance(const QString& exe, TProcessRecord* record) {
    // The record is cleared first, so a false result always leaves it empty.
    if (record)
        *record = {};
    // An empty path matches nothing, rather than every process with an empty file name.
    if (exe.isEmpty())
        return false;
    const qint64 self = platform::currentProcessId();
    const QString name = LowerCase(QFileInfo(exe).fileName());
    for (const platform::ProcessInfo& process : platform::ownProcesses()) {
        if (process.pid == self || LowerCase(process.executableFileName) != name)
            continue;
        if (record)
            *record = {process.pid, process.executableFileName};
        return true;
    }
    return false;
}

void KillOtherInstance(const QString& exe) {
    TProcessRecord record;
    if (FindOtherInstance(exe, &record) && record.ProcessId != 0 &&
        record.ProcessId != platform::currentProcessId())
        platform::killProcess(record.ProcessId);
}

bool RepeatUntilNoneLeft(const std::function<bool()>& anyLeft, const std::function<void()>& endOne,
                         std::chrono::milliseconds bound, std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (anyLeft()) {
        // The deadline is checked before each kill; with a bound of zero and one instance left,
        // the result is false and nothing is killed.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        endOne();
        // With the 20 ms pause and a 10 s bound, there are at most about 500 kill attempts.
        QThread::msleep(static_cast<unsigned long>(pause.count()));
    }
    return true;
}

bool EndOtherInstances(const QString& exe, std::chrono::milliseconds bound) {
    // Killing is asynchronous: a short pause lets the process go before it is looked for again.
    return RepeatUntilNoneLeft([&exe] { return FindOtherInstance(exe); },
                               [&exe] { KillOtherInstance(exe); }, bound,
                               std::chrono::milliseconds(20));
}
