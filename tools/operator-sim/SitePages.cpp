/*
 * Renders the simulated operator's response bodies from templates stored as Qt resources under
 * ":/pages/", replacing each "{{key}}" placeholder with a field value. A value is escaped for
 * where it lands: HTML-escaped inside markup, turned into a JavaScript string literal inside
 * scripts, and percent-encoded inside addresses. A template that cannot be opened renders as an
 * empty body.
 */
#include "tools/operator-sim/SitePages.h"

#include "tools/operator-sim/HttpMessage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QUrl>

namespace pages {
namespace {

using Fields = QList<QPair<QString, QString>>;

QByteArray resource(const QString& name) {
    QFile file(QStringLiteral(":/pages/") + name);
    // A missing resource yields an empty byte array rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray render(const QString& name, const Fields& fields) {
    QString text = QString::fromUtf8(resource(name));
    // Each key is replaced at every place it occurs; placeholders without a field stay in the
    // output as written.
    for (const auto& [key, value] : fields)
        text.replace(QStringLiteral("{{") + key + QStringLiteral("}}"), value);
    return text.toUtf8();
}

// A JavaScript string literal that is also safe inside a <script> element.
QString jsString(const QString& value) {
    QString literal =
        QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    literal = literal.mid(1, literal.size() - 2);
    // Escaping "<" and ">" keeps "</script>" inside a value from ending the script element; U+2028
    // and U+2029 are escaped because older JavaScript treats them as line breaks inside a string.
    return literal.replace(QLatin1Char('<'), QLatin1String("\\u003c"))
        .replace(QLatin1Char('>'), QLatin1String("\\u003e"))
        .replace(QChar(0x2028), QLatin1String("\\u2028"))
        .replace(QChar(0x2029), QLatin1String("\\u2029"));
}

// Counts a 100 ms timer and the animation frames, and reports both with the page's clock once a
// second, so a test or benchmark reads from the request log how a page kept time.
QString heartbeat(bool on) {
    if (!on)
        return {};
    return QString::fromUtf8(resource(QStringLiteral("heartbeat.js")));
}

QString encoded(const QString& value) {
    // The percent-encoded result is plain ASCII, so reading it as Latin-1 loses nothing: "s 1"
    // becomes "s%201".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString feedTime(const QDateTime& time) {
    // Uses the QDateTime as given, so the feed's times are in local time when `now` is.
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

QString enterGameBase(const QString& serverId) {
    return QStringLiteral("/game/enter?wd_entergame=1&server_id=") + encoded(serverId) +
           QStringLiteral("&platform=Zorbel");
}

QByteArray login(const LoginPage& page) {
    return render(QStringLiteral("login.html"),
                  {{QStringLiteral("server"), page.serverId.toHtmlEscaped()},
                   {QStringLiteral("prefill"),
                    page.prefillUserName ? page.userName.toHtmlEscaped() : QString()},
                   {QStringLiteral("enterBase"), jsString(enterGameBase(page.serverId))},
                   {QStringLiteral("user"), jsString(page.userName)},
                   {QStringLiteral("autoEnterMs"), QString::number(page.autoEnterMs)},
                   {QStringLiteral("heartbeat"), heartbeat(page.heartbeat)}});
}

QStringList gamePageNames() {
    return {QStringLiteral("game"), QStringLiteral("canvas"), QStringLiteral("webgl")};
}

QByteArray game(const GamePage& page) {
    // The name picks the template file, for example "canvas" renders canvas.html; parseCommandLine
    // only accepts names from gamePageNames.
    return render(page.name + QStringLiteral(".html"),
                  {{QStringLiteral("server"), page.serverId.toUpper().toHtmlEscaped()},
                   {QStringLiteral("user"), page.userName.toHtmlEscaped()},
                   {QStringLiteral("heartbeat"), heartbeat(page.heartbeat)}});
}

QByteArray link(Link which) {
    struct Page {
        const char* title;
        const char* heading;
        const char* text;
    };
    static const Page linkPages[] = {
        {"《Ardenfall》官方网站 - Official Site", "欢迎来到《Ardenfall》 Welcome to Ardenfall",
         "第七赛季「余烬之海」已在全部服务器开启。Season 7 \"Ashes of the Ember Sea\" is live on "
         "every server."},
        {"《Ardenfall》充值中心 - Recharge Center", "充值水晶 Recharge crystals",
         "请为游戏 147 选择充值套餐，此处仅为模拟支付。Choose a package for game 147; payments "
         "are simulated here."},
        {"《Ardenfall》玩家论坛 - Community Forum",
         "论坛：余烬骑士公会大厅 Ember Knights guild hall",
         "攻略、更新公告与每周职业平衡讨论。Guides, patch notes and the weekly class balance "
         "thread."},
        {"《Ardenfall》客服中心 - Customer Service", "客服中心 Customer service",
         "账号找回、问题反馈与充值咨询，每天 9:00 至 23:00。Account recovery, bug reports and "
         "payment questions, every day 9:00 to 23:00."},
    };
    // The enum's order, Home, Pay, Forum then Service, must match the order of linkPages.
    const Page& page = linkPages[static_cast<int>(which)];
    return render(QStringLiteral("link.html"),
                  {{QStringLiteral("title"), QString::fromUtf8(page.title).toHtmlEscaped()},
                   {QStringLiteral("heading"), QString::fromUtf8(page.heading).toHtmlEscaped()},
                   {QStringLiteral("text"), QString::fromUtf8(page.text).toHtmlEscaped()}});
}

QByteArray notice(int id) {
    return render(QStringLiteral("notice.html"), {{QStringLiteral("id"), QString::number(id)}});
}

QByteArray receipt() {
    return "Ardenfall receipt 147: 600 crystals\n";
}

QByteArray error(int status) {
    return render(QStringLiteral("error.html"),
                  {{QStringLiteral("status"), QString::number(status)},
                   {QStringLiteral("reason"), QString::fromLatin1(reasonPhrase(status))}});
}

QByteArray appIni(const QString& currentVersion) {
    return "[version]\r\ncurrentversion=" + currentVersion.toUtf8() + "\r\n";
}

QByteArray feed(QByteArray feedTemplate, const QString& base, const QDateTime& now) {
    // The template is taken by value, so the replacements change only this copy.
    return feedTemplate.replace("{{base}}", base.toUtf8())
        .replace("{{now}}", feedTime(now).toUtf8())
        .replace("{{past}}", feedTime(now.addDays(-1)).toUtf8())
        .replace("{{future}}", feedTime(now.addDays(1)).toUtf8());
}

QByteArray defaultFeedTemplate() {
    return resource(QStringLiteral("feed.xml"));
}

} // namespace pages
