#include "web/InstanceSlot.h"

#include "platform/FileLock.h"
#include "web/WebProfileCheck.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace web {

namespace {

// More would mean the locks are not working; the last slot is then shared rather than failing.
constexpr int maxSlots = 64;

const QString baseName = QStringLiteral("quell");

OwnFolder ownFolderOf(QStandardPaths::StandardLocation base, QStandardPaths::StandardLocation own) {
    const QString basePath = QDir::cleanPath(QStandardPaths::writableLocation(base));
    const QString ownPath = QDir::cleanPath(QStandardPaths::writableLocation(own));
    return {basePath, QDir(basePath).relativeFilePath(ownPath)};
}

QString lockFileOf(int number) {
    const OwnFolder folder = slotLockFolder();
    return folder.base + QLatin1Char('/') + folder.relative + QLatin1Char('/') +
           webProfileName(number) + QLatin1String(".lock");
}

int takeFirstFreeSlot(std::chrono::milliseconds waitForFirst) {
    const OwnFolder folder = slotLockFolder();
    // Where no lock can be had because the folder cannot be written (a read-only or foreign
    // home), no instance can hold one: this one runs as the first, on the first profile, as
    // before slots existed. Only a lock that another instance holds makes a later slot.
    if (!QDir().mkpath(folder.base + QLatin1Char('/') + folder.relative))
        return 1;
    QDeadlineTimer deadline(waitForFirst);
    platform::LockResult first = platform::holdLockForLife(lockFileOf(1));
    while (first == platform::LockResult::HeldByOther && !deadline.hasExpired()) {
        QThread::msleep(50);
        first = platform::holdLockForLife(lockFileOf(1));
    }
    if (first != platform::LockResult::HeldByOther)
        return 1;
    for (int number = 2; number < maxSlots; ++number) {
        if (platform::holdLockForLife(lockFileOf(number)) != platform::LockResult::HeldByOther)
            return number;
    }
    return maxSlots;
}

int takenSlot = 0;

} // namespace

QString webProfileName(int number) {
    return number <= 1 ? baseName : baseName + QLatin1Char('-') + QString::number(number);
}

bool isWebProfileName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^quell(-([2-9]|[1-9][0-9]+))?$"));
    return pattern.match(name).hasMatch();
}

QList<OwnFolder> webProfileRoots() {
    const OwnFolder data =
        ownFolderOf(QStandardPaths::GenericDataLocation, QStandardPaths::AppDataLocation);
    const OwnFolder cache =
        ownFolderOf(QStandardPaths::GenericCacheLocation, QStandardPaths::CacheLocation);
    const QString engine = QStringLiteral("/QtWebEngine");
    return {{data.base, data.relative + engine}, {cache.base, cache.relative + engine}};
}

OwnFolder slotLockFolder() {
    return ownFolderOf(QStandardPaths::GenericDataLocation, QStandardPaths::AppDataLocation);
}

void takeInstanceSlot(std::chrono::milliseconds waitForFirst) {
    if (takenSlot != 0)
        return;
    takenSlot = takeFirstFreeSlot(waitForFirst);
    // The slot's profile is this instance's alone now, and the engine has not opened it yet.
    setAsideDamagedWebProfile(webProfileName(takenSlot));
    removeOldSetAsideProfiles(webProfileName(takenSlot));
}

int instanceSlot() {
    takeInstanceSlot(std::chrono::milliseconds(0));
    return takenSlot;
}

bool isFirstInstance() {
    return instanceSlot() == 1;
}

} // namespace web
