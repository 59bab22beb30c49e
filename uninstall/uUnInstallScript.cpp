#include "uninstall/uUnInstall.h"

#include <QFile>
#include <QFileInfo>

QByteArray ShellQuoted(const QString& text) {
    // Inside single quotes every byte is literal; a quote itself closes, is escaped, reopens.
    QByteArray quoted = QFile::encodeName(text);
    quoted.replace('\'', QByteArrayLiteral("'\\''"));
    return '\'' + quoted + '\'';
}

QByteArray UninstallScriptText(const QString& exe, const QString& folder, const QString& script,
                               int retries) {
    const QByteArray quotedExe = ShellQuoted(exe);
    QByteArray text = QByteArrayLiteral("#!/bin/sh\n"
                                        "n=0\n"
                                        "while :; do\n"
                                        "  rm -f -- ") +
                      quotedExe + '\n';
    if (!folder.isEmpty())
        text += QByteArrayLiteral("  rm -rf -- ") + ShellQuoted(folder) + '\n';
    text += QByteArrayLiteral("  [ -e ") + quotedExe + QByteArrayLiteral(" ] || break\n") +
            QByteArrayLiteral("  n=$((n + 1))\n") + QByteArrayLiteral("  [ \"$n\" -lt ") +
            QByteArray::number(retries) + QByteArrayLiteral(" ] || break\n") +
            QByteArrayLiteral("  sleep 1\n"
                              "done\n");
    // The folder that held the install folder goes too once nothing else is in it; rmdir
    // removes no folder with content and follows no link.
    if (!folder.isEmpty())
        text += QByteArrayLiteral("rmdir -- ") + ShellQuoted(QFileInfo(folder).absolutePath()) +
                QByteArrayLiteral(" 2>/dev/null\n");
    text += QByteArrayLiteral("rm -f -- ") + ShellQuoted(script) + '\n';
    return text;
}
