#pragma once

#include <QImage>
#include <QWidget>

// A place on a window that acts on a click, with a hand cursor: a left press and release both
// on it. It takes the press and the moves, so a press on it never drags the window below.
// Without a picture it is transparent, laid over artwork that draws the button.
class ClickArea : public QWidget {
    Q_OBJECT
public:
    explicit ClickArea(QWidget* parent);

    // Shows `picture` at the area's top-left corner; `smooth` as QPainter's smooth scaling,
    // which would blend the edge of a picture cut at half alpha with the pixels around it.
    void SetPicture(const QImage& picture, bool smooth);
    const QImage& Picture() const { return FPicture; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click: a left press, then a release on the area.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage FPicture;
    bool FSmooth = true;
    bool FPressed = false;
};
