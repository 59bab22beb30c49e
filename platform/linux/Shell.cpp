#include "platform/Shell.h"

#include "platform/ErrorText.h"
#include "platform/Folders.h"
#include "platform/Processes.h"
#include "platform/WholeFile.h"
#include "platform/linux/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <cstdio>

namespace platform {

namespace {

QString iconThemeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1String("/icons/hicolor/");
}

// A desktop entry is a few hundred bytes; anything far larger is not one of ours.
constexpr qint64 MaxShortcutBytes = 1024 * 1024;

} // namespace

QString shortcutFileSuffix() {
    return QStringLiteral(".desktop");
}

bool saveShortcut(const QString& path, const ShellLink& link, QString* error) {
    const WholeFileResult written = writeWholeFile(path, shortcutText(link), ExecutablePermissions);
    if (!written.ok)
        return failed(error, QStringLiteral("Cannot write the shortcut: ") + written.error);
    return true;
}

QString shortcutTarget(const QString& path) {
    QByteArray text;
    if (readRegularFile(path, &text, MaxShortcutBytes) != FileRead::Read)
        return {};
    const QString program = desktopEntryProgram(text);
    // A bare name is looked up on the search path at start; it names no file of its own.
    return QDir::isAbsolutePath(program) ? program : QString();
}

// Taskbars here have no unpin call: a pinned launcher refers to a menu entry, and those go with
// the menu's shortcuts.
void unpinFromTaskbar(const QString&) {}

void removeAutostartEntry(const QString& name) {
    QFile::remove(specialFolderPath(CSIDL_COMMON_APPDATA) + QLatin1String("/autostart/") + name +
                  shortcutFileSuffix());
}

QString installAppIcon(const QString& name, const QStringList& pictureFiles) {
    const QString themeFolder = iconThemeFolder();
    bool installed = false;
    for (const QString& picture : pictureFiles) {
        const QSize size = QImageReader(picture).size();
        QFile source(picture);
        if (!size.isValid() || size.width() != size.height() || !source.open(QIODevice::ReadOnly))
            continue;
        const QString folder = themeFolder + QStringLiteral("%1x%1/apps").arg(size.width());
        if (QDir().mkpath(folder) &&
            writeWholeFile(folder + QLatin1Char('/') + name + QLatin1String(".png"),
                           source.readAll())
                .ok)
            installed = true;
    }
    return installed ? name : QString();
}

void removeAppIcon(const QString& name) {
    const QString themeFolder = iconThemeFolder();
    const QStringList sizes =
        QDir(themeFolder).entryList({QStringLiteral("*x*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& size : sizes) {
        const QString sizeFolder = themeFolder + size;
        const QString appsFolder = sizeFolder + QLatin1String("/apps");
        if (!QFile::remove(appsFolder + QLatin1Char('/') + name + QLatin1String(".png")))
            continue;
        // The size folders went in with the icon; they go with it when nothing else is in them,
        // never through a link.
        if (!QFileInfo(sizeFolder).isSymLink() && !QFileInfo(appsFolder).isSymLink() &&
            QDir().rmdir(appsFolder))
            QDir().rmdir(sizeFolder);
    }
}

bool startDetached(const QString& program, const QStringList& arguments) {
    return startDetachedProcess(program, arguments).has_value();
}

bool renameReplacing(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace platform
