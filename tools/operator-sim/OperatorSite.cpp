/*
 * Maps each request to a reply for the simulated site. handle logs the request, then lets the
 * configured route effects for its target override everything: hang, drop or a fixed status,
 * checked in that order. Otherwise only GET and HEAD reach route, which matches the decoded path
 * against the fixed pages, the served folder, the update file, the feed and the notices. Whatever
 * the reply, the effect's delay and drip are copied onto it, so error pages are slowed exactly
 * like normal ones.
 */
#include "tools/operator-sim/OperatorSite.h"

#include "tools/operator-sim/SitePages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

const QByteArray html = "text/html; charset=utf-8";

// The update executable's name as the download server stores it, before percent-encoding.
const QString updatePath = QStringLiteral("/Quell/vyrn/Quell《Ardenfall》快速登陆器.exe");

// The token is a 64-bit random number written as up to 16 hex digits, used as a cookie value.
QByteArray randomToken() {
    return QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// The query stays undecoded here, and queryValue decodes each value fully, so a '%26' inside a
// value does not split it.
QUrlQuery queryOf(const HttpRequest& request) {
    return QUrlQuery(QString::fromUtf8(request.rawQuery()));
}

QString queryValue(const QUrlQuery& query, const QString& key) {
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// Error pages for 3xx statuses also carry a Location of '/', so a configured redirect status leads
// somewhere.
HttpReply errorReply(int status) {
    HttpReply reply = HttpReply::content(status, html, pages::error(status));
    if (status >= 300 && status < 400)
        reply.headers.emplaceBack("Location", "/");
    return reply;
}

} // namespace

OperatorSite::OperatorSite(SimConfig config, RequestLog& log)
    : m_config(std::move(config))
    , m_log(log) {}

HttpReply OperatorSite::handle(const HttpRequest& request) {
    m_log.record(request);

    // Effects are chosen from request.target, the still-encoded path and query, not from the
    // decoded path.
    const RouteEffect effect = routeEffect(m_config.routes, request.target);
    HttpReply reply;
    if (effect.hang)
        reply.kind = HttpReply::Kind::Hang;
    else if (effect.drop)
        reply.kind = HttpReply::Kind::Drop;
    else if (effect.status)
        reply = errorReply(*effect.status);
    else if (request.method != "GET" && request.method != "HEAD")
        reply = errorReply(405);
    else
        reply = route(request);
    // Hang and drop replies get the delay too, and HttpConnection waits it out before acting on
    // them.
    reply.delayMs = effect.delayMs;
    reply.dripMs = effect.dripMs;
    return reply;
}

HttpReply OperatorSite::route(const HttpRequest& request) const {
    const QString path = request.path();
    // Both forms of the path give the login page, each with a fresh session cookie.
    if (path == QLatin1String("/gameQuell/") || path == QLatin1String("/gameQuell")) {
        HttpReply reply = HttpReply::content(
            200, html,
            pages::login({m_config.serverId, m_config.userName, m_config.prefillUserName,
                          m_config.autoEnterMs, m_config.heartbeat}));
        reply.headers.emplaceBack("Set-Cookie", "quell_sid=" + randomToken() + "; Path=/");
        return reply;
    }
    if (path == QLatin1String("/game/enter"))
        return gameEntry(request);
    if (path == QLatin1String("/") || path == QLatin1String("/index.php") ||
        path == QLatin1String("/service.html"))
        return linkPage(request);
    // With a served folder, every path under this prefix is answered from it. app.ini and the
    // update file below are reached only when no folder is configured.
    if (!m_config.serveFolder.isEmpty() && path.startsWith(QLatin1String("/Quell/")))
        return servedFile(path);
    if (path == QLatin1String("/Quell/vyrn/app.ini"))
        return appIni();
    // The comparison uses the decoded path, so the percent-encoded form a client sends matches
    // this Unicode name.
    if (path == updatePath)
        return updateExecutable();
    if (path == QLatin1String("/api/user.php"))
        return announcements(request);
    if (path.startsWith(QLatin1String("/notice/")))
        return notice(path);
    if (path == QLatin1String("/files/receipt.txt"))
        return receipt();
    if (path == QLatin1String("/beat"))
        return HttpReply::content(200, "text/plain; charset=utf-8", {});
    return errorReply(404);
}

HttpReply OperatorSite::gameEntry(const HttpRequest& request) const {
    const QUrlQuery query = queryOf(request);
    // An empty or missing server_id or user falls back to the configured value.
    const QString server = queryValue(query, QStringLiteral("server_id"));
    const QString user = queryValue(query, QStringLiteral("user"));
    return HttpReply::content(
        200, html,
        pages::game({m_config.gamePage, server.isEmpty() ? m_config.serverId : server,
                     user.isEmpty() ? m_config.userName : user, m_config.heartbeat}));
}

HttpReply OperatorSite::linkPage(const HttpRequest& request) const {
    const QString path = request.path();
    if (path == QLatin1String("/"))
        return HttpReply::content(200, html, pages::link(pages::Link::Home));
    if (path == QLatin1String("/service.html"))
        return HttpReply::content(200, html, pages::link(pages::Link::Service));
    const QUrlQuery query = queryOf(request);
    // Both values must match for the pay page. A matching gid alone gives the forum page, and any
    // other /index.php request is a 404.
    if (queryValue(query, QStringLiteral("step")) == QLatin1String("3") &&
        queryValue(query, QStringLiteral("game_id")) == QLatin1String("147"))
        return HttpReply::content(200, html, pages::link(pages::Link::Pay));
    if (queryValue(query, QStringLiteral("gid")) == QLatin1String("1698"))
        return HttpReply::content(200, html, pages::link(pages::Link::Forum));
    return errorReply(404);
}

HttpReply OperatorSite::appIni() const {
    HttpReply reply = HttpReply::content(
        200, "text/plain; charset=utf-8",
        m_config.appIniBody ? *m_config.appIniBody : pages::appIni(m_config.currentVersion));
    // A cookie here lets a test see whether the client sends it with the download.
    reply.headers.emplaceBack("Set-Cookie", "quell_dl=" + randomToken() + "; Path=/Quell/vyrn/");
    return reply;
}

HttpReply OperatorSite::updateExecutable() const {
    // Existence is checked at request time. HttpConnection opens the file later and answers 404
    // itself if that fails.
    if (m_config.updateFile.isEmpty() || !QFile::exists(m_config.updateFile))
        return errorReply(404);
    HttpReply reply;
    reply.headers.emplaceBack("Content-Type", "application/octet-stream");
    reply.filePath = m_config.updateFile;
    return reply;
}

// A file of the served folder as a web server's document root gives it: nothing outside it,
// through a link or "..", and no folder.
HttpReply OperatorSite::servedFile(const QString& path) const {
    // canonicalPath is empty when the folder does not exist, and the check below turns that into a
    // 404.
    const QString root = QDir(m_config.serveFolder).canonicalPath();
    // Links and '..' are resolved before the prefix test, so '/x/../../y' or a link out of the
    // folder lands outside root and is refused. A missing file resolves to an empty path and fails
    // isFile.
    const QFileInfo file(QFileInfo(root + path).canonicalFilePath());
    // The '/' after root keeps a sibling such as root + '-other' from passing the prefix test.
    if (root.isEmpty() || !file.isFile() || !file.filePath().startsWith(root + QLatin1Char('/')))
        return errorReply(404);
    HttpReply reply;
    // .ini files are sent as UTF-8 text and every other file as binary.
    reply.headers.emplaceBack("Content-Type", file.suffix() == QLatin1String("ini")
                                                  ? "text/plain; charset=utf-8"
                                                  : "application/octet-stream");
    reply.filePath = file.filePath();
    return reply;
}

HttpReply OperatorSite::announcements(const HttpRequest& request) const {
    // Only action=gmUrl is known. Any other action gets a 400 answer in XML rather than an HTML
    // error page.
    if (queryValue(queryOf(request), QStringLiteral("action")) != QLatin1String("gmUrl"))
        return HttpReply::content(400, "text/xml; charset=utf-8",
                                  "<?xml version=\"1.0\"?><response><status>0</status>"
                                  "<msg>unknown action</msg></response>");
    QByteArray feedTemplate = pages::defaultFeedTemplate();
    if (!m_config.feedFile.isEmpty()) {
        QFile file(m_config.feedFile);
        // An unreadable feed file gives a 404 instead of falling back to the default template.
        if (!file.open(QIODevice::ReadOnly))
            return errorReply(404);
        feedTemplate = file.readAll();
    }
    return HttpReply::content(200, "text/xml; charset=utf-8",
                              pages::feed(feedTemplate, m_base, QDateTime::currentDateTime()));
}

HttpReply OperatorSite::receipt() const {
    HttpReply reply = HttpReply::content(200, "text/plain; charset=utf-8", pages::receipt());
    // As an attachment, the response is offered as a download named receipt.txt.
    reply.headers.emplaceBack("Content-Disposition", "attachment; filename=\"receipt.txt\"");
    return reply;
}

HttpReply OperatorSite::notice(const QString& path) const {
    // One to nine digits keep toInt within int: 999999999 fits, while a tenth digit could
    // overflow. The static pattern is compiled only once.
    static const QRegularExpression pattern(QStringLiteral("^/notice/(\\d{1,9})\\.html$"));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return errorReply(404);
    return HttpReply::content(200, html, pages::notice(match.captured(1).toInt()));
}
