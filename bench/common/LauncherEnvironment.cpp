/*
 * Builds a child environment from this process's own, with home, the XDG folders and the temporary
 * folder inside one given folder, and every host variable pointing at one address.
 */
#include "bench/common/LauncherEnvironment.h"

#include "common/HostSettings.h"

#include <QDir>

QProcessEnvironment LauncherEnvironment(const QString& home, const QString& hostPort) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only tmp is created here; the other folders named below are not.
    QDir().mkpath(home + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_DESKTOP_DIR"), home + QStringLiteral("/Desktop"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    // Each name in HostSettings::Variables gets the same host and port.
    for (const char* host : HostSettings::Variables)
        environment.insert(QString::fromLatin1(host), hostPort);
    return environment;
}
