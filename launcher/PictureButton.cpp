#include "launcher/PictureButton.h"

#include "launcher/LauncherRules.h"

#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(const QString& pictureFile, QWidget* parent)
    : QWidget(parent)
    , FPicture(WithBlackKeyedOut(QImage(pictureFile))) {
    setCursor(Qt::PointingHandCursor);
}

QRegion PictureButton::VisibleRegion() const {
    return OpaqueRegion(FPicture).translated(pos());
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        OnClick)
        OnClick();
}
