#pragma once

class QWidget;

namespace platform {

// Keeps a top-level window out of the taskbar and the window switcher, without tying it to
// another window (so it is not minimised along with one). Call while the window is hidden,
// before every show: window managers forget the request when a window is hidden.
void excludeFromTaskbar(QWidget* window);

} // namespace platform
