/*
 * Tells whether a process has a visible window by querying the X server directly through Xlib. It
 * walks the root window's children and, beneath each viewable one, one more level of children,
 * comparing each window's _NET_WM_PID property with the process id. One display connection is held
 * for the object's lifetime, and every query goes to the server anew.
 */
#include "bench/startup/WindowWatch.h"

#include <QList>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Errors (a window gone between two requests) are expected while processes come and go.
int ignoreErrors(Display*, XErrorEvent*) {
    // Returning without action replaces Xlib's default handler, which ends the program, so a
    // BadWindow from a vanished window is ignored; the handler applies to the whole process.
    return 0;
}

qint64 windowPid(Display* display, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    qint64 pid = 0;
    // Xlib returns format-32 data as an array of C longs, hence the unsigned long read; a failed
    // request or an unexpected shape leaves pid at 0.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 32 && items == 1)
        pid = static_cast<qint64>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    // IsViewable holds only when the window and all its ancestors are mapped.
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

QList<Window> children(Display* display, Window parent) {
    Window root = 0;
    Window ignored = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    QList<Window> result;
    if (XQueryTree(display, parent, &root, &ignored, &list, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            result.append(list[i]);
    }
    if (list)
        XFree(list);
    return result;
}

} // namespace

WindowWatch::WindowWatch()
    : m_display(XOpenDisplay(nullptr)) {
    XSetErrorHandler(ignoreErrors);
}

WindowWatch::~WindowWatch() {
    if (m_display)
        XCloseDisplay(m_display);
}

bool WindowWatch::hasViewableWindow(qint64 pid) const {
    if (!m_display)
        return false;
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    for (Window top : children(m_display, DefaultRootWindow(m_display))) {
        if (!viewable(m_display, top))
            continue;
        if (windowPid(m_display, top, pidAtom) == pid)
            return true;
        // A window manager's frame holds the client one level down.
        for (Window client : children(m_display, top)) {
            if (windowPid(m_display, client, pidAtom) == pid && viewable(m_display, client))
                return true;
        }
    }
    return false;
}
