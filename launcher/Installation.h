#pragma once

#include <QString>

// The installation: the program's copy in the install folder, its desktop shortcut and its menu
// entry. Plain file work: any thread.

// The folder's path without a trailing delimiter (identifiers as in platform/Folders.h).
QString GetSpecialFolderPath(int id);

// Copies `exeName` to "vyrn.exe" in the install folder, creating the folder when missing, and
// returns that path. The copy is renamed into place once whole; when `exeName` is that file it
// is left alone. A failed copy leaves the old file and is not reported.
QString InstallCopy(const QString& exeName);
// Writes the desktop shortcut starting `AppPath`, removing the one of the former name first.
// False, with the reason logged, when it cannot be written.
bool CreateDesktopShortCut(const QString& AppPath);
// Writes the program's menu entry (the shortcut's content, in the Game category) into the
// Start Menu folder. False, with the reason logged, when it cannot be written.
bool CreateMenuEntry(const QString& AppPath);

// Writes the desktop shortcut and the menu entry starting `AppPath`; see
// CreateDesktopShortCut and CreateMenuEntry. Plain file work: any thread.
void CreateShortCuts(const QString& AppPath);
