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

// The environment variables of the six hosts above, for whoever points them all elsewhere.
inline constexpr const char* Variables[] = {"QUELL_GAME_SITE_HOST", "QUELL_PAY_SITE_HOST",
                                            "QUELL_FORUM_HOST",     "QUELL_SERVICE_SITE_HOST",
                                            "QUELL_DOWNLOAD_HOST",  "QUELL_POPUP_SERVICE_HOST"};
} // namespace HostSettings
