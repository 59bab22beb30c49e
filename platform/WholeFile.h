#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

// Why a whole-file write failed, as far as the player can act on it.
enum class WriteFailure { None, DiskFull, ReadOnly, NoAccess, Other };

// A file written whole or not at all: the bytes go to a new file beside `path`, every write is
// checked, and only once all of them are on the disk does the new file replace `path` (or a
// link of that name, never written through). Until then, and after any failure, `path` stays
// byte for byte as it was; the new file goes when the object does, unless committed.
class WholeFile : public QIODevice {
    Q_OBJECT
public:
    explicit WholeFile(const QString& path, QObject* parent = nullptr);
    ~WholeFile() override;

    // The mode of the file once committed; by default that of the file it replaces, or the
    // usual mode for new files. Set before open, it also bounds the mode of the new file while
    // it is written.
    void setPermissions(QFileDevice::Permissions permissions);

    // Only QIODevice::WriteOnly; creates the new file.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // Puts the new file in place of `path`. False, leaving `path` as it was, when any write
    // failed or the file could not be made durable and moved there.
    bool commit();

    QString path() const { return m_path; }
    // Where the bytes are until committed, for a caller that checks them before they take
    // `path`'s place; empty unless open.
    QString writtenPath() const { return m_temporaryPath; }
    WriteFailure failure() const { return m_failure; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void fail(int error, const QString& what);
    void discard();

    const QString m_path;
    QString m_temporaryPath;
    // The system's handle of the new file, kept by the system's own part.
    struct NewFile;
    std::unique_ptr<NewFile> m_newFile;
    std::optional<QFileDevice::Permissions> m_permissions;
    WriteFailure m_failure = WriteFailure::None;
};

// The usual mode of a program file: everyone reads and runs it, its owner writes it.
constexpr QFileDevice::Permissions ExecutablePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

struct WholeFileResult {
    bool ok = false;
    WriteFailure failure = WriteFailure::None;
    QString error; // the path and the system's reason, when not ok
};

// Replaces `path` with `bytes` through a WholeFile; `permissions` as WholeFile::setPermissions.
WholeFileResult writeWholeFile(const QString& path, const QByteArray& bytes,
                               std::optional<QFileDevice::Permissions> permissions = {});

enum class FileRead { Read, Missing, NotRegular, Failed };

// Reads the file at `path` whole into `content` (empty unless Read). Only a regular file is
// read: a named pipe or a device in its place, also one swapped in meanwhile, never stalls the
// caller. Failed also for a file larger than `maxBytes`, when that is not negative.
FileRead readRegularFile(const QString& path, QByteArray* content, qint64 maxBytes = -1);

} // namespace platform
