#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// A picture that acts on a left click, with a hand cursor. Pure black pixels of
// the picture are see-through, like the window behind it.
class PictureButton : public QWidget {
public:
    PictureButton(const QString& pictureFile, QWidget* parent);

    std::function<void()> OnClick;

    // The pixels that show and take presses, in the parent's coordinates.
    QRegion VisibleRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage FPicture;
};
