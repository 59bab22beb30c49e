#pragma once

#include "platform/SelfRemoval.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// True when the first command-line argument (after the program) is "/uninst" in any ASCII case.
bool IsUninstallMode(const QStringList& arguments);

// The uninstall mode: asks the user, ends other instances, removes the shortcuts, the entries and
// the Start Menu folder, and hands the removal of the program's files to a script that runs once
// the program has ended. False when the user declined or other instances could not be ended;
// nothing is removed then. `killBound` limits how long other instances are waited for.
bool RunUninstall(std::chrono::milliseconds killBound = std::chrono::seconds(10));

// Removes the autostart entry and the menu registration named after the application title.
void RemoveRegistryEntries();

// Removes the program's private data: the web profiles of every instance with their caches and
// the instances' lock files, and the background picture in the temporary folder; then the
// program's own folders that this left empty. Entries that are links are left alone and never
// followed; history of shown announcements stays.
void RemovePrivateData();

using TSelfRemoval = platform::SelfRemoval;

// Writes the self-removal script into a folder of its own in the temporary folder and starts it.
// The script deletes `exe`; when `exe` runs from `installFolder`, that folder goes too, or where
// a link leads to it, only the launcher's own files there and the link itself.
TSelfRemoval DeleteSelfByBatch(const QString& exe, const QString& installFolder,
                               const QString& tempFolder);
TSelfRemoval DeleteSelfByBatch();

// The program file a shortcut starts: an absolute path, or empty on any failure.
QString GetLinkTarget(const QString& link);
// Takes the shortcut off the taskbar where it is pinned.
void UnpinFromTaskbar(const QString& link);
// Deletes the shortcuts directly in the desktop folder (Start Menu folder) that start an
// existing file named like `exe` in any ASCII case. The Start Menu also loses its folder named
// after the title. Without an argument `exe` is the running executable.
void RemoveDesktopLinks(const QString& exe);
void RemoveDesktopLinks();
void RemoveStartMenuLinks(const QString& exe);
void RemoveStartMenuLinks();

// True when the folder holds no entry, or cannot be listed.
bool IsEmptyDirectory(const QString& path);
// Deletes the folder's content depth first, then the folder. Entries that cannot be deleted stay
// silently, and so do the folders holding them. Symbolic links are deleted, never followed.
void DeleteDirectoryTree(const QString& path);

struct TProcessRecord {
    qint64 ProcessId = 0;
    QString ExeFile;
};

// True when a process of this user other than this one runs a program with the file name of
// `exe` (compared in any ASCII case); `record` then describes it.
bool FindOtherInstance(const QString& exe, TProcessRecord* record = nullptr);
// Ends one such process, if any.
void KillOtherInstance(const QString& exe);
// Ends other instances until none is left; false when some still run after `bound`.
bool EndOtherInstances(const QString& exe, std::chrono::milliseconds bound);
// Calls `endOne` while `anyLeft` holds, pausing `pause` after each call; false when `bound`
// passes first.
bool RepeatUntilNoneLeft(const std::function<bool()>& anyLeft, const std::function<void()>& endOne,
                         std::chrono::milliseconds bound, std::chrono::milliseconds pause);
