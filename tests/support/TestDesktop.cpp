/*
 * Tells the tests which desktop the display script set up and where the primary monitor's usable
 * area should be, given a bottom panel whose height is counted in X server pixels. It also
 * converts a widget's position to screen coordinates through its window.
 */
#include "tests/support/TestDesktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QString DesktopName() {
    return qEnvironmentVariable("QUELL_DESKTOP", QStringLiteral("panel"));
}

QRect ExpectedPrimaryWorkArea() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const int margin = DesktopName() == QLatin1String("plain") ? 0
                       : qEnvironmentVariableIntValue("QUELL_TASKBAR_HEIGHT") > 0
                           ? qEnvironmentVariableIntValue("QUELL_TASKBAR_HEIGHT")
                           : 40;
    // The margin is in the X server's pixels.
    const qreal ratio = primary->devicePixelRatio();
    const QRect monitor = primary->geometry();
    // The margin is subtracted in device pixels and the result is scaled back. For example, a
    // height of 1080 at ratio 2 gives 2160, minus 40 is 2120, which becomes 1060.
    const int deviceHeight = qRound(monitor.height() * ratio);
    return QRect(monitor.topLeft(),
                 QSize(monitor.width(), qRound((deviceHeight - margin) / ratio)));
}

QPoint ScreenPosition(const QWidget* widget) {
    return widget->mapTo(widget->window(), QPoint(0, 0)) + widget->window()->pos();
}
