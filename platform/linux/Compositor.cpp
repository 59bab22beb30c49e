#include "platform/Compositor.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <string>

namespace platform {

// A connection of our own to the X server: Qt's may be on another platform or none, and events
// of the selection watch must not mix with Qt's.
struct CompositorWatch::Connection {
    Display* display = nullptr;
    Atom selection = None;
    QSocketNotifier* notifier = nullptr;

    ~Connection() {
        delete notifier;
        if (display)
            XCloseDisplay(display);
    }
};

CompositorWatch::CompositorWatch(QObject* parent)
    : QObject(parent) {
    const CompositorWatch* const watch = shared();
    if (!watch)
        return;
    m_compositing = watch->m_compositing;
    connect(watch, &CompositorWatch::compositingChanged, this, [this](bool compositing) {
        m_compositing = compositing;
        emit compositingChanged(compositing);
    });
}

CompositorWatch* CompositorWatch::shared() {
    // Opening a connection costs round trips to the X server, on the way to the first frame.
    static QPointer<CompositorWatch> watch;
    if (watch || !qApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return watch;
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    if (!connection->display)
        return nullptr;
    watch = new CompositorWatch(std::move(connection), qApp);
    return watch;
}

CompositorWatch::CompositorWatch(std::unique_ptr<Connection> connection, QObject* parent)
    : QObject(parent) {
    Display* display = connection->display;
    // The compositing manager of screen n owns the selection _NET_WM_CM_Sn.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    connection->selection = XInternAtom(display, name.c_str(), False);
    int eventBase = 0;
    int errorBase = 0;
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) {
        XFixesSelectSelectionInput(display, DefaultRootWindow(display), connection->selection,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        connection->notifier =
            new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read);
        connect(connection->notifier, &QSocketNotifier::activated, this, [this] {
            XEvent event;
            while (XPending(m_connection->display))
                XNextEvent(m_connection->display, &event);
            recheck();
        });
    }
    m_connection = std::move(connection);
    recheck();
}

CompositorWatch::~CompositorWatch() = default;

void CompositorWatch::recheck() {
    const bool now = XGetSelectionOwner(m_connection->display, m_connection->selection) != None;
    const bool changed = m_compositing && *m_compositing != now;
    m_compositing = now;
    if (changed)
        emit compositingChanged(now);
}

} // namespace platform
