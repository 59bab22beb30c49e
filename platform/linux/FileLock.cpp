#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

LockResult holdLockForLife(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // The descriptor stays open on purpose: the lock lives as long as it does. A lock needs no
    // write access, so a file left by an earlier start still serves in a folder now read-only.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return LockResult::Unavailable;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return LockResult::Held;
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? LockResult::HeldByOther : LockResult::Unavailable;
}

} // namespace platform
