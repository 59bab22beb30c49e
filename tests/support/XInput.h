#pragma once

#include <QPoint>
#include <QStringList>

// Runs xdotool (real pointer and key input through the X server) while this process keeps
// handling its events, then lets the input settle; true when it ran and succeeded in time.
bool RunXdotool(const QStringList& arguments);
// xdotool arguments that move the pointer to `screen`.
QStringList PointerTo(QPoint screen);
