#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// A picture that acts on a left click, with a hand cursor. Pure black pixels of
// the picture are see-through, like the window behind it. On a high-density display the
// picture drawn at twice the density is shown, at the same logical size.
class PictureButton : public QWidget {
public:
    PictureButton(const QString& pictureFile, QWidget* parent);

    std::function<void()> OnClick;

    // The pixels that show and take presses, in the parent's coordinates.
    QRegion VisibleRegion() const;

    // Without translucency (no compositor) the picture is cut at half alpha instead of blending.
    void SetTranslucent(bool translucent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage FSource;
    QImage FPicture;
    bool FTranslucent = true;
};
