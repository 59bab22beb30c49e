/*
 * Extracts the program a desktop entry starts: groupValue finds the Exec key of the "Desktop
 * Entry" group, unescapeValue undoes the string-value escapes, and ExecProgram takes the first
 * argument, honouring double quotes and the backslash escapes inside them. An empty result means
 * there was no Exec key or a quote was left open.
 */
#include "uninstall/uUnInstall.h"

#include <optional>

namespace {

// The escapes of a desktop entry's string values: \s \n \t \r \\. Others stay as written.
QString unescapeValue(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            result += QLatin1Char(' ');
            break;
        case 'n':
            result += QLatin1Char('\n');
            break;
        case 't':
            result += QLatin1Char('\t');
            break;
        case 'r':
            result += QLatin1Char('\r');
            break;
        case '\\':
            result += QLatin1Char('\\');
            break;
        // An unknown escape keeps both characters, so \" and \$ survive to the quoting rules
        // ExecProgram applies next.
        default:
            result += c;
            result += next;
        }
    }
    return result;
}

bool isArgumentSeparator(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isQuotedEscape(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
           c == QLatin1Char('\\');
}

// The value of `key` in the "Desktop Entry" group; the first one when it repeats.
std::optional<QString> groupValue(const QString& text, const QString& key) {
    bool inGroup = false;
    // Lines are trimmed first; a header turns the group on only when it is exactly [Desktop
    // Entry], so any later header turns it off again.
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The key must equal the trimmed text before "=" exactly, so a localized key such as
        // Exec[de] does not match.
        if (!inGroup || equals < 0 || line.left(equals).trimmed() != key)
            continue;
        return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace

QString ExecProgram(const QString& execValue) {
    const QString value = unescapeValue(execValue);
    QString program;
    bool quoted = false;
    bool started = false;
    // Separators outside quotes are skipped before the first argument and end it afterwards. For
    // "/opt/my app/run" --x the result is /opt/my app/run.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!quoted && isArgumentSeparator(c)) {
            if (started)
                break;
            continue;
        }
        started = true;
        // Quotes toggle wherever they appear and are dropped, so a"b c"d reads as ab cd.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted && c == QLatin1Char('\\') && i + 1 < value.size() &&
                   isQuotedEscape(value.at(i + 1))) {
            program += value.at(++i);
        } else {
            program += c;
        }
    }
    if (quoted)
        return {};
    // "%%" is the field code for a literal percent sign.
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program;
}

// The entry is decoded as UTF-8; a missing Exec key gives an empty string.
QString DesktopEntryProgram(const QByteArray& entryText) {
    const auto exec = groupValue(QString::fromUtf8(entryText), QStringLiteral("Exec"));
    return exec ? ExecProgram(*exec) : QString();
}
