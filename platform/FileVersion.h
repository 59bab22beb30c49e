#pragma once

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

} // namespace platform
