#pragma once

#include <QByteArray>
#include <QString>

// The freedesktop desktop entry, the form shortcuts take here: shortcutText writes one, these
// read one back.
namespace platform {

// The program path of the Exec key in the "Desktop Entry" group, unescaped and unquoted by the
// desktop entry rules; empty when the entry has none or it is malformed.
QString desktopEntryProgram(const QByteArray& entryText);

// The program (first argument) of an Exec value as written in the file; empty when malformed.
QString execProgram(const QString& execValue);

} // namespace platform
