#include "platform/PackageCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace platform {

namespace {

// The package's command names itself here (its real path) before it starts the own copy.
constexpr char CommandVariable[] = "QUELL_PACKAGE_COMMAND";
const QString CommandName = QStringLiteral("quell-launcher");

// Owned by the system and writable by no one else.
bool systemOwned(const QString& path, bool directory) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           (directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) && info.st_uid == 0 &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

QString packageCommand() {
    const QString named = qEnvironmentVariable(CommandVariable);
    return isPackageCommand(named) ? named : QString();
}

bool isPackageCommand(const QString& path) {
    const QFileInfo file(path);
    return QDir::isAbsolutePath(path) && file.canonicalFilePath() == path &&
           file.fileName() == CommandName && file.isExecutable() && systemOwned(path, false) &&
           systemOwned(file.absolutePath(), true);
}

} // namespace platform
