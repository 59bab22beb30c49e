#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

// Runs xdotool (real pointer and key input through the X server) while this process keeps
// handling its events, then lets the input settle; true when it ran and succeeded in time.
bool RunXdotool(const QStringList& arguments);
// Runs xdotool without handling events (for windows of other processes) and returns what it
// printed, trimmed; empty when it did not end in time.
QString XdotoolOutput(const QStringList& arguments);
// The window the window manager reports as active (_NET_ACTIVE_WINDOW); 0 when none.
quint64 ActiveWindow();
// xdotool arguments that move the pointer to `screen`.
QStringList PointerTo(QPoint screen);
// The window manager's view of the X window `windowId`: the named properties as xprop prints them.
QString WindowProperties(quint64 windowId, const QStringList& names);
