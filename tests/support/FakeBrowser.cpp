/*
 * Makes a temporary `xdg-open` script that appends its first argument to opened.log. PATH, BROWSER
 * and DEFAULT_BROWSER are pointed at it, and each earlier value is saved for the destructor to put
 * back.
 */
#include "tests/support/FakeBrowser.h"

#include <QFile>

namespace {

// Each ' becomes '\'' (close, escaped quote, reopen), so a'b becomes 'a'\''b'.
QString ShellQuoted(const QString& text) {
    QString quoted = text;
    return QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

} // namespace

FakeBrowser::FakeBrowser() {
    if (!m_dir.isValid())
        return;
    const QString program = m_dir.filePath(QStringLiteral("xdg-open"));
    QFile script(program);
    if (!script.open(QIODevice::WriteOnly))
        return;
    const QString log = m_dir.filePath(QStringLiteral("opened.log"));
    // One line per address, written at once so that lines of two runs never mix.
    const QString text = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> ") + ShellQuoted(log) +
                         QStringLiteral("\n");
    script.write(text.toUtf8());
    script.close();
    // If creating the directory or the script fails early, nothing in the environment is changed.
    m_valid = script.error() == QFileDevice::NoError &&
              script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
    set("PATH", m_dir.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    set("BROWSER", program.toLocal8Bit());
    set("DEFAULT_BROWSER", program.toLocal8Bit());
}

FakeBrowser::~FakeBrowser() {
    // Restoring in reverse order means the earliest saved value wins if a name was set twice.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        // A null value marks a variable that was not set before, so it is removed rather than set
        // to empty.
        if (it->second.isNull())
            qunsetenv(it->first.constData());
        else
            qputenv(it->first.constData(), it->second);
    }
}

QStringList FakeBrowser::opened() const {
    QFile log(m_dir.filePath(QStringLiteral("opened.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FakeBrowser::set(const char* name, const QByteArray& value) {
    m_saved.append(
        {QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
    qputenv(name, value);
}
