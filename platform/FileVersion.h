#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {

// The fixed file version of an executable: four 16-bit numbers.
struct FileVersion {
    quint16 major = 0;
    quint16 minor = 0;
    quint16 release = 0;
    quint16 build = 0;
};

// The version note of the executable file at `path`; none for a file without one, a truncated
// or foreign file, a folder or a file that cannot be read.
std::optional<FileVersion> readFileVersion(const QString& path);

// File offsets of the four numbers of every version note in the file at `path`, in file order;
// empty where readFileVersion finds none.
QList<qint64> versionNoteOffsets(const QString& path);

} // namespace platform
