#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

namespace platform {

// True when the window in front, or a window up its owner chain, belongs to another program and
// covers the whole primary monitor with its client area. False where that cannot be known.
bool isFullScreenForeground();

// The primary monitor's work area: its rectangle less the panels and margins the window manager
// keeps clear, in the device-independent pixels of Qt's screens; Qt's own view of it where the
// window manager does not tell.
QRect primaryWorkArea();

// Whether this program's top-level windows stand where it puts them. Not on Wayland, where the
// compositor places every window; nor for X windows in a Wayland session (XWayland), whose
// window manager may place a window itself and ignore its later moves (weston's does).
bool placesTopLevelWindows(const QString& platformName, bool waylandSession);

// placesTopLevelWindows for this process's platform and session.
bool placesTopLevelWindows();

// Chooses the Qt platform plugin under which this program can place its windows, for this process
// (and the processes it starts), unless the user chose one. Call before the
// application object exists.
void selectPlatformPlugin();

} // namespace platform
