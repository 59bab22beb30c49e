#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// Where each operator service is: "[scheme://]host[:port]" ("https://game.example.com",
// "https://127.0.0.1:8443", "127.0.0.1:18080"), the build's value, or the environment variable
// named like the build's cache variable (QUELL_GAME_SITE_HOST, ...) when it is set. A setting
// without a scheme means http.
namespace HostSettings {
QString GameSiteHost();
QString PaySiteHost();
QString ForumHost();
QString ServiceSiteHost();
QString DownloadHost();
QString PopupServiceHost();

// The scheme, host and port a setting names, with no path, query or user; invalid for an empty
// setting, a scheme other than http or https, or anything beyond the origin.
QUrl Origin(const QString& setting);

// The origins of the six settings above.
QUrl GameSiteOrigin();
QUrl PaySiteOrigin();
QUrl ForumOrigin();
QUrl ServiceSiteOrigin();
QUrl DownloadOrigin();
QUrl PopupServiceOrigin();

// Names and values of a query, in order, as the program holds them (not encoded).
using QueryItems = QList<QPair<QString, QString>>;

// Every address of an operator service is made here. `encodedPathAndQuery` starts with "/" and is
// already encoded: its escapes are kept (in capitals), never encoded again; each of `query`'s names
// and values is encoded whole, so none can add a parameter or end the query. Invalid when the
// origin is.
QUrl Address(const QUrl& origin, const QByteArray& encodedPathAndQuery);
QUrl Address(const QUrl& origin, const QString& path, const QueryItems& query);

// The environment variables of the six hosts above.
inline constexpr char GameSiteHostVariable[] = "QUELL_GAME_SITE_HOST";
inline constexpr char PaySiteHostVariable[] = "QUELL_PAY_SITE_HOST";
inline constexpr char ForumHostVariable[] = "QUELL_FORUM_HOST";
inline constexpr char ServiceSiteHostVariable[] = "QUELL_SERVICE_SITE_HOST";
inline constexpr char DownloadHostVariable[] = "QUELL_DOWNLOAD_HOST";
inline constexpr char PopupServiceHostVariable[] = "QUELL_POPUP_SERVICE_HOST";
// All of them, for whoever points every host elsewhere.
inline constexpr const char* Variables[] = {GameSiteHostVariable, PaySiteHostVariable,
                                            ForumHostVariable,    ServiceSiteHostVariable,
                                            DownloadHostVariable, PopupServiceHostVariable};
} // namespace HostSettings
