#include "platform/SelfRemoval.h"

#include "platform/Processes.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

const QString ScriptName = QStringLiteral("~wzuninstmyself.sh");

// `text` (as file-system bytes) in single quotes for a POSIX shell. Inside single quotes every
// byte is literal; a quote itself closes, is escaped, reopens.
QByteArray shellQuoted(const QString& text) {
    QByteArray quoted = QFile::encodeName(text);
    quoted.replace('\'', QByteArrayLiteral("'\\''"));
    return '\'' + quoted + '\'';
}

} // namespace

QByteArray selfRemovalScript(const QString& exe, const QString& folder, const QString& script,
                             int retries) {
    const QByteArray quotedExe = shellQuoted(exe);
    QByteArray text = QByteArrayLiteral("#!/bin/sh\n"
                                        "n=0\n"
                                        "while :; do\n"
                                        "  rm -f -- ") +
                      quotedExe + '\n';
    if (!folder.isEmpty())
        text += QByteArrayLiteral("  rm -rf -- ") + shellQuoted(folder) + '\n';
    text += QByteArrayLiteral("  [ -e ") + quotedExe + QByteArrayLiteral(" ] || break\n") +
            QByteArrayLiteral("  n=$((n + 1))\n") + QByteArrayLiteral("  [ \"$n\" -lt ") +
            QByteArray::number(retries) + QByteArrayLiteral(" ] || break\n") +
            QByteArrayLiteral("  sleep 1\n"
                              "done\n");
    // The folder that held the install folder goes too once nothing else is in it; rmdir
    // removes no folder with content and follows no link.
    if (!folder.isEmpty())
        text += QByteArrayLiteral("rmdir -- ") + shellQuoted(QFileInfo(folder).absolutePath()) +
                QByteArrayLiteral(" 2>/dev/null\n");
    text += QByteArrayLiteral("rm -f -- ") + shellQuoted(script) + '\n';
    return text;
}

SelfRemoval startSelfRemoval(const QString& exe, const QString& folder, const QString& tempFolder) {
    const QString script = QDir(tempFolder).absoluteFilePath(ScriptName);
    if (!writeWholeFile(script, selfRemovalScript(exe, folder, script),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner)
             .ok)
        return SelfRemoval::ScriptNotWritten;
    if (!startDetachedAtIdlePriority(QStringLiteral("/bin/sh"), {script}))
        return SelfRemoval::ScriptNotStarted;
    return SelfRemoval::Started;
}

} // namespace platform
