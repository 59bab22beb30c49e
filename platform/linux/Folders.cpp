#include "platform/Folders.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {

QString locationOf(int id) {
    switch (id) {
    case CSIDL_STARTMENU:
        return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    case CSIDL_DESKTOPDIRECTORY:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case CSIDL_COMMON_APPDATA:
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case CSIDL_PROGRAM_FILES:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    default:
        return {};
    }
}

} // namespace

QString specialFolderPath(int id) {
    const QString path = locationOf(id);
    // Also folds doubled separators, which an XDG variable ending in "/" leaves inside the path.
    return path.isEmpty() ? tempFolderPath() : QDir::cleanPath(path);
}

} // namespace platform
