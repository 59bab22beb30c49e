/*
 * Removes the shortcuts that start this program: removeLinksIn lists one folder's files with the
 * platform's shortcut suffix, resolves each through GetLinkTarget, and deletes those whose target
 * is an existing file named like the executable in any case, or a package command. The desktop
 * pass also unpins each match from the taskbar; the Start Menu pass then deletes the folder named
 * after the title.
 */
#include "uninstall/uUnInstall.h"

#include "common/Application.h"
#include "common/uPublicUnit.h"
#include "platform/Folders.h"
#include "platform/PackageCommand.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString ownFileName(const QString& exe) {
    return LowerCase(QFileInfo(exe).fileName());
}

bool startsOwnProgram(const QString& link, const QString& own) {
    const QString target = GetLinkTarget(link);
    if (target.isEmpty())
        return false;
    const QFileInfo info(target);
    // isFile means a shortcut whose target no longer exists is kept.
    return info.isFile() &&
           (LowerCase(info.fileName()) == own || platform::isPackageCommand(target));
}

// Entries directly in `folder` (hidden ones too, never subfolders) that start our program.
void removeLinksIn(const QString& folder, const QString& exe, bool unpin) {
    const QString own = ownFileName(exe);
    const QDir dir(folder);
    // CaseSensitive applies to the suffix pattern, so a suffix written in another case is not
    // listed.
    const auto entries =
        dir.entryInfoList({QLatin1Char('*') + platform::shortcutFileSuffix()},
                          QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    for (const QFileInfo& entry : entries) {
        const QString link = entry.filePath();
        if (!startsOwnProgram(link, own))
            continue;
        if (unpin)
            UnpinFromTaskbar(link);
        QFile::remove(link);
    }
}

} // namespace

QString GetLinkTarget(const QString& link) {
    return platform::shortcutTarget(link);
}

void UnpinFromTaskbar(const QString& link) {
    platform::unpinFromTaskbar(link);
}

void RemoveDesktopLinks(const QString& exe) {
    removeLinksIn(GetDesktopPath(), exe, true);
}

void RemoveDesktopLinks() {
    RemoveDesktopLinks(platform::executablePath());
}

void RemoveStartMenuLinks(const QString& exe) {
    const QString startMenu = GetStartMenuPath();
    removeLinksIn(startMenu, exe, false);
    // The Start Menu path is joined to the title without a separator, so it is expected to end in
    // one.
    const QString sub = startMenu + Application::Title();
    // DeleteDirectoryTree deletes links inside the folder without following them.
    if (QFileInfo(sub).isDir())
        DeleteDirectoryTree(sub);
}

void RemoveStartMenuLinks() {
    RemoveStartMenuLinks(platform::executablePath());
}
