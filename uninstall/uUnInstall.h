#pragma once

#include <QByteArray>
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

enum class TSelfRemoval { Started, ScriptNotWritten, ScriptNotStarted };

// Writes the self-removal script into the temporary folder and starts it. The script deletes
// `exe`, and its folder too when that folder is `installFolder`.
TSelfRemoval DeleteSelfByBatch(const QString& exe, const QString& installFolder,
                               const QString& tempFolder);
TSelfRemoval DeleteSelfByBatch();

// The script text. `folder` may be empty: then only `exe` is deleted; otherwise `folder` goes with
// it, and the folder holding `folder` when nothing else is left in it. Every path is quoted, so
// no character in it changes what the script does; the deletion is retried `retries` times, a
// second apart, while `exe` still exists.
QByteArray UninstallScriptText(const QString& exe, const QString& folder, const QString& script,
                               int retries = 30);
// `text` (as file-system bytes) in single quotes for a POSIX shell.
QByteArray ShellQuoted(const QString& text);

// The program path of the Exec key in the "Desktop Entry" group, unescaped and unquoted by the
// desktop entry rules; empty when the entry has none or it is malformed.
QString DesktopEntryProgram(const QByteArray& entryText);
// The program (first argument) of an Exec value as written in the file; empty when malformed.
QString ExecProgram(const QString& execValue);

// The program file a desktop entry starts: an absolute path, or empty on any failure.
QString GetLinkTarget(const QString& link);
void UnpinFromTaskbar(const QString& link);
// Deletes the desktop entries directly in the desktop folder (Start Menu folder) that start an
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
