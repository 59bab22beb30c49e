#pragma once

#include <QList>
#include <QString>

#include <chrono>

namespace web {

// The web profile of slot `number` (1 for the first): "quell", "quell-2", "quell-3", ...
QString webProfileName(int number);
// True for the names webProfileName gives.
bool isWebProfileName(const QString& name);

// A folder of the program's own below one of the user's base folders.
struct OwnFolder {
    QString base;     // the user's data or cache folder, never removed
    QString relative; // below `base`, without leading or trailing separators
};

// The folders in which the web engine keeps the profiles' storage and their caches; each holds
// one folder per profile.
QList<OwnFolder> webProfileRoots();
// The folder holding the slots' lock files ("<profile>.lock").
OwnFolder slotLockFolder();

// The profile slot of this running instance: the first slot that no other running instance
// holds, taken on the first call and held until the process ends (also when it is killed).
// Several instances started together never get the same slot.
int instanceSlot();
// True when this instance holds the first slot.
bool isFirstInstance();
// Takes the slot now, unless taken already. With `waitForFirst`, the first slot is waited for that
// long while another instance holds it: a process started by an update takes over from the one it
// replaces, which is ending.
void takeInstanceSlot(std::chrono::milliseconds waitForFirst);

} // namespace web
