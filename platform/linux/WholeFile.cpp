/*
 * Writes a whole file by putting all bytes into a new file next to the target and renaming it over
 * the target on commit, so readers see either the old content or the complete new one. The caller
 * sets permissions if wanted, opens the device for writing only, writes, then calls commit. Until
 * a commit succeeds, the target is never touched, and the destructor deletes the unfinished file.
 * The first error is kept in m_failure and the error string; every later step that checks it
 * stops. readRegularFile is the matching reader: it reads only a regular file, with an optional
 * size limit.
 */
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {

namespace {

// Only a name clash (EEXIST) leads to another random name; any other open error ends the loop at
// once.
constexpr int NameAttempts = 64;

// Sorts errno into the coarse classes callers act on. For example, EDQUOT (quota used up) counts
// as DiskFull, and any unlisted code counts as Other.
WriteFailure failureOf(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return WriteFailure::DiskFull;
    case EROFS:
        return WriteFailure::ReadOnly;
    case EACCES:
    case EPERM:
        return WriteFailure::NoAccess;
    default:
        return WriteFailure::Other;
    }
}

// Builds the POSIX mode one flag at a time. For example, ReadOwner|WriteOwner gives
// S_IRUSR|S_IWUSR, which is 0600.
mode_t modeOf(QFileDevice::Permissions permissions) {
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH},
    };
    mode_t mode = 0;
    for (const auto& [permission, bit] : bits) {
        if (permissions.testFlag(permission))
            mode |= bit;
    }
    return mode;
}

QString randomSuffix() {
    // sizeof counts the closing zero, hence the -1 below: indices 0 to 61 pick only the 62 letters
    // and digits.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix = QStringLiteral(".");
    for (int i = 0; i < 6; ++i)
        suffix +=
            QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

// The rename is durable only once the folder is; the file is whole either way, so a folder
// that cannot be synced is no failure.
void syncFolderOf(const QString& path) {
    // With O_DIRECTORY the open fails unless the path is a folder, and then nothing is synced.
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// Keeps the descriptor out of the header; -1 means no new file is open.
struct WholeFile::NewFile {
    int fd = -1;
};

WholeFile::WholeFile(const QString& path, QObject* parent)
    : QIODevice(parent)
    , m_path(path)
    , m_newFile(std::make_unique<NewFile>()) {}

// A WholeFile destroyed without a successful commit closes and deletes its new file, and the
// target keeps its old content.
WholeFile::~WholeFile() {
    discard();
}

// Takes effect on creation only if called before open; commit applies it again as the final mode.
void WholeFile::setPermissions(QFileDevice::Permissions permissions) {
    m_permissions = permissions;
}

bool WholeFile::open(OpenMode mode) {
    // Only WriteOnly, with or without Unbuffered, passes; ReadWrite, Append, Truncate or Text are
    // refused, and so is an open on an already open device.
    if (isOpen() || (mode & ~OpenMode(Unbuffered)) != OpenMode(WriteOnly)) {
        setErrorString(QStringLiteral("%1 opens only once, for writing")
                           .arg(QDir::toNativeSeparators(m_path)));
        return false;
    }
    m_failure = WriteFailure::None;
    // Nothing but a file or a link is replaced: found out now, not after all was written.
    struct stat target {};
    // A missing target is no obstacle: lstat fails and a new file is created. lstat does not
    // follow a link, so the rename later replaces the link itself.
    if (::lstat(QFile::encodeName(m_path).constData(), &target) == 0 && !S_ISREG(target.st_mode) &&
        !S_ISLNK(target.st_mode)) {
        fail(S_ISDIR(target.st_mode) ? EISDIR : EEXIST, QStringLiteral("Cannot replace"));
        return false;
    }
    // Created with the usual mode for new files, or no more than the mode asked for (the umask
    // applies), so a secret is never readable by others on its way; never an existing file.
    const mode_t creationMode = m_permissions ? modeOf(*m_permissions) : 0666;
    int error = EEXIST;
    for (int attempt = 0; attempt < NameAttempts && error == EEXIST; ++attempt) {
        const QString candidate = m_path + randomSuffix();
        m_newFile->fd = ::open(QFile::encodeName(candidate).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, creationMode);
        error = m_newFile->fd < 0 ? errno : 0;
        // The name is kept only for a file this call created, so discard never unlinks somebody
        // else's file.
        if (m_newFile->fd >= 0)
            m_temporaryPath = candidate;
    }
    if (m_newFile->fd < 0) {
        fail(error, QStringLiteral("Cannot create a file beside"));
        return false;
    }
    // Unbuffered, so each write reaches writeData at once and a failure shows in that write's
    // result.
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 WholeFile::readData(char*, qint64) {
    return -1;
}

// write may take fewer bytes than asked, so it loops; EINTR is retried. A return of 0 counts as
// ENOSPC so the loop cannot spin. Once a failure is recorded, every later write returns -1.
qint64 WholeFile::writeData(const char* data, qint64 size) {
    if (m_newFile->fd < 0 || m_failure != WriteFailure::None)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t written = ::write(m_newFile->fd, data + done, size_t(size - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            fail(written < 0 ? errno : ENOSPC, QStringLiteral("Cannot write"));
            return -1;
        }
        done += written;
    }
    return done;
}

// The steps run in order: mode, fsync, close, rename, then a sync of the folder. Any failure
// before the rename discards the new file and leaves the target untouched.
bool WholeFile::commit() {
    if (m_newFile->fd < 0) {
        if (m_failure == WriteFailure::None)
            fail(EBADF, QStringLiteral("Nothing open to commit for"));
        return false;
    }
    if (m_failure == WriteFailure::None) {
        struct stat old {};
        const bool replacesFile =
            ::lstat(QFile::encodeName(m_path).constData(), &old) == 0 && S_ISREG(old.st_mode);
        const bool chmodNeeded = m_permissions || replacesFile;
        // Without explicit permissions, a replaced regular file passes on its mode bits (07777
        // keeps setuid, setgid and sticky). A new file keeps its creation mode, since no chmod is
        // done.
        const mode_t mode = m_permissions ? modeOf(*m_permissions) : old.st_mode & 07777;
        if (chmodNeeded && ::fchmod(m_newFile->fd, mode) != 0)
            fail(errno, QStringLiteral("Cannot set the mode of"));
        // Some file systems only find out at this point that there is no room.
        else if (::fsync(m_newFile->fd) != 0)
            fail(errno, QStringLiteral("Cannot write"));
    }
    // The stored fd becomes -1 before the close, so discard cannot close it a second time.
    const int fd = std::exchange(m_newFile->fd, -1);
    if (::close(fd) != 0 && m_failure == WriteFailure::None)
        fail(errno, QStringLiteral("Cannot write"));
    QIODevice::close();
    if (m_failure == WriteFailure::None &&
        std::rename(QFile::encodeName(m_temporaryPath).constData(),
                    QFile::encodeName(m_path).constData()) != 0)
        fail(errno, QStringLiteral("Cannot replace"));
    if (m_failure != WriteFailure::None) {
        discard();
        return false;
    }
    // The new file now carries the target's name; clearing the path stops the destructor's discard
    // from unlinking anything.
    m_temporaryPath.clear();
    syncFolderOf(m_path);
    return true;
}

// The first failure is the one that counts; later ones follow from it.
void WholeFile::fail(int error, const QString& what) {
    if (m_failure != WriteFailure::None)
        return;
    m_failure = failureOf(error);
    setErrorString(what + QLatin1Char(' ') + QDir::toNativeSeparators(m_path) +
                   QLatin1String(": ") + QString::fromLocal8Bit(std::strerror(error)));
}

void WholeFile::discard() {
    if (m_newFile->fd >= 0)
        ::close(std::exchange(m_newFile->fd, -1));
    if (!m_temporaryPath.isEmpty())
        ::unlink(QFile::encodeName(std::exchange(m_temporaryPath, QString())).constData());
}

FileRead readRegularFile(const QString& path, QByteArray* content, qint64 maxBytes) {
    // Cleared first, so every result other than Read leaves content empty. A negative maxBytes
    // means no limit.
    content->clear();
    // Opened without blocking and checked on the open descriptor.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    struct stat status {};
    // The check runs on the open descriptor, so it applies to the very file being read; a FIFO or
    // device gives NotRegular.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return FileRead::NotRegular;
    }
    QFile file;
    // From here on the QFile owns the descriptor and closes it on every return.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileRead::Failed;
    }
    // A file over the limit fails as a whole and is not cut short; read(maxBytes) still caps a
    // file that grows after the size check.
    if (maxBytes >= 0 && file.size() > maxBytes)
        return FileRead::Failed;
    QByteArray read = maxBytes >= 0 ? file.read(maxBytes) : file.readAll();
    if (file.error() != QFileDevice::NoError)
        return FileRead::Failed;
    *content = std::move(read);
    return FileRead::Read;
}

} // namespace platform
