#pragma once

#include <QString>
#include <QStringList>

// The release tool (tools/sign) as a release is made with it.
struct SignToolResult {
    int exitCode = -1;
    QString output; // standard output, trimmed
};
SignToolResult RunSignTool(const QStringList& arguments);

// Writes a copy of the built launcher to `path` carrying the file version `version`, signed with
// the secret key in `secretKey`; false when it cannot be made.
bool MakeSignedLauncher(const QString& path, const QString& version, const QString& secretKey);

// The file version written into the executable at `path`; empty when it carries none.
QString FileVersionOf(const QString& path);
