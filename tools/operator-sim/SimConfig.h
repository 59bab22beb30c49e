#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A failure or a delay for every request whose target starts with `prefix`.
struct RouteRule {
    QString prefix; // compared with the percent-decoded path and query
    int delayMs = 0;
    int dripMs = 0; // the answer goes out one byte at a time, this long apart
    std::optional<int> status;
    bool hang = false;
    bool drop = false;

    bool hasOutcome() const { return status || hang || drop; }
};

// What the rules do to one request: the delay and the drip of the longest matching prefix that
// sets each, and the outcome (status, hang or drop) of the longest matching prefix that sets one.
struct RouteEffect {
    int delayMs = 0;
    int dripMs = 0;
    std::optional<int> status;
    bool hang = false;
    bool drop = false;
};

RouteEffect routeEffect(const QList<RouteRule>& rules, const QByteArray& rawTarget);

struct SimConfig {
    quint16 port = 18080;
    QString serverId = QStringLiteral("s12");
    QString userName = QStringLiteral("alice");
    bool prefillUserName = true;
    int autoEnterMs = -1; // the login page enters the game by itself after this; off when < 0
    QString gamePage = QStringLiteral("game"); // game, canvas or webgl
    bool heartbeat = false; // login and game pages report their timer and frame counts
    QString currentVersion = QStringLiteral("1.4.0.0");
    std::optional<QByteArray> appIniBody;
    QString updateFile;
    // A release's server/ tree: the download host's paths (/Quell/...) come from it as written.
    QString serveFolder;
    QString feedFile;
    QString logFile;
    // PEM files: with both set, every route is served over TLS.
    QString tlsCertFile;
    QString tlsKeyFile;
    QList<RouteRule> routes;
};

enum class ParseResult { Run, Help, Error };

// The scenario file (--scenario) first, then the flags over it. Help puts the help text in
// `message`; Error puts there what cannot be used.
ParseResult parseCommandLine(const QStringList& arguments, SimConfig& config, QString& message);
