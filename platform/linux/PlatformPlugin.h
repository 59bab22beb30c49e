#pragma once

#include <QByteArray>

namespace platform {

// The Qt platform plugin to ask for, or empty for Qt's own choice: the X11 one when the user has
// chosen none (`qpaPlatform` empty) and an X display is reachable. On Wayland a program cannot
// place its windows, and the login window must sit at its offset over the background; XWayland
// gives it an X display there.
QByteArray preferredPlatformPlugin(const QByteArray& qpaPlatform, bool xDisplayReachable);

} // namespace platform
