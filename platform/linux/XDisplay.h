#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace platform {

// Xlib's default error handler ends the process. A window that goes away while we look at it
// must only fail that one request, so errors are swallowed while the trap lives.
class XErrorTrap {
public:
    XErrorTrap()
        : m_previous(XSetErrorHandler(&ignoreError)) {}
    ~XErrorTrap() { XSetErrorHandler(m_previous); }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

private:
    static int ignoreError(Display*, XErrorEvent*) { return 0; }

    XErrorHandler m_previous;
};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

} // namespace platform
