#pragma once

#include <QString>

namespace platform {

enum class LockResult {
    Held,        // ours now, for the rest of the process
    HeldByOther, // another process holds it
    Unavailable, // the file cannot be made or opened (a read-only or foreign folder)
};

// Takes an exclusive lock on the file `path` (created when missing) and holds it for the rest of
// the process. The system drops it when the process ends, however it ends, so a crashed process
// never keeps it. An existing file that cannot be written is still locked.
LockResult holdLockForLife(const QString& path);

} // namespace platform
