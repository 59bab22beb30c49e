/*
 * Starts the simulator and, only once it listens, points the host variables at it.
 */
#include "tests/support/LauncherSite.h"

bool LauncherSite::start(const QStringList& arguments) {
    if (!sim.start(arguments))
        return false;
    sim.pointHostsHere();
    return true;
}
