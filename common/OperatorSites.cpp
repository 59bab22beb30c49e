/*
 * Groups the HostSettings origins into the sites that may enter the game and the full set. A URL
 * is on a site when its scheme, its host (ignoring case) and its effective port all match that
 * site's.
 */
#include "common/OperatorSites.h"

#include "common/HostSettings.h"

#include <algorithm>

namespace {

int EffectivePort(const QUrl& url) {
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

// A site whose setting is not an origin matches nothing.
bool IsSameOrigin(const QUrl& url, const QUrl& site) {
    // Schemes must match exactly, so http and https on the same host and port are different sites.
    return !url.host().isEmpty() && !site.host().isEmpty() && url.scheme() == site.scheme() &&
           url.host().compare(site.host(), Qt::CaseInsensitive) == 0 &&
           EffectivePort(url) == EffectivePort(site);
}

} // namespace

namespace OperatorSites {

QUrl GameSite() {
    return HostSettings::GameSiteOrigin();
}

QList<QUrl> EnterGameSites() {
    return {GameSite(), HostSettings::ServiceSiteOrigin(), HostSettings::PaySiteOrigin()};
}

QList<QUrl> All() {
    return EnterGameSites() << HostSettings::ForumOrigin() << HostSettings::DownloadOrigin()
                            << HostSettings::PopupServiceOrigin();
}

bool IsOn(const QUrl& url, const QList<QUrl>& sites) {
    return std::any_of(sites.cbegin(), sites.cend(),
                       [&url](const QUrl& site) { return IsSameOrigin(url, site); });
}

bool IsOperatorAddress(const QUrl& url) {
    return IsOn(url, All());
}

} // namespace OperatorSites
