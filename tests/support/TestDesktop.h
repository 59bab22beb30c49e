#pragma once

#include <QRect>
#include <QString>

// The desktop scripts/with-display was asked for: panel, plain, dual or dual-right.
QString DesktopName();

// The primary monitor's work area as scripts/with-display set the desktop up, in Qt's
// device-independent pixels: the margin stands for a panel at the bottom of every monitor.
QRect ExpectedPrimaryWorkArea();
