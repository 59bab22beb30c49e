#pragma once

#include <QString>

namespace platform {

// The system package's command, which starts the player's own copy after refreshing it from a
// newer package. Shortcuts that start it let a package upgrade reach the player; shortcuts that
// start the own copy wait for the self-update.

// The package's command this launcher was started through; empty when it was started otherwise,
// or when what names it is no such command.
QString packageCommand();

// True when `path` is a package's command of this program: a real path (no link, no relative
// part) to an executable file named as the command, which only the system may change.
bool isPackageCommand(const QString& path);

} // namespace platform
