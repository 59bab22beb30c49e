#pragma once

#include <QRect>

namespace platform {

// True when the window in front, or a window up its owner chain, belongs to another program and
// covers the whole primary monitor with its client area. False where that cannot be known.
bool isFullScreenForeground();

// The primary monitor's work area: its rectangle less the panels and margins the window manager
// keeps clear, in the device-independent pixels of Qt's screens; Qt's own view of it where the
// window manager does not tell.
QRect primaryWorkArea();

} // namespace platform
