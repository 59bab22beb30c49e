/*
 * Recognises the uninstall switch as the first argument, in any case.
 */
#include "uninstall/uUnInstall.h"

#include "common/uPublicUnit.h"

bool IsUninstallMode(const QStringList& arguments) {
    return !arguments.isEmpty() && LowerCase(arguments.first()) == QStringLiteral("/uninst");
}
