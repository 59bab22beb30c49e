#pragma once

#include <QByteArray>

namespace platform {

// Makes the process's environment safe for the program; call first thing in main, before the
// application object exists. Without a usable HOME the account's home folder is taken, so
// nothing lands in the root folder; file names are encoded as UTF-8 whatever the locale says,
// so the web engine's storage stays in its folder under a home with non-ASCII letters; and the
// graphics library's shader disk cache is switched off on a disk without room for it, where it
// would kill the process when its mapped file cannot be backed.
void prepareProcessEnvironment();

// Free space below which the shader cache is kept off a file system: its index alone is mapped
// at more than a megabyte.
inline constexpr qint64 ShaderCacheMinFreeBytes = 32 * 1024 * 1024;

} // namespace platform
