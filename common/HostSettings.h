#pragma once

#include <QString>

// host[:port] of each operator service: the build's value, or the environment variable of
// the same name when it is set.
namespace HostSettings {
QString GameSiteHost();
QString PaySiteHost();
QString ForumHost();
QString ServiceSiteHost();
QString DownloadHost();
QString PopupServiceHost();
} // namespace HostSettings
