#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace platform {

// A further command a shortcut offers (in the desktop's context menu of the shortcut): the same
// program with other arguments.
struct ShellAction {
    QString id;                            // letters, digits and "-" only
    QString name;                          // shown name
    QMap<QString, QString> localizedNames; // locale ("zh", "de_AT") -> shown name
    QStringList arguments;
};

// What a shortcut starts and how the desktop shows it.
struct ShellLink {
    QString target;           // the program, an absolute path
    QString workingDirectory; // with its trailing separator
    QString description;      // shown as the shortcut's name and tooltip
    QString icon;             // what installAppIcon returned; empty for the program's own
    QStringList categories;   // menu categories ("Game"); empty for none
    QList<ShellAction> actions;
};

// How a shortcut file's name ends here (".desktop").
QString shortcutFileSuffix();

// Writes the shortcut to `path`, replacing a file of that name in one step, and marks it
// executable (the desktop trusts only such entries). False, with the reason in `error`, when it
// cannot be written; an existing file then stays as it was.
bool saveShortcut(const QString& path, const ShellLink& link, QString* error = nullptr);

// The program the shortcut file at `path` starts, an absolute path; empty when the file is no
// shortcut, names no program by its path, or cannot be read.
QString shortcutTarget(const QString& path);

// Takes the shortcut's button off the taskbar, where the desktop keeps pinned ones.
void unpinFromTaskbar(const QString& path);

// Removes the entry that starts the program `name` when the user logs in, if there is one.
void removeAutostartEntry(const QString& name);

// Installs PNG pictures (one per size, read from `pictureFiles`, resource paths allowed) as
// the user's icon `name`, replacing earlier ones. The value for ShellLink::icon; empty when no
// picture could be installed.
QString installAppIcon(const QString& name, const QStringList& pictureFiles);

// Removes the user's icon `name` from every size, as installAppIcon left it, and the size folders
// it leaves empty; other icons stay.
void removeAppIcon(const QString& name);

// Starts the program with these arguments in a session of its own, with its standard streams on
// the null device and no other open file of ours, without waiting for it. False when it could not
// be started.
bool startDetached(const QString& program, const QStringList& arguments);

// Renames `from` to `to` in one step, replacing a file named `to`. False when it failed; both
// files are then as they were.
bool renameReplacing(const QString& from, const QString& to);

} // namespace platform
