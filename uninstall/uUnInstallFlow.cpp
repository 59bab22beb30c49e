#include "uninstall/uUnInstall.h"

#include "common/Application.h"
#include "common/uPublicUnit.h"
#include "platform/Folders.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QString caption() {
    return QStringLiteral("卸载提示");
}

bool confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, caption(), text, QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void inform(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, caption(), text, QMessageBox::Ok);
    box.exec();
}

// What the launcher writes into the folder it runs from: the installed copy, an update waiting
// to take its place and the version file's copy; under the running program's name too.
QStringList ownFileNames(const QString& exeFileName) {
    QStringList names;
    for (const QString& program : {QStringLiteral("vyrn.exe"), exeFileName})
        names << program << program + QStringLiteral("_update.exe")
              << program + QStringLiteral(".ini");
    names.removeDuplicates();
    return names;
}

// The install folder goes whole only when the program runs from it and no link leads there. A
// folder reached through a link may be the player's (a game moved to another disk): only our own
// files in it go, the link itself, and the folders that this leaves empty. A copy run from
// anywhere else leaves its neighbours alone.
platform::SelfRemovalTargets removalTargets(const QString& exe, const QString& installFolder) {
    platform::SelfRemovalTargets targets;
    targets.exe = exe;
    const QFileInfo install(installFolder);
    const QString real = install.canonicalFilePath();
    if (real.isEmpty() || QFileInfo(QFileInfo(exe).absolutePath()).canonicalFilePath() != real)
        return targets;
    const QString named = QDir::cleanPath(install.absoluteFilePath());
    const QString above = QFileInfo(named).absolutePath();
    if (real == named) {
        targets.folder = real;
        targets.emptyFolders = {above};
        return targets;
    }
    for (const QString& name : ownFileNames(QFileInfo(exe).fileName()))
        targets.files << real + QLatin1Char('/') + name;
    if (install.isSymLink())
        targets.files << named;
    targets.emptyFolders = {named, above};
    return targets;
}

} // namespace

bool IsUninstallMode(const QStringList& arguments) {
    return !arguments.isEmpty() && LowerCase(arguments.first()) == QStringLiteral("/uninst");
}

void RemoveRegistryEntries() {
    const QString title = Application::Title();
    platform::removeAutostartEntry(title);
    QFile::remove(GetStartMenuPath() + title + platform::shortcutFileSuffix());
    // The icon the installation put into the user's icon theme for these entries.
    platform::removeAppIcon(title);
}

TSelfRemoval DeleteSelfByBatch(const QString& exe, const QString& installFolder,
                               const QString& tempFolder) {
    // No temporary folder (its variable names a missing one) must not mean the current folder.
    if (tempFolder.isEmpty())
        return TSelfRemoval::ScriptNotWritten;
    const QString exePath = QFileInfo(exe).absoluteFilePath();
    return platform::startSelfRemoval(removalTargets(exePath, installFolder), tempFolder);
}

TSelfRemoval DeleteSelfByBatch() {
    return DeleteSelfByBatch(platform::executablePath(), InstallFolderPath(),
                             platform::tempFolderPath());
}

bool RunUninstall(std::chrono::milliseconds killBound) {
    const QString title = Application::Title();
    if (!confirm(QStringLiteral("您确定要卸载") + title + QStringLiteral("吗？")))
        return false;

    const QString exe = platform::executablePath();
    if (FindOtherInstance(exe)) {
        if (!confirm(QStringLiteral("检测到您正在运行 ") + title +
                     QStringLiteral("，您确定要强制退出并且卸载吗？")))
            return false;
        if (!EndOtherInstances(exe, killBound)) {
            inform(QMessageBox::Warning, QStringLiteral("无法退出正在运行的 ") + title +
                                             QStringLiteral("，卸载已取消，未删除任何内容。"));
            return false;
        }
    }

    RemoveDesktopLinks();
    RemoveStartMenuLinks();
    RemoveRegistryEntries();
    RemovePrivateData();
    if (DeleteSelfByBatch() == TSelfRemoval::ScriptNotWritten)
        inform(QMessageBox::Critical, QStringLiteral("无法在临时文件夹中写入卸载脚本，") + title +
                                          QStringLiteral(" 的程序文件未被删除。"));
    return true;
}
