#include "platform/Profile.h"

#include "platform/WholeFile.h"

#include <QList>
#include <QLockFile>

namespace platform {

namespace {

constexpr int lockWaitMs = 5000;
const QByteArray utf8Bom("\xEF\xBB\xBF");

// ASCII letters only: the profile functions fold no other characters.
bool sameAsciiName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        const auto fold = [](char16_t c) -> char16_t {
            return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c;
        };
        if (fold(x) != fold(y))
            return false;
    }
    return true;
}

// One line of the file, decoded for matching; the raw bytes and line end are what a write
// keeps. Only the last line may lack a line end.
struct Line {
    QByteArray raw;
    QByteArray eol;
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    QString name;
    QString value;
};

QString unquoted(const QString& value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == u'"' || value.front() == u'\''))
        return value.mid(1, value.size() - 2);
    return value;
}

Line parseLine(const QByteArray& raw, const QByteArray& eol) {
    Line line{raw, eol, Line::Kind::Other, {}, {}};
    const QString text = QString::fromUtf8(raw).trimmed();
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        line.kind = Line::Kind::Section;
        line.name = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
        return line;
    }
    const qsizetype equals = text.indexOf(u'=');
    if (text.startsWith(u';') || equals < 0)
        return line;
    line.kind = Line::Kind::Key;
    line.name = text.left(equals).trimmed();
    line.value = unquoted(text.mid(equals + 1).trimmed());
    return line;
}

struct Document {
    QByteArray bom;
    QList<Line> lines;
    QByteArray newline = "\n";
};

Document parseDocument(QByteArray content) {
    Document document;
    if (content.startsWith(utf8Bom)) {
        document.bom = utf8Bom;
        content.remove(0, utf8Bom.size());
    }
    if (content.contains("\r\n"))
        document.newline = "\r\n";
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype lf = content.indexOf('\n', start);
        const qsizetype stop = lf < 0 ? content.size() : lf;
        // A CR ends a line only before an LF; a lone one at the very end is line content.
        const bool cr = lf >= 0 && stop > start && content[stop - 1] == '\r';
        const QByteArray raw = content.mid(start, stop - start - (cr ? 1 : 0));
        const QByteArray eol = lf < 0 ? QByteArray() : cr ? QByteArray("\r\n") : QByteArray("\n");
        document.lines.append(parseLine(raw, eol));
        start = stop + 1;
    }
    return document;
}

QByteArray serialize(const Document& document) {
    QByteArray out = document.bom;
    for (const Line& line : document.lines)
        out += line.raw + line.eol;
    return out;
}

// Index of the first section named `section`, or -1.
qsizetype findSection(const Document& document, const QString& section) {
    for (qsizetype i = 0; i < document.lines.size(); ++i) {
        const Line& line = document.lines[i];
        if (line.kind == Line::Kind::Section && sameAsciiName(line.name, section))
            return i;
    }
    return -1;
}

// One past the last line of the section starting at `header`.
qsizetype sectionEnd(const Document& document, qsizetype header) {
    qsizetype i = header + 1;
    while (i < document.lines.size() && document.lines[i].kind != Line::Kind::Section)
        ++i;
    return i;
}

// Inserts a new line before `index`, ending the line before it if that was the unended last.
void insertLine(Document& document, qsizetype index, const QString& text) {
    if (index > 0 && document.lines[index - 1].eol.isEmpty())
        document.lines[index - 1].eol = document.newline;
    document.lines.insert(index, parseLine(text.toUtf8(), document.newline));
}

QString withoutLineBreaks(QString text) {
    return text.remove(u'\r').remove(u'\n');
}

} // namespace

QString profileValue(const QByteArray& content, const QString& section, const QString& key,
                     const QString& defaultValue) {
    const Document document = parseDocument(content);
    const qsizetype header = findSection(document, section);
    if (header < 0)
        return defaultValue;
    const qsizetype end = sectionEnd(document, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line& line = document.lines[i];
        if (line.kind == Line::Kind::Key && sameAsciiName(line.name, key))
            return line.value;
    }
    return defaultValue;
}

QByteArray withProfileValue(const QByteArray& content, const QString& section, const QString& key,
                            const QString& value) {
    Document document = parseDocument(content);
    const QString entry = withoutLineBreaks(key).trimmed() + u'=' + withoutLineBreaks(value);
    const qsizetype header = findSection(document, section);
    if (header < 0) {
        insertLine(document, document.lines.size(),
                   u'[' + withoutLineBreaks(section).trimmed() + u']');
        insertLine(document, document.lines.size(), entry);
        return serialize(document);
    }
    const qsizetype end = sectionEnd(document, header);
    qsizetype lastContent = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        Line& line = document.lines[i];
        if (line.kind == Line::Kind::Key && sameAsciiName(line.name, key)) {
            line = parseLine(entry.toUtf8(), line.eol);
            return serialize(document);
        }
        if (!line.raw.trimmed().isEmpty())
            lastContent = i;
    }
    insertLine(document, lastContent + 1, entry);
    return serialize(document);
}

QString readProfileString(const QString& fileName, const QString& section, const QString& key,
                          const QString& defaultValue) {
    QByteArray content;
    if (readRegularFile(fileName, &content) != FileRead::Read)
        return defaultValue;
    return profileValue(content, section, key, defaultValue);
}

bool writeProfileString(const QString& fileName, const QString& section, const QString& key,
                        const QString& value) {
    QLockFile lock(fileName + QStringLiteral(".lock"));
    if (!lock.tryLock(lockWaitMs))
        return false;
    QByteArray content;
    // Anything but a regular file is left as it is: never written through, never replaced.
    const FileRead read = readRegularFile(fileName, &content);
    if (read != FileRead::Read && read != FileRead::Missing)
        return false;
    // Written beside the file and renamed over it: a reader, a crash or a full disk leaves one
    // whole file.
    return writeWholeFile(fileName, withProfileValue(content, section, key, value)).ok;
}

} // namespace platform
