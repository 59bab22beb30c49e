#pragma once

#include <QtGlobal>

// Whether a process has a window on the screen: a top-level window (or the client inside a
// window manager's frame) carrying the process's _NET_WM_PID and mapped where it can be seen.
// Asks the X server of $DISPLAY on every call.
class WindowWatch {
public:
    WindowWatch();
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool connected() const { return m_display != nullptr; }
    bool hasViewableWindow(qint64 pid) const;

private:
    struct _XDisplay* m_display = nullptr;
};
