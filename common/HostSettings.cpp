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
    return hostSetting(GameSiteHostVariable, QUELL_GAME_SITE_HOST);
}
QString PaySiteHost() {
    return hostSetting(PaySiteHostVariable, QUELL_PAY_SITE_HOST);
}
QString ForumHost() {
    return hostSetting(ForumHostVariable, QUELL_FORUM_HOST);
}
QString ServiceSiteHost() {
    return hostSetting(ServiceSiteHostVariable, QUELL_SERVICE_SITE_HOST);
}
QString DownloadHost() {
    return hostSetting(DownloadHostVariable, QUELL_DOWNLOAD_HOST);
}
QString PopupServiceHost() {
    return hostSetting(PopupServiceHostVariable, QUELL_POPUP_SERVICE_HOST);
}
} // namespace HostSettings
