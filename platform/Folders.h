#pragma once

#include <QString>

namespace platform {

// Shell folder identifiers, kept with their Windows values so callers read the same on both.
enum SpecialFolderId : int {
    CSIDL_STARTMENU = 0x0B,
    CSIDL_DESKTOPDIRECTORY = 0x10,
    CSIDL_COMMON_APPDATA = 0x23,
    CSIDL_PROGRAM_FILES = 0x26,
};

// The folder's path without a trailing separator. A folder the system cannot name falls back to
// the temporary folder.
QString specialFolderPath(int id);

// The user's temporary folder, without a trailing separator; empty when TMPDIR names a folder
// that does not exist, so that nothing is written relative to the root instead.
QString tempFolderPath();

// The full path of the running executable.
QString executablePath();

} // namespace platform
