#include "platform/Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>

namespace platform {

namespace {

// Enough for any real owner chain; also ends a chain that loops back on itself.
constexpr int MaxOwnerChainLength = 32;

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

struct XFreeDeleter {
    void operator()(unsigned char* data) const { XFree(data); }
};

struct Rect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

// The window the window manager reports as active (EWMH), which is the client window itself.
std::optional<Window> activeWindow(Display* display) {
    const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (property == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    const int status =
        XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &remaining, &raw);
    const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (status != Success || type != XA_WINDOW || format != 32 || count != 1 || !data)
        return std::nullopt;
    // Xlib hands 32-bit property items over as longs.
    const Window window = *reinterpret_cast<const unsigned long*>(data.get());
    if (window == None)
        return std::nullopt;
    return window;
}

// The window's client area in root coordinates; empty when the window cannot be queried.
Rect clientArea(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    int left = 0;
    int top = 0;
    Window child = None;
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &left, &top, &child))
        return {};
    return {left, top, long(left) + attributes.width, long(top) + attributes.height};
}

// The owner through WM_TRANSIENT_FOR. A dialog without an owner may name the root window
// (a group transient); the root is not a window in front, so the chain ends there.
std::optional<Window> ownerOf(Display* display, Window window) {
    Window owner = None;
    if (!XGetTransientForHint(display, window, &owner) || owner == None || owner == window ||
        owner == DefaultRootWindow(display))
        return std::nullopt;
    return owner;
}

} // namespace

// The primary screen is the X screen: on a multi-monitor setup that spans all monitors.
bool isFullScreenForeground() {
    const XErrorTrap trap; // outlives the display, so errors flushed on close are trapped too
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    const int screen = DefaultScreen(display.get());
    const long screenWidth = DisplayWidth(display.get(), screen);
    const long screenHeight = DisplayHeight(display.get(), screen);

    std::optional<Window> window = activeWindow(display.get());
    for (int depth = 0; window && depth < MaxOwnerChainLength; ++depth) {
        const Rect client = clientArea(display.get(), *window);
        if (client.left <= 0 && client.top <= 0 && client.right >= screenWidth &&
            client.bottom >= screenHeight)
            return true;
        window = ownerOf(display.get(), *window);
    }
    return false;
}

} // namespace platform
