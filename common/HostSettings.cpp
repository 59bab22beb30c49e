/*
 * Each host setting comes from its environment variable, or from the build's macro when that
 * variable is empty or unset. Origin cuts a setting down to scheme, host and port, and Address
 * joins such an origin with a path and query. The getters chain setting, then Origin, then
 * Address, so a bad setting gives an invalid origin and then an empty address.
 */
#include "common/HostSettings.h"

#include <QUrlQuery>
#include <QtGlobal>

namespace {

// An empty variable counts as unset, so the built-in value is used.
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

QUrl Origin(const QString& setting) {
    // "host:port" alone would read as a scheme "host", so the scheme is only what precedes "://".
    const QString written =
        setting.contains(QLatin1String("://")) ? setting : QStringLiteral("http://") + setting;
    const QUrl url(written, QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool onlyAnOrigin = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
                              (url.path().isEmpty() || url.path() == QLatin1String("/")) &&
                              !url.hasQuery() && !url.hasFragment();
    if (!onlyAnOrigin || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin;
}

QUrl GameSiteOrigin() {
    return Origin(GameSiteHost());
}
QUrl PaySiteOrigin() {
    return Origin(PaySiteHost());
}
QUrl ForumOrigin() {
    return Origin(ForumHost());
}
QUrl ServiceSiteOrigin() {
    return Origin(ServiceSiteHost());
}
QUrl DownloadOrigin() {
    return Origin(DownloadHost());
}
QUrl PopupServiceOrigin() {
    return Origin(PopupServiceHost());
}

QUrl Address(const QUrl& origin, const QByteArray& encodedPathAndQuery) {
    if (!origin.isValid() || origin.isEmpty() || !encodedPathAndQuery.startsWith('/'))
        return {};
    // In strict mode a malformed escape makes the result invalid instead of being repaired.
    return QUrl::fromEncoded(QByteArray(origin.toEncoded() + encodedPathAndQuery),
                             QUrl::StrictMode);
}

QUrl Address(const QUrl& origin, const QString& path, const QueryItems& query) {
    // Passing the path through QUrl encodes the characters a path may not hold before it is
    // joined.
    QUrl address = Address(origin, QUrl(path, QUrl::StrictMode).toEncoded());
    // An empty result means the origin or the path was rejected; it is returned without a query.
    if (address.isEmpty())
        return address;
    // Escaped here rather than by QUrlQuery, which leaves "+" and an escape-like "%" as they are.
    QUrlQuery encoded;
    for (const auto& [name, value] : query)
        encoded.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                             QString::fromLatin1(QUrl::toPercentEncoding(value)));
    address.setQuery(encoded);
    return address;
}
} // namespace HostSettings
