#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The bodies the simulated operator serves, rendered from the templates in pages/.
namespace pages {

struct LoginPage {
    QString serverId;
    QString userName;
    bool prefillUserName = true;
    int autoEnterMs = -1;
    bool heartbeat = false;
};

struct GamePage {
    QString name; // one of gamePageNames()
    QString serverId;
    QString userName;
    bool heartbeat = false;
};

enum class Link { Home, Pay, Forum, Service };

QByteArray login(const LoginPage& page);
// game: the animated scene at a dozen frames a second; canvas: a full-window 2D canvas redrawn on
// every animation frame; webgl: a full-window WebGL scene. Each paints a corner square of
// #20A060, 48 pixels, in the top right corner that tests look for.
QStringList gamePageNames();
QByteArray game(const GamePage& page);
QByteArray link(Link which);
QByteArray notice(int id);
// The file the game page's receipt link downloads.
QByteArray receipt();
QByteArray error(int status);
QByteArray appIni(const QString& currentVersion);
// A feed with {{base}} (this server's address), {{now}}, {{past}} (a day ago) and {{future}}
// (a day ahead) replaced; times as "yyyy-MM-dd hh:mm:ss" local time.
QByteArray feed(QByteArray feedTemplate, const QString& base, const QDateTime& now);
QByteArray defaultFeedTemplate();

// The enter-game address the login page navigates to, without its user and time fields.
QString enterGameBase(const QString& serverId);

} // namespace pages
