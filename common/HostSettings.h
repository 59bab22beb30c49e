#pragma once

#include <QString>

// host[:port] of each operator service: the build's value, or the environment variable named
// like the build's cache variable (QUELL_GAME_SITE_HOST, ...) when it is set.
namespace HostSettings {
QString GameSiteHost();
QString PaySiteHost();
QString ForumHost();
QString ServiceSiteHost();
QString DownloadHost();
QString PopupServiceHost();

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
