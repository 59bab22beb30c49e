#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

struct ProcessInfo {
    qint64 pid = 0;
    // File name (without folder) of the program the process runs.
    QString executableFileName;
};

// The processes running under this user's id. Processes whose program cannot be read (kernel
// threads, processes that have already ended, other users' processes) are left out.
QList<ProcessInfo> ownProcesses();

qint64 currentProcessId();

// Ends the process at once; it cannot catch or delay this. False when no signal was sent.
bool killProcess(qint64 pid);

// Starts the program file `program` (a path, not looked up on the search path) in a session of
// its own at the lowest scheduling priority, with no terminal, its standard input and output on
// the null device and no other open file of ours. It is not waited for. Its process id, or none
// when it could not be started.
std::optional<qint64> startDetachedAtIdlePriority(const QString& program,
                                                  const QStringList& arguments);
// As startDetachedAtIdlePriority, at our own priority.
std::optional<qint64> startDetachedProcess(const QString& program, const QStringList& arguments);

} // namespace platform
