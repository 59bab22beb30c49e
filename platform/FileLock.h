#pragma once

#include <QString>

namespace platform {

// Takes an exclusive lock on the file `path` (created when missing) and holds it for the rest of
// the process. The system drops it when the process ends, however it ends, so a crashed process
// never keeps it. False when another process holds it or the file cannot be opened.
bool holdLockForLife(const QString& path);

} // namespace platform
