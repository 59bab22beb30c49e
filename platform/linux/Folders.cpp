#include "platform/Folders.h"

#include <QCoreApplication>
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

// Also folds doubled separators, which an XDG variable ending in "/" leaves inside the path.
QString cleanFolderPath(const QString& path) {
    return QDir::cleanPath(path);
}

} // namespace

QString specialFolderPath(int id) {
    const QString path = locationOf(id);
    return cleanFolderPath(path.isEmpty() ? tempFolderPath() : path);
}

QString tempFolderPath() {
    return cleanFolderPath(QDir::tempPath());
}

QString executablePath() {
    return QCoreApplication::applicationFilePath();
}

} // namespace platform
