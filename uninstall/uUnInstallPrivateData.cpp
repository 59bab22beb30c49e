/*
 * Deletes the program's web profile folders and instance lock files, then the background picture,
 * acting only on real folders and files: isRealFolderChain rejects any path that passes through a
 * link, and isOwnEntry skips links. After each pass, removeEmptyFolders climbs back up the
 * relative path, deleting folders left empty and stopping short of base.
 */
#include "uninstall/uUnInstall.h"

#include "platform/Folders.h"
#include "web/InstanceSlot.h"
#include "web/WebProfileCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString pathOf(const web::OwnFolder& folder) {
    return folder.base + QLatin1Char('/') + folder.relative;
}

// True when each folder of `relative`, from `base` down, is a real folder: nothing is ever
// reached through a link, wherever it points.
bool isRealFolderChain(const web::OwnFolder& folder) {
    // A relative part starting with ".." means the own folder lies outside base, which is how
    // relativeFilePath reports it, and that folder is then skipped entirely.
    if (folder.base.isEmpty() || folder.relative.isEmpty() ||
        folder.relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(folder.relative))
        return false;
    QString path = folder.base;
    for (const QString& part : folder.relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isDir())
            return false;
    }
    return true;
}

// The folders of `relative`, deepest first, while they are left empty; `base` stays.
void removeEmptyFolders(const web::OwnFolder& folder) {
    if (!isRealFolderChain(folder))
        return;
    QStringList parts = folder.relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // rmdir fails on a folder with content, which ends the climb; for a/b/c it tries a/b/c, then
    // a/b, then a, and never base.
    while (!parts.isEmpty() && QDir(folder.base).rmdir(parts.join(QLatin1Char('/'))))
        parts.removeLast();
}

bool isOwnEntry(const QFileInfo& entry) {
    return !entry.isSymLink() && entry.exists();
}

void removeWebProfiles(const web::OwnFolder& root) {
    if (!isRealFolderChain(root))
        return;
    const QDir dir(pathOf(root));
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Only folders named like a slot profile (quell, quell-2, ...) or a set-aside profile are
        // deleted; anything else in the root stays.
        if (isOwnEntry(entry) && entry.isDir() &&
            (web::isWebProfileName(entry.fileName()) ||
             web::isSetAsideProfileName(entry.fileName())))
            DeleteDirectoryTree(entry.filePath());
    }
    removeEmptyFolders(root);
}

void removeSlotLocks(const web::OwnFolder& folder) {
    if (!isRealFolderChain(folder))
        return;
    const QDir dir(pathOf(folder));
    for (const QFileInfo& entry :
         dir.entryInfoList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        // A lock is named after its profile, so the complete base name of quell-2.lock is quell-2.
        if (isOwnEntry(entry) && entry.isFile() && web::isWebProfileName(entry.completeBaseName()))
            QFile::remove(entry.filePath());
    }
    removeEmptyFolders(folder);
}

} // namespace

void RemovePrivateData() {
    for (const web::OwnFolder& root : web::webProfileRoots())
        removeWebProfiles(root);
    removeSlotLocks(web::slotLockFolder());

    const QString temp = platform::tempFolderPath();
    // With an empty temporary path the name would become /~vyrn.png at the file system root, hence
    // the isEmpty check.
    const QFileInfo picture(temp + QStringLiteral("/~vyrn.png"));
    if (!temp.isEmpty() && isOwnEntry(picture) && picture.isFile())
        QFile::remove(picture.filePath());
}
