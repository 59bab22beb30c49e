/*
 * Builds the simulator's configuration from an optional JSON scenario and then the command-line
 * flags, which override it. Route rules from both sources go into one list, scenario rules first
 * in file order, then the flags' delay, drip, status, hang and drop rules. For each request,
 * routeEffect folds that list into one effect by the longest matching prefix. Scenario paths
 * resolve against the scenario file's folder and flag paths against the working directory.
 */
#include "tools/operator-sim/SimConfig.h"

#include "tools/operator-sim/SitePages.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

QString decoded(const QByteArray& raw) {
    // Percent-decodes, then reads the bytes as UTF-8, so "%2Fapi" and "/api" compare equal.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
}

// Bounds are inclusive; on a bad number or one out of range, `value` keeps what it held.
bool toInt(const QString& text, int minimum, int maximum, int& value) {
    bool ok = false;
    const int parsed = text.toInt(&ok);
    if (!ok || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

// "prefix=value", split at the last "=" so that a prefix may carry a query.
bool splitRuleOption(const QString& option, QString& prefix, QString& value) {
    // Splitting at the last "=" keeps a query in the prefix: "/api/user.php?action=gmUrl=503"
    // gives prefix "/api/user.php?action=gmUrl" and value "503".
    const qsizetype mark = option.lastIndexOf(QLatin1Char('='));
    // -1 means there is no "=" and 0 means an empty prefix; both are rejected.
    if (mark <= 0)
        return false;
    prefix = option.left(mark);
    value = option.mid(mark + 1);
    return prefix.startsWith(QLatin1Char('/'));
}

QString resolvedPath(const QString& path, const QDir& base) {
    // An empty path stays empty, so empty still means "not set" for the file fields.
    return path.isEmpty() ? path : QDir::cleanPath(base.absoluteFilePath(path));
}

bool readRoute(const QJsonValue& value, RouteRule& rule, QString& error) {
    static const QSet<QString> keys{QStringLiteral("prefix"), QStringLiteral("delayMs"),
                                    QStringLiteral("status"), QStringLiteral("hang"),
                                    QStringLiteral("drop"),   QStringLiteral("dripMs")};
    const QJsonObject object = value.toObject();
    // Any key outside the six known ones fails the whole scenario, so a misspelt key is never
    // silently ignored.
    for (const QString& key : object.keys()) {
        if (!keys.contains(key)) {
            error = QStringLiteral("unknown route key \"%1\"").arg(key);
            return false;
        }
    }
    rule.prefix = object.value(QStringLiteral("prefix")).toString();
    if (!rule.prefix.startsWith(QLatin1Char('/'))) {
        error = QStringLiteral("a route needs a \"prefix\" starting with /");
        return false;
    }
    rule.delayMs = object.value(QStringLiteral("delayMs")).toInt(0);
    rule.dripMs = object.value(QStringLiteral("dripMs")).toInt(0);
    // A rule without "status" keeps the optional empty, so it sets no status outcome.
    if (object.contains(QStringLiteral("status")))
        rule.status = object.value(QStringLiteral("status")).toInt();
    rule.hang = object.value(QStringLiteral("hang")).toBool(false);
    rule.drop = object.value(QStringLiteral("drop")).toBool(false);
    // A zero delay or drip is allowed here and just means the rule sets neither; a status must be
    // a valid HTTP code from 100 to 599.
    if (rule.delayMs < 0 || rule.dripMs < 0 ||
        (rule.status && (*rule.status < 100 || *rule.status > 599))) {
        error = QStringLiteral("route %1: bad delayMs, dripMs or status").arg(rule.prefix);
        return false;
    }
    return true;
}

bool loadScenario(const QString& path, SimConfig& config, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read scenario %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    // A document that parses but is an array or a scalar fails the isObject check as well;
    // parseError then reports no error.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        error = QStringLiteral("scenario %1 is not a JSON object: %2")
                    .arg(path, parseError.errorString());
        return false;
    }
    // Relative file names in a scenario are taken relative to the scenario's own folder, not the
    // working directory.
    const QDir base = QFileInfo(path).absoluteDir();
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == QLatin1String("port")) {
            // A missing or non-numeric port becomes -1 and is rejected; 0 is allowed and asks for
            // a free port.
            const int port = value.toInt(-1);
            if (port < 0 || port > 65535) {
                error = QStringLiteral("scenario: bad port");
                return false;
            }
            config.port = static_cast<quint16>(port);
        } else if (key == QLatin1String("serverId")) {
            config.serverId = value.toString();
        } else if (key == QLatin1String("userName")) {
            config.userName = value.toString();
        } else if (key == QLatin1String("prefillUserName")) {
            // A non-boolean value falls back to true, so only an explicit false turns prefilling
            // off.
            config.prefillUserName = value.toBool(true);
        } else if (key == QLatin1String("autoEnterMs")) {
            // A non-numeric value gives -1, which turns auto-enter off.
            config.autoEnterMs = value.toInt(-1);
        } else if (key == QLatin1String("gamePage")) {
            config.gamePage = value.toString();
        } else if (key == QLatin1String("heartbeat")) {
            config.heartbeat = value.toBool(false);
        } else if (key == QLatin1String("currentVersion")) {
            config.currentVersion = value.toString();
        } else if (key == QLatin1String("appIniBody")) {
            config.appIniBody = value.toString().toUtf8();
        } else if (key == QLatin1String("updateFile")) {
            config.updateFile = resolvedPath(value.toString(), base);
        } else if (key == QLatin1String("feedFile")) {
            config.feedFile = resolvedPath(value.toString(), base);
        } else if (key == QLatin1String("log")) {
            config.logFile = resolvedPath(value.toString(), base);
        } else if (key == QLatin1String("routes")) {
            const QJsonArray routes = value.toArray();
            // Rules are appended after any already in the list, in array order; the first bad rule
            // stops loading and returns its error.
            for (const QJsonValue& route : routes) {
                RouteRule rule;
                if (!readRoute(route, rule, error))
                    return false;
                config.routes.append(rule);
            }
        } else {
            // Keys are checked one at a time, so settings read before an unknown key have already
            // been written into `config`.
            error = QStringLiteral("scenario: unknown key \"%1\"").arg(key);
            return false;
        }
    }
    return true;
}

QString unescapeNewlines(QString text) {
    // Turns the two characters backslash and n into a newline, so "[version]\ncurrentversion=2"
    // typed on a command line becomes a two-line body.
    return text.replace(QLatin1String("\\n"), QLatin1String("\n"));
}

} // namespace

RouteEffect routeEffect(const QList<RouteRule>& rules, const QByteArray& rawTarget) {
    // Both the target and every prefix are percent-decoded before comparing, so an encoded and a
    // plain spelling of a path match each other.
    const QString target = decoded(rawTarget);
    RouteEffect effect;
    // Each effect part tracks the length of the prefix that set it; -1 lets even an empty-length
    // match win at first.
    qsizetype delayLength = -1;
    qsizetype dripLength = -1;
    qsizetype outcomeLength = -1;
    for (const RouteRule& rule : rules) {
        const QString prefix = decoded(rule.prefix.toUtf8());
        if (!target.startsWith(prefix))
            continue;
        // Delay, drip and outcome are chosen separately: with "/api" delayed 500 ms and
        // "/api/user.php" answering 503, a request for "/api/user.php?action=gmUrl" gets both the
        // 500 ms delay and the 503.
        if (rule.delayMs > 0 && prefix.size() >= delayLength) {
            delayLength = prefix.size();
            effect.delayMs = rule.delayMs;
        }
        if (rule.dripMs > 0 && prefix.size() >= dripLength) {
            dripLength = prefix.size();
            effect.dripMs = rule.dripMs;
        }
        // ">=" makes the later of two equal-length prefixes win, so flag rules beat scenario rules
        // for the same prefix.
        if (rule.hasOutcome() && prefix.size() >= outcomeLength) {
            outcomeLength = prefix.size();
            // Status, hang and drop are copied together from one rule, so a longer hang rule
            // clears a status set by a shorter one.
            effect.status = rule.status;
            effect.hang = rule.hang;
            effect.drop = rule.drop;
        }
    }
    return effect;
}

ParseResult parseCommandLine(const QStringList& arguments, SimConfig& config, QString& error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the game site, download server and announcement service on "
                       "127.0.0.1. See README.md beside the sources."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on; 0 picks a free one."),
                                  QStringLiteral("N"));
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("JSON scenario file, applied before flags."),
                                      QStringLiteral("file"));
    const QCommandLineOption serverId(QStringLiteral("server-id"),
                                      QStringLiteral("Server id in the enter-game address."),
                                      QStringLiteral("id"));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("Account name of the login page."),
                                  QStringLiteral("name"));
    const QCommandLineOption noPrefill(QStringLiteral("no-prefill"),
                                       QStringLiteral("Leave the login form's account empty."));
    const QCommandLineOption autoEnter(QStringLiteral("auto-enter-ms"),
                                       QStringLiteral("Login page enters the game after N ms."),
                                       QStringLiteral("N"));
    const QCommandLineOption gamePage(QStringLiteral("game-page"),
                                      QStringLiteral("Game page: game, canvas or webgl."),
                                      QStringLiteral("name"));
    const QCommandLineOption heartbeat(
        QStringLiteral("heartbeat"),
        QStringLiteral("Login and game pages report their timer and frame counts to /beat."));
    const QCommandLineOption version(QStringLiteral("current-version"),
                                     QStringLiteral("currentversion served in app.ini."),
                                     QStringLiteral("v"));
    const QCommandLineOption appIniBody(QStringLiteral("app-ini-body"),
                                        QStringLiteral("Raw app.ini body (\\n = newline)."),
                                        QStringLiteral("text"));
    const QCommandLineOption updateFile(QStringLiteral("update-file"),
                                        QStringLiteral("File served as the update executable."),
                                        QStringLiteral("file"));
    const QCommandLineOption serve(
        QStringLiteral("serve"),
        QStringLiteral("Serve the download host's paths from a release's server/ folder."),
        QStringLiteral("folder"));
    const QCommandLineOption feedFile(QStringLiteral("feed-file"),
                                      QStringLiteral("XML served by /api/user.php?action=gmUrl."),
                                      QStringLiteral("file"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append one JSON line per request to file."),
                                 QStringLiteral("file"));
    const QCommandLineOption routeDelay(QStringLiteral("route-delay"),
                                        QStringLiteral("Answer requests under prefix after ms."),
                                        QStringLiteral("prefix=ms"));
    const QCommandLineOption routeDrip(
        QStringLiteral("route-drip"),
        QStringLiteral("Send answers under prefix one byte every ms."),
        QStringLiteral("prefix=ms"));
    const QCommandLineOption routeStatus(QStringLiteral("route-status"),
                                         QStringLiteral("Answer requests under prefix with code."),
                                         QStringLiteral("prefix=code"));
    const QCommandLineOption routeHang(QStringLiteral("route-hang"),
                                       QStringLiteral("Never answer requests under prefix."),
                                       QStringLiteral("prefix"));
    const QCommandLineOption routeDrop(QStringLiteral("route-drop"),
                                       QStringLiteral("Close the connection without an answer."),
                                       QStringLiteral("prefix"));
    const QCommandLineOption tlsCert(QStringLiteral("tls-cert"),
                                     QStringLiteral("PEM certificate: serve over HTTPS."),
                                     QStringLiteral("file"));
    const QCommandLineOption tlsKey(QStringLiteral("tls-key"),
                                    QStringLiteral("PEM private key of --tls-cert."),
                                    QStringLiteral("file"));
    parser.addOptions({help,      port,     scenario,   serverId,  user,        noPrefill,
                       autoEnter, gamePage, heartbeat,  version,   appIniBody,  updateFile,
                       feedFile,  log,      routeDelay, routeDrip, routeStatus, routeHang,
                       routeDrop, tlsCert,  tlsKey,     serve});
    // Unknown options and options missing their value fail here, before anything is written into
    // `config`.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return ParseResult::Error;
    }
    if (parser.isSet(help)) {
        // Help reuses `error` to carry the help text back to the caller.
        error = parser.helpText();
        return ParseResult::Help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first());
        return ParseResult::Error;
    }
    // The scenario is loaded before any flag is read, so every flag below overrides the scenario's
    // value.
    if (parser.isSet(scenario) && !loadScenario(parser.value(scenario), config, error))
        return ParseResult::Error;

    if (parser.isSet(port)) {
        int value = 0;
        // 0 passes the check and asks the server to pick a free port.
        if (!toInt(parser.value(port), 0, 65535, value)) {
            error = QStringLiteral("--port needs a number from 0 to 65535");
            return ParseResult::Error;
        }
        config.port = static_cast<quint16>(value);
    }
    if (parser.isSet(serverId))
        config.serverId = parser.value(serverId);
    if (parser.isSet(user))
        config.userName = parser.value(user);
    if (parser.isSet(noPrefill))
        config.prefillUserName = false;
    if (parser.isSet(autoEnter) &&
        !toInt(parser.value(autoEnter), 0, 24 * 3600 * 1000, config.autoEnterMs)) {
        error = QStringLiteral("--auto-enter-ms needs a number of milliseconds");
        return ParseResult::Error;
    }
    if (parser.isSet(gamePage))
        config.gamePage = parser.value(gamePage);
    if (parser.isSet(heartbeat))
        config.heartbeat = true;
    // Checked after both sources, so a game page named in the scenario is validated too.
    if (!pages::gamePageNames().contains(config.gamePage)) {
        error = QStringLiteral("unknown game page \"%1\"").arg(config.gamePage);
        return ParseResult::Error;
    }
    if (parser.isSet(version))
        config.currentVersion = parser.value(version);
    if (parser.isSet(appIniBody))
        config.appIniBody = unescapeNewlines(parser.value(appIniBody)).toUtf8();
    // Flag paths resolve against the current working directory, unlike scenario paths.
    const QDir here = QDir::current();
    if (parser.isSet(updateFile))
        config.updateFile = resolvedPath(parser.value(updateFile), here);
    // --serve exists only as a flag, and its folder must already exist.
    if (parser.isSet(serve)) {
        config.serveFolder = resolvedPath(parser.value(serve), here);
        if (!QFileInfo(config.serveFolder).isDir()) {
            error = QStringLiteral("--serve needs a folder, not %1").arg(parser.value(serve));
            return ParseResult::Error;
        }
    }
    if (parser.isSet(feedFile))
        config.feedFile = resolvedPath(parser.value(feedFile), here);
    if (parser.isSet(log))
        config.logFile = resolvedPath(parser.value(log), here);
    // Certificate and key are accepted only as a pair; one without the other is an error.
    if (parser.isSet(tlsCert) != parser.isSet(tlsKey)) {
        error = QStringLiteral("--tls-cert and --tls-key go together");
        return ParseResult::Error;
    }
    if (parser.isSet(tlsCert)) {
        config.tlsCertFile = resolvedPath(parser.value(tlsCert), here);
        config.tlsKeyFile = resolvedPath(parser.value(tlsKey), here);
    }

    // Each route flag may repeat; every occurrence adds its own rule with just one effect set.
    for (const QString& option : parser.values(routeDelay)) {
        RouteRule rule;
        QString value;
        if (!splitRuleOption(option, rule.prefix, value) ||
            !toInt(value, 1, 24 * 3600 * 1000, rule.delayMs)) {
            error = QStringLiteral("--route-delay needs /prefix=milliseconds, not %1").arg(option);
            return ParseResult::Error;
        }
        config.routes.append(rule);
    }
    for (const QString& option : parser.values(routeDrip)) {
        RouteRule rule;
        QString value;
        if (!splitRuleOption(option, rule.prefix, value) ||
            !toInt(value, 1, 24 * 3600 * 1000, rule.dripMs)) {
            error = QStringLiteral("--route-drip needs /prefix=milliseconds, not %1").arg(option);
            return ParseResult::Error;
        }
        config.routes.append(rule);
    }
    for (const QString& option : parser.values(routeStatus)) {
        RouteRule rule;
        QString value;
        int status = 0;
        if (!splitRuleOption(option, rule.prefix, value) || !toInt(value, 100, 599, status)) {
            error = QStringLiteral("--route-status needs /prefix=code, not %1").arg(option);
            return ParseResult::Error;
        }
        rule.status = status;
        config.routes.append(rule);
    }
    // One loop serves both flags: the bool marks a hang rule, and its negation a drop rule, so
    // each rule sets exactly one of the two.
    for (const auto& [option, hang] : {std::pair{routeHang, true}, std::pair{routeDrop, false}}) {
        for (const QString& prefix : parser.values(option)) {
            // These flags carry a bare prefix without "=", so only its leading "/" is checked.
            if (!prefix.startsWith(QLatin1Char('/'))) {
                error = QStringLiteral("route prefix must start with /, not %1").arg(prefix);
                return ParseResult::Error;
            }
            RouteRule rule;
            rule.prefix = prefix;
            rule.hang = hang;
            rule.drop = !hang;
            config.routes.append(rule);
        }
    }
    return ParseResult::Run;
}
