#pragma once

#include <QDate>
#include <QString>

namespace web {

// True when the web engine's cookie database in `profileFolder` is there but unusable: not a
// database, damaged, or without its cookie table. The engine would then keep no login for good.
// A database with an unfinished transaction in its journal is not judged: the engine finishes
// that itself.
bool isCookieDatabaseDamaged(const QString& profileFolder);

// The name a damaged profile `name` is kept under: "<name>.damaged-<yyyy-MM-dd>", "-<n>" after
// it from the second one of the day.
QString setAsideProfileName(const QString& name, const QDate& date, int n = 1);
// True for the names setAsideProfileName gives.
bool isSetAsideProfileName(const QString& name);

// Before the engine opens profile `name`: when its cookie database is damaged, its storage
// folder is moved aside (kept, named by setAsideProfileName) so the engine starts a fresh one.
// The folder it was moved to; empty when nothing was moved.
QString setAsideDamagedWebProfile(const QString& name);

// Removes the folders set aside from profile `name` but the newest `keep` (by the date and number
// in their names), so damaged profiles do not pile up. Only folders named as setAsideProfileName
// names them are removed, never a link or what it points to.
void removeOldSetAsideProfiles(const QString& name, int keep = 2);

} // namespace web
