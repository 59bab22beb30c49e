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

// The Qt platform plugin to ask for, or empty for Qt's own choice: the X11 one when the user has
// chosen none (`qpaPlatform` empty) and an X display is reachable. On Wayland a program cannot
// place its windows, and the login window must sit at its offset over the background; XWayland
// gives it an X display there.
QByteArray preferredPlatformPlugin(const QByteArray& qpaPlatform, bool xDisplayReachable);

// Whether this program's top-level windows stand where it puts them. Not on Wayland, where the
// compositor places every window; nor for X windows in a Wayland session (XWayland), whose
// window manager may place a window itself and ignore its later moves (weston's does).
bool placesTopLevelWindows(const QString& platformName, bool waylandSession);

// placesTopLevelWindows for this process's platform and session.
bool placesTopLevelWindows();

// Applies preferredPlatformPlugin to this process (and the processes it starts). Call before the
// application object exists.
void selectPlatformPlugin();

} // namespace platform
