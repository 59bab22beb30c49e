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
} // namespace HostSettings
