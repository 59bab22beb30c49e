#pragma once

#include <QStringList>

// True when the first command-line argument (after the program) is "/uninst" in any ASCII case.
bool IsUninstallMode(const QStringList& arguments);
