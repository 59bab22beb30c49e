#pragma once

#include "tests/support/LauncherLayout.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"

#include <QStringList>

// What the launcher meets when a test starts it: a fresh HOME and the simulator every host points
// at, for the life of the object. The simulator is made first, so its request log stays outside
// the home.
struct LauncherSite {
    // Starts the simulator with `arguments` and points the hosts at it; false, with
    // sim.errorString(), when it does not listen.
    bool start(const QStringList& arguments = NoUpdate);

    Simulator sim;
    TestHome home;
};
