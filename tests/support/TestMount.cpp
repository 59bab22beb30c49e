/*
 * Mounts a size-limited tmpfs, or a read-only view of a folder, over a test folder through Linux
 * mount calls. Only the factories construct objects, and only after the first mount succeeds, so
 * every object owns one mount. The destructor detaches it lazily, which succeeds even while files
 * under it are still open. freeBytes and fill let a test drive a small disk close to full.
 */
#include "tests/support/TestMount.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString reason(const char* what) {
    return QStringLiteral("cannot %1 (needs root and mount rights): %2")
        .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

TestMount::TestMount(const QString& folder)
    : m_folder(folder) {}

TestMount::~TestMount() {
    ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

std::unique_ptr<TestMount> TestMount::smallDisk(const QString& folder, qint64 bytes, QString* why) {
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    // The size option caps the tmpfs, which is what lets it fill up. nosuid and nodev keep it
    // plain storage.
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        *why = reason("mount a tmpfs");
        return nullptr;
    }
    return std::unique_ptr<TestMount>(new TestMount(folder));
}

std::unique_ptr<TestMount> TestMount::readOnly(const QString& folder, QString* why) {
    const QByteArray path = QFile::encodeName(folder);
    // A bind mount ignores read-only on creation, so it is bound onto itself first and then
    // remounted read-only.
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        *why = reason("bind-mount");
        return nullptr;
    }
    // The object exists before the remount, so if the remount fails its destructor still removes
    // the bind mount.
    std::unique_ptr<TestMount> mounted(new TestMount(folder));
    if (::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
        0) {
        *why = reason("make a bind mount read-only");
        return nullptr;
    }
    return mounted;
}

qint64 TestMount::freeBytes() const {
    struct statvfs status {};
    if (::statvfs(QFile::encodeName(m_folder).constData(), &status) != 0)
        return -1;
    // Counts the blocks available to unprivileged writers times the fragment size; for example, 10
    // blocks of 4096 bytes gives 40960.
    return qint64(status.f_bavail) * qint64(status.f_frsize);
}

bool TestMount::fill(qint64 leaveBytes) {
    const QByteArray filler = QFile::encodeName(m_folder + QStringLiteral("/.filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    // Free space is measured again on every pass, and each write is capped at the remaining gap.
    // With 5000 bytes free and 1000 to leave, one 4000-byte write is made. A failed or zero-byte
    // write, such as a full disk, ends the loop.
    while (freeBytes() > leaveBytes) {
        const qint64 size = qMin<qint64>(block.size(), freeBytes() - leaveBytes);
        if (::write(fd, block.constData(), size_t(size)) <= 0)
            break;
    }
    ::close(fd);
    const qint64 left = freeBytes();
    // A failed statvfs gives -1, which does not count as success.
    return left >= 0 && left <= leaveBytes;
}
