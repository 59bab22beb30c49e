#include "platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

// The kernel marks the link of a program file that was deleted or replaced while it ran.
const QString deletedSuffix = QStringLiteral(" (deleted)");

std::optional<QString> executableOf(const QString& procEntry) {
    const QString target = QFile::symLinkTarget(procEntry + QStringLiteral("/exe"));
    if (target.isEmpty())
        return std::nullopt;
    QString name = QFileInfo(target).fileName();
    if (name.endsWith(deletedSuffix))
        name.chop(deletedSuffix.size());
    return name;
}

bool ownedByUs(const QString& procEntry) {
    struct stat info {};
    return ::stat(QFile::encodeName(procEntry).constData(), &info) == 0 &&
           info.st_uid == ::geteuid();
}

void writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

// True when exactly `size` bytes came before the end of the pipe.
bool readAll(int fd, void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace

QList<ProcessInfo> ownProcesses() {
    QList<ProcessInfo> result;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0)
            continue;
        const QString path = proc.filePath(entry);
        if (!ownedByUs(path))
            continue;
        if (const auto name = executableOf(path))
            result.append({pid, *name});
    }
    return result;
}

qint64 currentProcessId() {
    return ::getpid();
}

bool killProcess(qint64 pid) {
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

namespace {

// Starts `program` in a session of its own, left to init, with only the standard streams (on the
// null device) of ours; at the lowest priority when `idle`.
std::optional<qint64> startDetachedFromUs(const QString& program, const QStringList& arguments,
                                          bool idle) {
    // Everything the child needs is prepared before forking: between fork and exec only
    // async-signal-safe calls are allowed.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The grandchild reports its id, then an errno if exec fails; the pipe closes on exec.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        // A second fork leaves the program to init, so it never waits as our zombie.
        if (::fork() != 0)
            ::_exit(0);
        if (idle)
            ::setpriority(PRIO_PROCESS, 0, 19);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(null, fd);
        if (null > 2)
            ::close(null);
        // Nothing else of ours goes with it: a descriptor left open (a socket of the web engine's
        // helpers) would keep our processes alive as long as it runs. The report pipe stays open
        // up to the exec.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        const pid_t self = ::getpid();
        writeAll(report[1], &self, sizeof self);
        ::execv(argv[0], argv.data());
        const int error = errno;
        writeAll(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    std::optional<qint64> started;
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        pid_t pid = 0;
        int error = 0;
        if (readAll(report[0], &pid, sizeof pid) && !readAll(report[0], &error, sizeof error))
            started = pid;
    }
    ::close(report[0]);
    return started;
}

} // namespace

std::optional<qint64> startDetachedAtIdlePriority(const QString& program,
                                                  const QStringList& arguments) {
    return startDetachedFromUs(program, arguments, true);
}

std::optional<qint64> startDetachedProcess(const QString& program, const QStringList& arguments) {
    return startDetachedFromUs(program, arguments, false);
}

} // namespace platform
