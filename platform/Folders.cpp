/*
 * Gives the temporary folder's path, cleaned by QDir, and the running executable's path, both from
 * Qt.
 */
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

QString tempFolderPath() {
    return QDir::cleanPath(QDir::tempPath());
}

QString executablePath() {
    return QCoreApplication::applicationFilePath();
}

} // namespace platform
