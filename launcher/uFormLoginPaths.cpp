/*
 * Passes special-folder lookups to the platform layer and formats the running executable's version
 * note as four dotted numbers.
 */
#include "launcher/uFormLogin.h"

#include "platform/FileVersion.h"
#include "platform/Folders.h"

QString GetSpecialFolderPath(int id) {
    return platform::specialFolderPath(id);
}

QString GetFileVersionStr() {
    const auto version = platform::readFileVersion(platform::executablePath());
    // An executable with no readable version note gives all zeros.
    if (!version)
        return QStringLiteral("0.0.0.0");
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version->major)
        .arg(version->minor)
        .arg(version->release)
        .arg(version->build);
}
