#include "common/HostSettings.h"

#include <QtGlobal>

namespace {

QString hostSetting(const char* variable, const char* builtIn) {
    const QString fromEnvironment = qEnvironmentVariable(variable);
    return fromEnvironment.isEmpty() ? QString::fromUtf8(builtIn) : fromEnvironment;
}

} // namespace

namespace HostSettings {
QString GameSiteHost() {
    return hostSetting("QUELL_GAME_SITE_HOST", QUELL_GAME_SITE_HOST);
}
QString PaySiteHost() {
    return hostSetting("QUELL_PAY_SITE_HOST", QUELL_PAY_SITE_HOST);
}
QString ForumHost() {
    return hostSetting("QUELL_FORUM_HOST", QUELL_FORUM_HOST);
}
QString ServiceSiteHost() {
    return hostSetting("QUELL_SERVICE_SITE_HOST", QUELL_SERVICE_SITE_HOST);
}
QString DownloadHost() {
    return hostSetting("QUELL_DOWNLOAD_HOST", QUELL_DOWNLOAD_HOST);
}
QString PopupServiceHost() {
    return hostSetting("QUELL_POPUP_SERVICE_HOST", QUELL_POPUP_SERVICE_HOST);
}
} // namespace HostSettings
