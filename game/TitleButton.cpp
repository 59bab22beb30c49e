#include "game/TitleButton.h"

#include <QMouseEvent>

TTitleButton::TTitleButton(QWidget* parent)
    : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

void TTitleButton::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
}

// Taken here, so a press on a button never drags the window through the artwork below.
void TTitleButton::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void TTitleButton::mouseReleaseEvent(QMouseEvent* event) {
    // A click is a left press and release both on the button.
    const bool click = FPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    FPressed = false;
    if (click)
        emit clicked();
}
