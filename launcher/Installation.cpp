#include "launcher/Installation.h"

#include "common/Application.h"
#include "common/uPublicUnit.h"
#include "platform/Folders.h"
#include "platform/PackageCommand.h"
#include "platform/Shell.h"
#include "platform/WholeFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 CopyChunkSize = 256 * 1024;

bool isSameFile(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// True when `target` already holds `source`'s bytes and permissions.
bool sameContent(const QString& source, const QString& target) {
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadOnly) ||
        in.size() != out.size() || in.permissions() != out.permissions())
        return false;
    while (!in.atEnd()) {
        if (in.read(CopyChunkSize) != out.read(CopyChunkSize))
            return false;
    }
    return true;
}

// Copies through a temporary file beside `target` that is renamed over it once complete and on
// the disk, so `target` is always either the old or the whole new file.
void copyReplacing(const QString& source, const QString& target) {
    QFile in(source);
    platform::WholeFile out(target);
    out.setPermissions(in.permissions());
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(CopyChunkSize);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return;
    }
    out.commit();
}

QStringList launcherIconPictures() {
    const QDir resources(QStringLiteral(":/launcher"));
    QStringList pictures;
    for (const QString& name : resources.entryList({QStringLiteral("icon-*.png")}, QDir::Files))
        pictures.append(resources.filePath(name));
    return pictures;
}

} // namespace

QString GetSpecialFolderPath(int id) {
    return platform::specialFolderPath(id);
}

QString InstallCopy(const QString& exeName) {
    const QString folder = InstallFolderPath();
    QDir().mkpath(folder);
    const QString target = folder + QLatin1String("/vyrn.exe");
    // A running executable can be replaced here, so the running installed copy is left alone
    // rather than relying on the system to refuse.
    // An identical copy is not written again: a write and sync of the whole program on every
    // start from outside the install folder would only slow the start.
    if (!isSameFile(exeName, target) && !sameContent(exeName, target))
        copyReplacing(exeName, target);
    return target;
}

namespace {

// The entry a desktop shortcut and the menu share: the program, its icon, and the uninstall
// among the entry's actions, so a player can remove the program without a terminal. Started
// through the system package's command, the entry starts that command, which brings a newer
// package's launcher to the player's copy first.
platform::ShellLink launcherLink(const QString& AppPath) {
    platform::ShellLink link;
    const QString packageCommand = platform::packageCommand();
    link.target = packageCommand.isEmpty() ? AppPath : packageCommand;
    link.workingDirectory = QFileInfo(AppPath).absolutePath() + QLatin1Char('/');
    link.description = Application::Title();
    link.icon = platform::installAppIcon(Application::Title(), launcherIconPictures());
    link.actions = {{QStringLiteral("uninstall"),
                     QStringLiteral("Uninstall"),
                     {{QStringLiteral("zh"), QStringLiteral("卸载")}},
                     {QStringLiteral("/uninst")}}};
    return link;
}

// A shortcut that cannot be written costs the player nothing but the shortcut: the start goes
// on, and the reason goes to the log.
bool saveLogged(const QString& path, const platform::ShellLink& link) {
    QString error;
    if (platform::saveShortcut(path, link, &error))
        return true;
    qWarning().noquote() << error;
    return false;
}

} // namespace

bool CreateDesktopShortCut(const QString& AppPath) {
    const QString desktop = GetSpecialFolderPath(platform::CSIDL_DESKTOPDIRECTORY);
    QDir().mkpath(desktop);
    QFile::remove(desktop + QLatin1String("/ZorbelArdenfall") + platform::shortcutFileSuffix());
    return saveLogged(desktop + QLatin1Char('/') + Application::Title() +
                          platform::shortcutFileSuffix(),
                      launcherLink(AppPath));
}

bool CreateMenuEntry(const QString& AppPath) {
    platform::ShellLink link = launcherLink(AppPath);
    link.categories = {QStringLiteral("Game")};
    const QString menu = GetStartMenuPath();
    QDir().mkpath(menu);
    return saveLogged(menu + Application::Title() + platform::shortcutFileSuffix(), link);
}

void CreateShortCuts(const QString& AppPath) {
    CreateDesktopShortCut(AppPath);
    CreateMenuEntry(AppPath);
}
