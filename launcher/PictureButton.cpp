/*
 * Loads a skin picture with its black keyed out and keeps that as the source, with the copy
 * actually drawn beside it. SetTranslucent swaps the drawn copy, and a release of the left button
 * over the widget calls OnClick.
 */
#include "launcher/PictureButton.h"

#include "common/SkinPicture.h"
#include "launcher/LauncherRules.h"

#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(const QString& pictureFile, QWidget* parent)
    : QWidget(parent)
    , FSource(WithBlackKeyedOut(SkinPicture(pictureFile)))
    , FPicture(FSource) {
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::SetTranslucent(bool translucent) {
    FTranslucent = translucent;
    // The source stays untouched, so switching back to translucent restores the blended edges
    // without loading the picture again.
    FPicture = translucent ? FSource : HardEdged(FSource);
    update();
}

QRegion PictureButton::VisibleRegion() const {
    return OpaqueRegion(FPicture).translated(pos());
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Smoothing a cut picture would blend its edge with the transparent pixels around it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, FTranslucent);
    painter.drawImage(0, 0, FPicture);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the widget and released outside does nothing, and nothing happens while
    // OnClick is unset.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        OnClick)
        OnClick();
}
