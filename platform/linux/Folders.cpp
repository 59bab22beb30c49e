#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {

QString locationOf(int id)
{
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

QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString specialFolderPath(int id)
{
    const QString path = locationOf(id);
    return withoutTrailingSeparator(path.isEmpty() ? tempFolderPath() : path);
}

QString tempFolderPath()
{
    return withoutTrailingSeparator(QDir::tempPath());
}

QString executablePath()
{
    return QCoreApplication::applicationFilePath();
}

} // namespace platform
