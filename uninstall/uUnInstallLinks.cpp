#include "uninstall/uUnInstall.h"

#include "common/Application.h"
#include "common/uPublicUnit.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A desktop entry is a few hundred bytes; anything far larger is not one of ours.
constexpr qint64 maxEntrySize = 1024 * 1024;

QString ownFileName(const QString& exe) {
    return LowerCase(QFileInfo(exe).fileName());
}

bool startsOwnProgram(const QString& link, const QString& own) {
    const QString target = GetLinkTarget(link);
    if (target.isEmpty())
        return false;
    const QFileInfo info(target);
    return info.isFile() && LowerCase(info.fileName()) == own;
}

// Entries directly in `folder` (hidden ones too, never subfolders) that start our program.
void removeLinksIn(const QString& folder, const QString& exe, bool unpin) {
    const QString own = ownFileName(exe);
    const QDir dir(folder);
    const auto entries =
        dir.entryInfoList({QStringLiteral("*.desktop")},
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
    // Only regular files: opening a named pipe would wait for a writer that never comes.
    if (!QFileInfo(link).isFile())
        return {};
    QFile file(link);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxEntrySize)
        return {};
    const QString program = DesktopEntryProgram(file.read(maxEntrySize));
    // A bare name is looked up on the search path at start; it names no file of its own.
    return QDir::isAbsolutePath(program) ? program : QString();
}

// Taskbars here have no unpin call: a pinned launcher refers to a menu entry, and those go with
// RemoveStartMenuLinks.
void UnpinFromTaskbar(const QString& link) {
    Q_UNUSED(link)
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
    const QString sub = startMenu + Application::Title();
    if (QFileInfo(sub).isDir())
        DeleteDirectoryTree(sub);
}

void RemoveStartMenuLinks() {
    RemoveStartMenuLinks(platform::executablePath());
}
