#pragma once

#include "platform/Shell.h"

#include <QByteArray>
#include <QString>

// The freedesktop desktop entry, the form shortcuts take here: shortcutText writes one, the
// others read one back.
namespace platform {

// The shortcut file's content: a desktop entry starting `target` without arguments, and each
// action with its arguments. Every value is escaped, so no character of a path or text adds a
// key, a group or an argument.
QByteArray shortcutText(const ShellLink& link);

// The program path of the Exec key in the "Desktop Entry" group, unescaped and unquoted by the
// desktop entry rules; empty when the entry has none or it is malformed.
QString desktopEntryProgram(const QByteArray& entryText);

// The program (first argument) of an Exec value as written in the file; empty when malformed.
QString execProgram(const QString& execValue);

} // namespace platform
