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

void DeleteDirectoryTree(const QString& folder) {
    // With a trailing delimiter a link would name the folder it points to, so it goes.
    QString path = QDir::fromNativeSeparators(folder);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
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
