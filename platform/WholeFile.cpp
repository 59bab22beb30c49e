/*
 * Writes a byte array whole through a WholeFile, reporting success, or the failure kind and the
 * system's message.
 */
#include "platform/WholeFile.h"

namespace platform {

WholeFileResult writeWholeFile(const QString& path, const QByteArray& bytes,
                               std::optional<QFileDevice::Permissions> permissions) {
    WholeFile file(path);
    if (permissions)
        file.setPermissions(*permissions);
    // A failed open or short write skips commit, so the new file is discarded and the path stays
    // untouched.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return {true, WriteFailure::None, {}};
    return {false, file.failure(), file.errorString()};
}

} // namespace platform
