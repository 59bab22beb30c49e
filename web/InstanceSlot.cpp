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
    // Without a place for the locks every instance runs as the first, as before slots existed.
    if (!QDir().mkpath(folder.base + QLatin1Char('/') + folder.relative))
        return 1;
    QDeadlineTimer deadline(waitForFirst);
    while (!platform::holdLockForLife(lockFileOf(1))) {
        if (deadline.hasExpired()) {
            for (int number = 2; number < maxSlots; ++number) {
                if (platform::holdLockForLife(lockFileOf(number)))
                    return number;
            }
            return maxSlots;
        }
        QThread::msleep(50);
    }
    return 1;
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
}

int instanceSlot() {
    takeInstanceSlot(std::chrono::milliseconds(0));
    return takenSlot;
}

bool isFirstInstance() {
    return instanceSlot() == 1;
}

} // namespace web
