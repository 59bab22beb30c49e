/*
 * Keeps the login fields in file-level strings behind one mutex, pulls values out of game
 * addresses by searching for markers, and builds special folder paths ending in a separator,
 * creating the INI file's folders when the name is asked for. Every getter and setter goes through
 * readLocked or writeLocked, so each field is copied whole under the lock.
 */
#include "common/uPublicUnit.h"

#include "platform/Desktop.h"
#include "platform/Folders.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex stateLock;
QString gameUrl;
QString userName;
QString serverId;
QString userCookie;

// QString's shared data is reference-counted atomically, so copies may leave the lock.
QString readLocked(const QString& field) {
    const QMutexLocker locker(&stateLock);
    return field;
}

void writeLocked(QString& field, const QString& value) {
    const QMutexLocker locker(&stateLock);
    field = value;
}

// Positions are UTF-16 code units; markers are matched exactly, first occurrence only.
QString textBetween(const QString& url, const QString& startKey, const QString& endMarker) {
    // Example: in "a?user=bob&time=9" the key "user=" is at 2, the value starts at 7, "&time=" is
    // at 10, so count is 3 and the result "bob".
    const qsizetype start = url.indexOf(startKey);
    if (start < 0)
        return {};
    const qsizetype valueStart = start + startKey.size();
    // The end marker is searched from the start of the URL; when it is missing, indexOf gives -1
    // and count goes negative, and a marker at or before the value start also leaves count at most
    // 0, so the result is empty.
    const qsizetype count = url.indexOf(endMarker) - valueStart;
    if (count <= 0)
        return {};
    return url.mid(valueStart, count);
}

QString folderWithDelimiter(int id) {
    return IncludeTrailingPathDelimiter(platform::specialFolderPath(id));
}

// Creates the parents too: unlike the Windows shared data folder, ~/.config may not exist yet
// on a fresh account, and the history kept under it must not be lost for that.
void ensureFolder(const QString& path) {
    if (!QDir(path).exists())
        QDir().mkpath(path);
}

} // namespace

QString GameUrl() {
    return readLocked(gameUrl);
}
void SetGameUrl(const QString& value) {
    writeLocked(gameUrl, value);
}
QString UserName() {
    return readLocked(userName);
}
void SetUserName(const QString& value) {
    writeLocked(userName, value);
}
QString ServerId() {
    return readLocked(serverId);
}
void SetServerId(const QString& value) {
    writeLocked(serverId, value);
}
QString UserCookie() {
    return readLocked(userCookie);
}
void SetUserCookie(const QString& value) {
    writeLocked(userCookie, value);
}

QString GetServerIdFromUrl(const QString& url) {
    return textBetween(url, QStringLiteral("server_id="), QStringLiteral("&platform=Zorbel"));
}

QString GetUserNameFromUrl(const QString& url) {
    return textBetween(url, QStringLiteral("user="), QStringLiteral("&time="));
}

QString LowerCase(const QString& text) {
    QString result = text;
    // Only A to Z move, by the fixed ASCII distance, so accented and non-Latin letters keep their
    // case whatever the locale.
    for (QChar& c : result) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return result;
}

QString UpperCase(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return result;
}

QString IncludeTrailingPathDelimiter(const QString& path) {
    const QChar separator = QDir::separator();
    // Only the last character is checked; an empty path becomes the separator alone.
    return path.endsWith(separator) ? path : path + separator;
}

QString GetCommonAppDataPath() {
    return folderWithDelimiter(platform::CSIDL_COMMON_APPDATA);
}
QString GetDesktopPath() {
    return folderWithDelimiter(platform::CSIDL_DESKTOPDIRECTORY);
}
QString GetStartMenuPath() {
    return folderWithDelimiter(platform::CSIDL_STARTMENU);
}

QString InstallFolderPath() {
    // Joined with "/" directly rather than through IncludeTrailingPathDelimiter, so the result has
    // no trailing separator.
    return platform::specialFolderPath(platform::CSIDL_PROGRAM_FILES) +
           QStringLiteral("/Quell/vyrn");
}

QString GetIniFileName() {
    const QChar separator = QDir::separator();
    // The common data path already ends in a separator, so "Quell" is appended straight on; "VYRN"
    // goes under it and the file name last, each folder made before the next level is added.
    QString path = GetCommonAppDataPath() + QStringLiteral("Quell");
    ensureFolder(path);
    path += separator + QStringLiteral("VYRN");
    ensureFolder(path);
    return path + separator + QStringLiteral("vyrn.ini");
}

bool IsFullScreenForeground() {
    return platform::isFullScreenForeground();
}
