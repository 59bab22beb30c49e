#pragma once

#include <QList>
#include <QUrl>

// Which addresses are the operator's own, compared by origin: scheme, host and port.
namespace OperatorSites {

// The game site: the only one whose documents tell who is logged in.
QUrl GameSite();
// The sites that may send the player into the game: the game, service and pay sites.
QList<QUrl> EnterGameSites();
// Every host the operator runs: the three above, the forum, the download server and the
// announcement service.
QList<QUrl> All();

// True when `url` has the scheme, host and port of one of `sites` (a port left out is the
// scheme's own).
bool IsOn(const QUrl& url, const QList<QUrl>& sites);
// IsOn(url, All()): a window a page opens for it stays in the program.
bool IsOperatorAddress(const QUrl& url);

} // namespace OperatorSites
