/*
 * Runs the build's signing tool as a child process and wraps its uses. MakeSignedLauncher copies
 * the launcher, writes the version and then signs, stopping at the first failure. FileVersionOf
 * reads the version back.
 */
#include "tests/support/SignedBuilds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

SignToolResult RunSignTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral(QUELL_BUILD_DIR "/tools/sign/quell-sign"), arguments);
    // A hung tool is killed and waited for, and the default result's exitCode of -1 is failure for
    // every caller.
    if (!tool.waitForFinished(30000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()).trimmed()};
}

bool MakeSignedLauncher(const QString& path, const QString& version, const QString& secretKey) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The copy fails when `path` already exists, since QFile::copy does not overwrite.
    return QFile::copy(QStringLiteral(QUELL_BUILD_DIR "/vyrn.exe"), path) &&
           RunSignTool({QStringLiteral("set-version"), path, version}).exitCode == 0 &&
           RunSignTool({QStringLiteral("sign"), secretKey, path}).exitCode == 0;
}

QString FileVersionOf(const QString& path) {
    const SignToolResult result = RunSignTool({QStringLiteral("version"), path});
    return result.exitCode == 0 ? result.output : QString();
}
