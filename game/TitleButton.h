#pragma once

#include <QWidget>

// A transparent click area with a hand cursor, laid over title artwork that draws the button.
class TTitleButton : public QWidget {
    Q_OBJECT
public:
    explicit TTitleButton(QWidget* parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool FPressed = false;
};
