#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes `content` to `path`, creating its folders; a failure fails the running test and
// returns false.
bool writeFile(const QString& path, const QByteArray& content = "x");
// The file's bytes, or empty when it cannot be read.
QByteArray readFile(const QString& path);
// Every entry below `root`, links not followed, as sorted relative paths; folders end in "/".
QStringList fileTree(const QString& root);
