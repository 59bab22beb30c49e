#pragma once

#include <QByteArray>
#include <QString>

// Single values of an INI file, read and written with the Windows profile rules: section and
// key names match regardless of ASCII letter case, the first match wins, values are trimmed
// and lose one enclosing pair of matching quotes, lines starting with ";" are comments. Files
// are UTF-8.
namespace platform {

// The value, or `defaultValue` when the file, section or key is missing.
QString readProfileString(const QString& fileName, const QString& section, const QString& key,
                          const QString& defaultValue = {});

// Sets the value, creating the file, section and key when missing; every other line stays
// byte for byte. The file is replaced atomically under a lock shared with other processes, so
// a reader sees the whole old or the whole new file. False when the file could not be written.
bool writeProfileString(const QString& fileName, const QString& section, const QString& key,
                        const QString& value);

// The rules on file content, without the file.
QString profileValue(const QByteArray& content, const QString& section, const QString& key,
                     const QString& defaultValue = {});
QByteArray withProfileValue(const QByteArray& content, const QString& section, const QString& key,
                            const QString& value);

} // namespace platform
