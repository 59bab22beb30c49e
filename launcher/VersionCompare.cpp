/*
 * Decides whether one dotted version is newer than another. IsNewerVersion splits both texts into
 * parts, refuses a differing part count, then converts and compares pairs from the left until one
 * differs. The conversion throws EConvertError for a part that is not a plain 32-bit integer.
 */
#include "launcher/VersionCompare.h"

#include <QStringList>

#include <limits>

EConvertError::EConvertError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

namespace {

// Parts between dots with their leading blanks skipped; parts left empty are dropped, so
// "1..5.0" has three parts.
QStringList versionParts(const QString& version) {
    QStringList parts;
    for (const QString& raw : version.split(QLatin1Char('.'))) {
        qsizetype start = 0;
        // Only spaces are skipped, and only leading ones, so a part such as "5 " fails the
        // conversion later.
        while (start < raw.size() && raw.at(start) == QLatin1Char(' '))
            ++start;
        if (start < raw.size())
            parts.append(raw.mid(start));
    }
    return parts;
}

[[noreturn]] void notAnInteger(const QString& part) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(part));
}

// A signed decimal 32-bit integer, nothing before or after it.
int toInteger(const QString& part) {
    qsizetype pos = 0;
    bool negative = false;
    if (pos < part.size() &&
        (part.at(pos) == QLatin1Char('+') || part.at(pos) == QLatin1Char('-'))) {
        negative = part.at(pos) == QLatin1Char('-');
        ++pos;
    }
    if (pos == part.size())
        notAnInteger(part);
    // The negative limit is one larger, so "-2147483648" gives 2147483648, passes the check and
    // negates to the smallest int.
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min())
                                  : qint64(std::numeric_limits<int>::max());
    qint64 value = 0;
    for (; pos < part.size(); ++pos) {
        const QChar c = part.at(pos);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            notAnInteger(part);
        value = value * 10 + (c.unicode() - '0');
        // Checking after every digit keeps the value below limit*10+9, far inside qint64.
        if (value > limit)
            notAnInteger(part);
    }
    return int(negative ? -value : value);
}

} // namespace

bool IsNewerVersion(const QString& local, const QString& remote) {
    const QStringList localParts = versionParts(local);
    const QStringList remoteParts = versionParts(remote);
    // "1.0" against "1.0.1" is not newer, and neither text is converted.
    if (localParts.size() != remoteParts.size())
        return false;
    for (qsizetype i = 0; i < localParts.size(); ++i) {
        const int l = toInteger(localParts.at(i));
        const int r = toInteger(remoteParts.at(i));
        // "1.2.x" against "1.3.y" returns true at the second pair, before either "x" or "y" is
        // read.
        if (l != r)
            return r > l;
    }
    return false;
}
