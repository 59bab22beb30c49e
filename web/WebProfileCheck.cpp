/*
 * Judges a profile's cookie database read-only with SQLite, moves a damaged profile folder aside
 * under a dated name, and prunes older set-aside folders. Moving and pruning both work in the
 * first folder of webProfileRoots(). setAsideProfileName builds the names and parseSetAsideName
 * reads them back. The parser accepts only names whose prefix isWebProfileName accepts and whose
 * number has the form the builder gives.
 */
#include "web/WebProfileCheck.h"

#include "web/InstanceSlot.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace web {

namespace {

// After this many names of the day are taken, no folder is moved and an empty result is returned.
constexpr int MaxSetAsidePerDay = 100;

// A handle can come back even when opening fails, so it is closed on every path.
struct DatabaseCloser {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};

// The first column of the first row `sql` gives, or empty when it fails or gives none.
QByteArray firstValue(sqlite3* database, const char* sql, int* result) {
    sqlite3_stmt* raw = nullptr;
    *result = sqlite3_prepare_v2(database, sql, -1, &raw, nullptr);
    // The statement is finalized on every return, also when preparing failed and `raw` stayed
    // null.
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw,
                                                                               &sqlite3_finalize);
    if (*result != SQLITE_OK)
        return {};
    *result = sqlite3_step(raw);
    if (*result != SQLITE_ROW)
        return {};
    *result = SQLITE_OK;
    // `result` is OK only when a row came. No row leaves SQLITE_DONE, and the returned value is
    // empty.
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
}

} // namespace

bool isCookieDatabaseDamaged(const QString& profileFolder) {
    const QString file = profileFolder + QLatin1String("/Cookies");
    const QFileInfo info(file);
    // An unfinished transaction leaves a journal with content; the engine's own journal is
    // otherwise an empty file.
    if (!info.exists() || info.isSymLink() ||
        QFileInfo(file + QLatin1String("-journal")).size() > 0 ||
        QFileInfo(file + QLatin1String("-wal")).size() > 0)
        return false;
    // Anything at that path that is not a regular file, such as a folder, counts as damaged. Links
    // were already passed over above.
    if (!info.isFile())
        return true;
    sqlite3* raw = nullptr;
    // SQLite takes its file names in UTF-8 on every system.
    const int opened =
        sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, DatabaseCloser> database(raw);
    // Busy: the engine of another process has it open, so it is in use, not damaged.
    if (opened == SQLITE_BUSY || opened == SQLITE_LOCKED)
        return false;
    // Any other failure to open counts as damaged.
    if (opened != SQLITE_OK)
        return true;
    int result = SQLITE_OK;
    const QByteArray check = firstValue(raw, "PRAGMA quick_check", &result);
    if (result == SQLITE_BUSY || result == SQLITE_LOCKED)
        return false;
    // quick_check's first row is "ok" for a sound database. Any other row, or none, counts as
    // damaged.
    if (check != "ok")
        return true;
    const QByteArray table = firstValue(
        raw, "SELECT name FROM sqlite_master WHERE type='table' AND name='cookies'", &result);
    if (result == SQLITE_BUSY || result == SQLITE_LOCKED)
        return false;
    // A missing table gives an empty value, so it counts as damaged.
    return table != "cookies";
}

// For profile "quell-2": n = 1 gives "quell-2.damaged-<date>", and n = 3 gives
// "quell-2.damaged-<date>-3".
QString setAsideProfileName(const QString& name, const QDate& date, int n) {
    QString setAside = name + QLatin1String(".damaged-") + date.toString(Qt::ISODate);
    if (n > 1)
        setAside += QLatin1Char('-') + QString::number(n);
    return setAside;
}

namespace {

// What a set-aside name says: the profile, and the order in which the folders were set aside.
struct SetAside {
    QString profile;
    QString date;
    int n = 0;
};

std::optional<SetAside> parseSetAsideName(const QString& name) {
    // The number group takes only 2–9 or digits not starting with 0, so "-1" and "-01" do not
    // parse, just as the builder never writes them. Group 4 is the number without its dash.
    static const QRegularExpression pattern(
        QStringLiteral("^(.*)\\.damaged-(\\d{4}-\\d{2}-\\d{2})(-([2-9]|[1-9][0-9]+))?$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch() || !isWebProfileName(match.captured(1)))
        return std::nullopt;
    // No number means the first folder of that day.
    const int n = match.captured(4).isEmpty() ? 1 : match.captured(4).toInt();
    return SetAside{match.captured(1), match.captured(2), n};
}

} // namespace

bool isSetAsideProfileName(const QString& name) {
    return parseSetAsideName(name).has_value();
}

QString setAsideDamagedWebProfile(const QString& name) {
    // Only the first root is looked at. constFirst needs the list to be non-empty.
    const OwnFolder root = webProfileRoots().constFirst();
    const QString folder = root.base + QLatin1Char('/') + root.relative;
    const QString profile = folder + QLatin1Char('/') + name;
    if (!isCookieDatabaseDamaged(profile))
        return {};
    const QDate today = QDate::currentDate();
    for (int n = 1; n <= MaxSetAsidePerDay; ++n) {
        const QString target = folder + QLatin1Char('/') + setAsideProfileName(name, today, n);
        // A name is taken by anything there, including a link whose target is gone: exists() is
        // false for such a link, but isSymLink() is true.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        // A failed rename ends the search, and nothing is reported as moved.
        if (!QDir().rename(profile, target))
            break;
        qWarning().noquote() << "The web profile's cookie database was damaged; the profile was"
                             << "kept as" << QDir::toNativeSeparators(target)
                             << "and a fresh one started.";
        return target;
    }
    return {};
}

void removeOldSetAsideProfiles(const QString& name, int keep) {
    const OwnFolder root = webProfileRoots().constFirst();
    const QDir folder(root.base + QLatin1Char('/') + root.relative);
    std::vector<std::pair<SetAside, QString>> found;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const auto setAside = parseSetAsideName(entry.fileName());
        // Links to folders are left alone, along with what they point to.
        if (setAside && setAside->profile == name && entry.isDir() && !entry.isSymLink())
            found.emplace_back(*setAside, entry.fileName());
    }
    // Newest first: ISO dates compare correctly as text, and equal dates compare by number.
    // Numbers 1, 2 and 3 of one day sort as 3, 2, 1.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.date, a.first.n) > std::tie(b.first.date, b.first.n);
    });
    // A negative `keep` counts as 0, so every set-aside folder of the profile is removed.
    for (size_t i = size_t(std::max(keep, 0)); i < found.size(); ++i) {
        QDir old(folder.filePath(found[i].second));
        if (!old.removeRecursively())
            qWarning().noquote() << "Cannot remove the old damaged web profile"
                                 << QDir::toNativeSeparators(old.path());
    }
}

} // namespace web
