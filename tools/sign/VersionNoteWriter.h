#pragma once

#include "platform/FileVersion.h"

#include <QString>

// Overwrites the four numbers of the executable's version note in place. False, with the
// reason in `error`, for a file without exactly one such note or one that cannot be written.
bool writeFileVersion(const QString& path, const platform::FileVersion& version, QString* error);
