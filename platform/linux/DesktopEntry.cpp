/*
 * Writes and reads the freedesktop desktop entries that shortcuts take. shortcutText builds the
 * whole file from a ShellLink: every free-text value goes through escapedValue, and every command
 * line goes through execLine, which quotes each argument with execArgument before string-escaping
 * the joined line. Reading runs the other way. desktopEntryProgram finds the first Exec key of the
 * "Desktop Entry" group with groupValue. execProgram then undoes the string escapes with
 * unescapedValue before it splits off and unquotes the first argument, so the two layers come off
 * in the reverse order from how they went on.
 */
#include "platform/linux/DesktopEntry.h"

#include "platform/Shell.h"

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// The escapes of a desktop entry's string values, both ways: the character and the letter after
// the backslash.
struct Escape {
    char16_t character;
    char16_t letter;
};
// Searched by character when writing and by letter when reading, so escapedValue and
// unescapedValue are inverses for these five pairs.
constexpr Escape Escapes[] = {
    {u'\\', u'\\'}, {u'\n', u'n'}, {u'\t', u't'}, {u'\r', u'r'}, {u' ', u's'}};

// The characters that a backslash escapes inside a quoted Exec argument.
bool isQuotedSpecial(QChar c) {
    // The four characters are the double quote, the backtick, the dollar sign and the backslash.
    return QLatin1String("\"`$\\").contains(c);
}

// A blank is escaped only in front, where it would otherwise be trimmed away.
QString escapedValue(const QString& value) {
    // Every backslash is doubled wherever it stands, but a blank becomes \s only at index 0; a
    // blank after the first character is copied unchanged.
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const auto* escape = std::find_if(std::begin(Escapes), std::end(Escapes),
                                          [c](const Escape& e) { return e.character == c; });
        if (escape == std::end(Escapes) || (c == QLatin1Char(' ') && i > 0))
            result += c;
        else
            result += QLatin1Char('\\') + QChar(escape->letter);
    }
    return result;
}

// Escapes of other letters stay as written.
QString unescapedValue(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash as the last character has no letter to pair with and is kept as it stands.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result += c;
            continue;
        }
        // Consuming the letter as well means a doubled backslash yields one backslash, and the
        // second one is not read again as the start of another escape.
        const QChar next = value.at(++i);
        const auto* escape = std::find_if(std::begin(Escapes), std::end(Escapes),
                                          [next](const Escape& e) { return e.letter == next; });
        if (escape != std::end(Escapes)) {
            result += QChar(escape->character);
            continue;
        }
        result += c;
        result += next;
    }
    return result;
}

// One argument of an Exec value: quoted, with the characters that are special inside quotes
// escaped, and "%" doubled so it is no field code.
QString execArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    // Example: 50% off$ becomes "50%% off\$", with the dollar sign given a backslash and the
    // percent sign doubled; the blank needs nothing because the quotes keep it inside one
    // argument.
    for (const QChar c : argument) {
        if (isQuotedSpecial(c))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%'))
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString execLine(const QString& program, const QStringList& arguments) {
    QStringList quoted{execArgument(program)};
    for (const QString& argument : arguments)
        quoted.append(execArgument(argument));
    // The string escapes go on after quoting, so each backslash that execArgument added is doubled
    // again: an argument a\b is stored with four backslashes, and unescapedValue followed by
    // execProgram turns it back into a\b.
    return escapedValue(quoted.join(QLatin1Char(' ')));
}

bool isArgumentSeparator(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The value of `key` in the "Desktop Entry" group; the first one when it repeats.
std::optional<QString> groupValue(const QString& text, const QString& key) {
    bool inGroup = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any bracketed line resets inGroup, so keys in Desktop Action groups or other groups
            // are never returned.
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Only the exact key name matches, so a localized key such as Exec[de] is not taken for
        // Exec; the key part is trimmed, so blanks around the equals sign are allowed.
        if (!inGroup || equals < 0 || line.left(equals).trimmed() != key)
            continue;
        // The value is still escaped here; execProgram removes the escapes.
        return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace

QByteArray shortcutText(const ShellLink& link) {
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n");
    // Name and Comment both carry the description.
    text += QLatin1String("Name=") + escapedValue(link.description) + QLatin1Char('\n');
    text += QLatin1String("Comment=") + escapedValue(link.description) + QLatin1Char('\n');
    // The main entry starts the target with no arguments; the actions below add theirs.
    text += QLatin1String("Exec=") + execLine(link.target, {}) + QLatin1Char('\n');
    text += QLatin1String("Path=") + escapedValue(link.workingDirectory) + QLatin1Char('\n');
    if (!link.icon.isEmpty())
        text += QLatin1String("Icon=") + escapedValue(link.icon) + QLatin1Char('\n');
    text += QLatin1String("Terminal=false\n");
    if (!link.categories.isEmpty())
        text += QLatin1String("Categories=") +
                escapedValue(link.categories.join(QLatin1Char(';'))) + QLatin1String(";\n");
    if (!link.actions.isEmpty()) {
        QString ids;
        // Each id is followed by a semicolon, so two actions give Actions=a;b; and the same ids
        // name the action groups below.
        for (const ShellAction& action : link.actions)
            ids += action.id + QLatin1Char(';');
        text += QLatin1String("Actions=") + ids + QLatin1Char('\n');
    }
    for (const ShellAction& action : link.actions) {
        // Each action gets its own group after the main group, named by the same id that is listed
        // in Actions.
        text += QLatin1String("\n[Desktop Action ") + action.id + QLatin1String("]\n");
        text += QLatin1String("Name=") + escapedValue(action.name) + QLatin1Char('\n');
        // One Name[locale] key per map entry, written in the map's key order.
        for (auto it = action.localizedNames.cbegin(); it != action.localizedNames.cend(); ++it)
            text += QLatin1String("Name[") + it.key() + QLatin1String("]=") +
                    escapedValue(it.value()) + QLatin1Char('\n');
        text +=
            QLatin1String("Exec=") + execLine(link.target, action.arguments) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QString execProgram(const QString& execValue) {
    const QString value = unescapedValue(execValue);
    QString program;
    bool quoted = false;
    bool started = false;
    // Leading blanks are skipped; the first blank outside quotes after the program has started
    // ends it, so later arguments are never examined.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!quoted && isArgumentSeparator(c)) {
            if (started)
                break;
            continue;
        }
        started = true;
        if (c == QLatin1Char('"')) {
            // Quotes only toggle the state and are dropped, so a"b"c reads as abc.
            quoted = !quoted;
        } else if (quoted && c == QLatin1Char('\\') && i + 1 < value.size() &&
                   isQuotedSpecial(value.at(i + 1))) {
            // Inside quotes a backslash is dropped only before one of the four special characters;
            // before any other character, both characters are kept.
            program += value.at(++i);
        } else {
            program += c;
        }
    }
    // An unclosed quote makes the value malformed and yields an empty program.
    if (quoted)
        return {};
    // "%%" is the field code for a literal percent sign.
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program;
}

QString desktopEntryProgram(const QByteArray& entryText) {
    const auto exec = groupValue(QString::fromUtf8(entryText), QStringLiteral("Exec"));
    // A missing Exec key yields the same empty string as a malformed one.
    return exec ? execProgram(*exec) : QString();
}

} // namespace platform
