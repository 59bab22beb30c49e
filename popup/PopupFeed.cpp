#include "popup/PopupFeed.h"

#include "common/HostSettings.h"
#include "common/uPublicUnit.h"
#include "platform/HttpClient.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Far deeper than any feed; a tree of a deeply nested document costs more than its size
// suggests, so such a document is refused before one is built.
constexpr int MaxFeedDepth = 256;

// One pass over the document, linear in its size. A document the reader cannot read is left
// to the tree builder, which refuses it as well.
bool withinDepthLimit(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    // As the tree builder reads it: a prefix needs no declaration.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MaxFeedDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

// The text of an element: empty without child nodes, the data of a single text or CDATA
// child, and nothing (which ends the whole selection) for any other content. A missing
// element reads like an empty one.
std::optional<QString> elementText(const QDomElement& element) {
    const QDomNodeList children = element.childNodes();
    if (children.isEmpty())
        return QString();
    const QDomNode only = children.at(0);
    if (children.size() == 1 && (only.isText() || only.isCDATASection()))
        return only.nodeValue();
    return std::nullopt;
}

// Only texts longer than a bare date are read as a date and time.
std::optional<QDateTime> feedTime(const QString& text) {
    if (text.size() <= 10)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

qint32 integerOr(const QString& text, qint32 fallback) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

// The feed comes from the network, in clear where a host setting is plain HTTP: only web pages are
// opened from it, never local files or scripts.
bool isWebPage(const QString& address) {
    const QUrl url(address);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty();
}

bool selectFrom(const QDomDocument& document, const QDateTime& now,
                const std::function<bool(qint32)>& isShown, TPopupData& data) {
    const QDomElement list = document.documentElement().firstChildElement(QStringLiteral("list"));
    const QDomNodeList items = list.childNodes();
    const int count = items.size();
    for (int i = 0; i < count; ++i) {
        const QDomNode item = items.at(i);
        if (!item.hasChildNodes())
            continue;
        const auto text = [&item](const char16_t* name) {
            return elementText(item.firstChildElement(QString::fromUtf16(name)));
        };

        const std::optional<QString> url = text(u"url");
        if (!url)
            return false;
        // A pretty-printed feed puts the address on a line of its own.
        const QString address = url->trimmed();
        if (!isWebPage(address))
            continue;
        const std::optional<QString> id = text(u"id");
        if (!id)
            return false;
        data.PopupUrl = address;
        data.PopupId = integerOr(*id, 0);
        if (isShown(data.PopupId))
            continue;

        const std::optional<QString> start = text(u"starttime");
        if (!start)
            return false;
        if (const auto startTime = feedTime(*start); startTime && *startTime > now)
            continue;
        const std::optional<QString> end = text(u"endtime");
        if (!end)
            return false;
        if (const auto endTime = feedTime(*end); endTime && *endTime < now)
            continue;

        const std::optional<QString> delay = text(u"delay");
        const std::optional<QString> width = text(u"width");
        const std::optional<QString> height = text(u"height");
        if (!delay || !width || !height)
            return false;
        data.PopupDelay = integerOr(*delay, -1);
        data.PopupWidth = integerOr(*width, 0);
        data.PopupHeight = integerOr(*height, 0);
        return true;
    }
    return false;
}

// A cookie comes from a web page: a line break in it would start a header of its own.
QByteArray headerValue(const QString& text) {
    QString value = text;
    value.remove(u'\r').remove(u'\n');
    return value.toUtf8();
}

} // namespace

void ClearPopupData(TPopupData& data) {
    data = TPopupData();
}

bool SelectPopup(const QByteArray& xml, const QDateTime& now,
                 const std::function<bool(qint32)>& isShown, TPopupData& data) {
    ClearPopupData(data);
    QDomDocument document;
    if (!withinDepthLimit(xml) || !document.setContent(xml))
        return false;
    return selectFrom(document, now, isShown, data);
}

std::optional<QByteArray> RequestPopupFeed(int readTimeoutMs, qint64 maxBytes, int totalTimeoutMs) {
    const QString userName = UserName();
    const QString serverId = ServerId();
    if (userName.isEmpty() || serverId.isEmpty())
        return std::nullopt;

    const QUrl origin = HostSettings::PopupServiceOrigin();
    const QString servicePath = QStringLiteral("/api/user.php");
    platform::HttpRequest request;
    request.url = HostSettings::Address(origin, servicePath,
                                        {{QStringLiteral("action"), QStringLiteral("gmUrl")},
                                         {QStringLiteral("userName"), userName},
                                         {QStringLiteral("gameId"), QStringLiteral("147")},
                                         {QStringLiteral("serverId"), serverId}});
    if (!request.url.isValid())
        return std::nullopt;
    request.headers = {{"Host", request.url.authority(QUrl::FullyEncoded).toUtf8()},
                       {"Referer", HostSettings::Address(origin, servicePath.toUtf8()).toEncoded()},
                       {"Cookie", headerValue(UserCookie())}};
    request.transferTimeoutMs = readTimeoutMs;
    request.totalTimeoutMs = totalTimeoutMs;
    request.maxBytes = maxBytes;
    const platform::HttpResponse response = platform::httpGet(request);
    if (!response.ok)
        return std::nullopt;
    return response.body;
}

QString PopupPageUrl(const QString& popupUrl, const QString& userName, const QString& serverId) {
    return popupUrl + QStringLiteral("login_account=") + userName + QStringLiteral("&serverid=") +
           serverId;
}
