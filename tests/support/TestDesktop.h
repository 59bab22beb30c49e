#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

// The desktop scripts/with-display was asked for: panel, plain, dual or dual-right.
QString DesktopName();

// The primary monitor's work area as scripts/with-display set the desktop up, in Qt's
// device-independent pixels: the margin stands for a panel at the bottom of every monitor.
QRect ExpectedPrimaryWorkArea();

// Where the widget's top-left corner is on the screen, a window of its own or not.
QPoint ScreenPosition(const QWidget* widget);
