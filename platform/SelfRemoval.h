#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

enum class SelfRemoval { Started, ScriptNotWritten, ScriptNotStarted };

// The text of the script that removes the program once it has ended. `folder` may be empty: then
// only `exe` is deleted; otherwise `folder` goes with it, and the folder holding `folder` when
// nothing else is left in it. Every path is quoted, so no character in it changes what the script
// does; the deletion is retried `retries` times, a second apart, while `exe` still exists. Last,
// the script deletes itself, `script`.
QByteArray selfRemovalScript(const QString& exe, const QString& folder, const QString& script,
                             int retries = 30);

// Writes the script for `exe` and `folder` into `tempFolder`, replacing one an earlier run left
// there (never writing through a link of its name), and starts it on its own at the lowest
// priority, with no window and its output discarded; it is not waited for.
SelfRemoval startSelfRemoval(const QString& exe, const QString& folder, const QString& tempFolder);

} // namespace platform
