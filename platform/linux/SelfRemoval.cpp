#include "platform/SelfRemoval.h"

#include "platform/Processes.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

QByteArray selfRemovalScript(const SelfRemovalTargets& targets, const QString& script,
                             int retries) {
    const QByteArray quotedExe = shellQuoted(targets.exe);
    QByteArray text = QByteArrayLiteral("#!/bin/sh\n"
                                        "n=0\n"
                                        "while :; do\n"
                                        "  rm -f -- ") +
                      quotedExe + '\n';
    if (!targets.folder.isEmpty())
        text += QByteArrayLiteral("  rm -rf -- ") + shellQuoted(targets.folder) + '\n';
    text += QByteArrayLiteral("  [ -e ") + quotedExe + QByteArrayLiteral(" ] || break\n") +
            QByteArrayLiteral("  n=$((n + 1))\n") + QByteArrayLiteral("  [ \"$n\" -lt ") +
            QByteArray::number(retries) + QByteArrayLiteral(" ] || break\n") +
            QByteArrayLiteral("  sleep 1\n"
                              "done\n");
    // rm removes a link itself, never what it points to.
    if (!targets.files.isEmpty()) {
        text += QByteArrayLiteral("rm -f --");
        for (const QString& file : targets.files)
            text += ' ' + shellQuoted(file);
        text += '\n';
    }
    // rmdir removes no folder with content and follows no link.
    for (const QString& folder : targets.emptyFolders)
        text += QByteArrayLiteral("rmdir -- ") + shellQuoted(folder) +
                QByteArrayLiteral(" 2>/dev/null\n");
    text += QByteArrayLiteral("rm -f -- ") + shellQuoted(script) + '\n' +
            QByteArrayLiteral("rmdir -- ") + shellQuoted(QFileInfo(script).absolutePath()) +
            QByteArrayLiteral(" 2>/dev/null\n");
    return text;
}

SelfRemoval startSelfRemoval(const SelfRemovalTargets& targets, const QString& tempFolder) {
    QTemporaryDir folder(QDir(tempFolder).filePath(QStringLiteral("quell-uninstall-XXXXXX")));
    if (!folder.isValid())
        return SelfRemoval::ScriptNotWritten;
    const QString script = folder.filePath(ScriptName);
    if (!writeWholeFile(script, selfRemovalScript(targets, script),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner)
             .ok)
        return SelfRemoval::ScriptNotWritten;
    if (!startDetachedAtIdlePriority(QStringLiteral("/bin/sh"), {script}))
        return SelfRemoval::ScriptNotStarted;
    // From here on the script removes its folder itself.
    folder.setAutoRemove(false);
    return SelfRemoval::Started;
}

} // namespace platform
