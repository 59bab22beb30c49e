#pragma once

#include <QString>

// Login state shared by the windows and the announcement thread. Every access copies the whole
// value under one process-wide lock, so a reader sees either the old or the new value.
QString GameUrl();
void SetGameUrl(const QString& value);
QString UserName();
void SetUserName(const QString& value);
QString ServerId();
void SetServerId(const QString& value);
QString UserCookie();
void SetUserCookie(const QString& value);

// The text between "server_id=" and the first "&platform=Zorbel" anywhere in `url`, or empty
// when that marker is missing or comes first.
QString GetServerIdFromUrl(const QString& url);
// The text between "user=" and the first "&time=" after it, or empty.
QString GetUserNameFromUrl(const QString& url);

// Letter case of the ASCII letters only; every other character stays as it is.
QString LowerCase(const QString& text);
QString UpperCase(const QString& text);

// Appends the path separator unless the text already ends with one.
QString IncludeTrailingPathDelimiter(const QString& path);

QString GetCommonAppDataPath();
QString GetDesktopPath();
QString GetStartMenuPath();
// The program's own install folder ("Quell/vyrn" in the program files folder), without a
// trailing delimiter.
QString InstallFolderPath();
// The INI file's full path; creates its two folders when missing.
QString GetIniFileName();

bool IsFullScreenForeground();
