#pragma once

#include <QString>

// The folder's path without a trailing delimiter (identifiers as in platform/Folders.h).
QString GetSpecialFolderPath(int id);

// The running executable's file version "major.minor.release.build", or "0.0.0.0".
QString GetFileVersionStr();
