#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

enum class SelfRemoval { Started, ScriptNotWritten, ScriptNotStarted };

// What the script removes once the program has ended. Empty members name nothing.
struct SelfRemovalTargets {
    QString exe;              // the program; its deletion is retried while it exists
    QString folder;           // removed with everything in it
    QStringList files;        // each removed on its own afterwards; a link as a link
    QStringList emptyFolders; // removed last, in order, each only when nothing is left in it
};

// The text of the script that removes `targets`. Every path is quoted, so no character in it
// changes what the script does; the program's deletion is retried `retries` times, a second
// apart, while it still exists. Last, the script deletes itself, `script`, and the folder holding
// it once that is empty.
QByteArray selfRemovalScript(const SelfRemovalTargets& targets, const QString& script,
                             int retries = 30);

// Writes the script for `targets` into a new folder of its own in `tempFolder`, so nothing
// another user put there can stand in its way or be run instead, and starts it on its own at the
// lowest priority, with no window and its output discarded; it is not waited for.
SelfRemoval startSelfRemoval(const SelfRemovalTargets& targets, const QString& tempFolder);

} // namespace platform
