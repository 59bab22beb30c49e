#include "platform/Desktop.h"
#include "platform/linux/PlatformPlugin.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// After Qt's headers: Xlib defines names that they use.
#include "platform/linux/XDisplay.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace platform {

namespace {

// Enough for any real owner chain; also ends a chain that loops back on itself.
constexpr int MaxOwnerChainLength = 32;

struct XFreeDeleter {
    void operator()(unsigned char* data) const { XFree(data); }
};

struct Rect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

// One item of a 32-bit property of `window`: Xlib hands such items over as longs.
std::optional<unsigned long> cardinalAt(Display* display, Window window, const char* name,
                                        Atom expectedType, long index) {
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    const int status = XGetWindowProperty(display, window, property, index, 1, False, expectedType,
                                          &type, &format, &count, &remaining, &raw);
    const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (status != Success || type != expectedType || format != 32 || count != 1 || !data)
        return std::nullopt;
    return *reinterpret_cast<const unsigned long*>(data.get());
}

// The window the window manager reports as active (EWMH), which is the client window itself.
std::optional<Window> activeWindow(Display* display) {
    const std::optional<unsigned long> window =
        cardinalAt(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW, 0);
    if (!window || *window == None)
        return std::nullopt;
    return Window(*window);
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

// The primary monitor in X coordinates. Qt takes it from RandR; its geometry is in
// device-independent pixels that keep the monitor's origin, so only the size is scaled.
std::optional<Rect> primaryMonitor() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QRect geometry = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return Rect{geometry.left(), geometry.top(), geometry.left() + qRound(geometry.width() * ratio),
                geometry.top() + qRound(geometry.height() * ratio)};
}

// This program's own windows: they are never another program's full-screen window.
bool isOwnWindow(Window window) {
    const auto windows = QGuiApplication::allWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [window](const QWindow* own) {
        return own->handle() && own->winId() == window;
    });
}

// The work area of the current desktop (EWMH), which the window manager keeps clear of panels
// and struts, in X coordinates.
std::optional<Rect> desktopWorkArea(Display* display) {
    const Window root = DefaultRootWindow(display);
    const long desktop =
        long(cardinalAt(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, 0).value_or(0));
    std::optional<unsigned long> values[4];
    for (long i = 0; i < 4; ++i) {
        values[i] = cardinalAt(display, root, "_NET_WORKAREA", XA_CARDINAL, desktop * 4 + i);
        if (!values[i])
            return std::nullopt;
    }
    const long left = long(*values[0]);
    const long top = long(*values[1]);
    return Rect{left, top, left + long(*values[2]), top + long(*values[3])};
}

} // namespace

bool isFullScreenForeground() {
    const XErrorTrap trap; // outlives the display, so errors flushed on close are trapped too
    const DisplayHandle display(XOpenDisplay(nullptr));
    const std::optional<Rect> monitor = primaryMonitor();
    if (!display || !monitor)
        return false;

    std::optional<Window> window = activeWindow(display.get());
    for (int depth = 0; window && depth < MaxOwnerChainLength; ++depth) {
        const Rect client = clientArea(display.get(), *window);
        if (!isOwnWindow(*window) && client.left <= monitor->left && client.top <= monitor->top &&
            client.right >= monitor->right && client.bottom >= monitor->bottom)
            return true;
        window = ownerOf(display.get(), *window);
    }
    return false;
}

QRect primaryWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect fallback = screen->availableGeometry();
    const XErrorTrap trap;
    const DisplayHandle display(XOpenDisplay(nullptr));
    const std::optional<Rect> monitor = primaryMonitor();
    const std::optional<Rect> workArea = display ? desktopWorkArea(display.get()) : std::nullopt;
    if (!monitor || !workArea)
        return fallback;
    const long left = std::max(monitor->left, workArea->left);
    const long top = std::max(monitor->top, workArea->top);
    const long right = std::min(monitor->right, workArea->right);
    const long bottom = std::min(monitor->bottom, workArea->bottom);
    if (right <= left || bottom <= top)
        return fallback;
    // Back to device-independent pixels around the monitor's origin.
    const qreal ratio = screen->devicePixelRatio();
    const auto scaled = [ratio](long offset) { return qRound(offset / ratio); };
    const QPoint origin = screen->geometry().topLeft();
    return QRect(
        QPoint(origin.x() + scaled(left - monitor->left), origin.y() + scaled(top - monitor->top)),
        QPoint(origin.x() + scaled(right - monitor->left) - 1,
               origin.y() + scaled(bottom - monitor->top) - 1));
}

QByteArray preferredPlatformPlugin(const QByteArray& qpaPlatform, bool xDisplayReachable) {
    if (!qpaPlatform.isEmpty() || !xDisplayReachable)
        return {};
    return QByteArrayLiteral("xcb");
}

bool placesTopLevelWindows(const QString& platformName, bool waylandSession) {
    return !platformName.startsWith(QLatin1String("wayland")) && !waylandSession;
}

bool placesTopLevelWindows() {
    return placesTopLevelWindows(QGuiApplication::platformName(),
                                 !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

void selectPlatformPlugin() {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    bool reachable = false;
    if (chosen.isEmpty()) {
        const XErrorTrap trap;
        reachable = DisplayHandle(XOpenDisplay(nullptr)) != nullptr;
    }
    const QByteArray plugin = preferredPlatformPlugin(chosen, reachable);
    if (!plugin.isEmpty())
        qputenv("QT_QPA_PLATFORM", plugin);
}

} // namespace platform
