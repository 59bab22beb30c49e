#include "uninstall/uUnInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QDir::Filters everyEntry =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

} // namespace

bool IsEmptyDirectory(const QString& path) {
    return QDir(path).isEmpty(everyEntry);
}

void DeleteDirectoryTree(const QString& path) {
    if (path.isEmpty())
        return;
    // A link is deleted as a link, so nothing outside the tree is ever reached through it.
    if (QFileInfo(path).isSymLink()) {
        QFile::remove(path);
        return;
    }
    const QDir dir(path);
    for (const QFileInfo& entry : dir.entryInfoList(everyEntry)) {
        if (entry.isDir() && !entry.isSymLink())
            DeleteDirectoryTree(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
    if (IsEmptyDirectory(path))
        QDir().rmdir(path);
}
