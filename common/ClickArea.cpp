/*
 * Paints an optional image at the widget's origin and emits clicked for a left press followed by a
 * left release inside its rectangle; FPressed carries the press over to the release.
 */
#include "common/ClickArea.h"

#include <QMouseEvent>
#include <QPainter>

ClickArea::ClickArea(QWidget* parent)
    : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    // The press and the moves stop here, so a press on the area never drags the window below.
    setAttribute(Qt::WA_NoMousePropagation);
}

void ClickArea::SetPicture(const QImage& picture, bool smooth) {
    FPicture = picture;
    FSmooth = smooth;
    update();
}

void ClickArea::paintEvent(QPaintEvent*) {
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, FSmooth);
    painter.drawImage(0, 0, FPicture);
}

void ClickArea::mousePressEvent(QMouseEvent* event) {
    // A press of another button clears the flag, so its later release never counts as a click.
    FPressed = event->button() == Qt::LeftButton;
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event) {
    // A release after the pointer left the rectangle still ends the press but emits nothing.
    const bool click = FPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    FPressed = false;
    if (click)
        emit clicked();
}
