#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <optional>

namespace platform {
class CompositorWatch;
}

// A background picture made ready to show: as it is, and cut for a screen without a compositor,
// each with the part that takes presses. Either may be made ahead (on a worker thread) or when
// first needed.
struct TLayeredPicture {
    struct TShown {
        QImage picture; // premultiplied, as the window draws it
        QRegion shape;
    };
    QImage source;
    std::optional<TShown> translucent;
    std::optional<TShown> hardEdged;
};

// The launcher's main window during the login stage: the background picture with its own
// per-pixel transparency, carrying the login window at a fixed offset.
class TFormBack : public QWidget {
    Q_OBJECT
public:
    explicit TFormBack(QWidget* parent = nullptr);
    ~TFormBack() override;

    // Carries `window` at the login window's offset from now on (inside this window when it is
    // a child of it), and shows it there.
    void ShowLoginWindow(QWidget* window);

    // The picture shown as the window's whole content, at the picture's own logical size;
    // presses on fully transparent pixels go to what lies below. `constantAlpha` 0..255 dims it
    // all. Without a compositor the picture is cut at half alpha, so no edge shows black.
    void SetLayeredPicture(TLayeredPicture picture, int constantAlpha);
    const QImage& LayeredPicture() const { return FPicture; }

    // The show handler runs before the window first reaches the screen.
    void setVisible(bool visible) override;

signals:
    // The picture or its cut changed (a compositor started or ended).
    void LayeredPictureChanged();
    // Shown without a login window to carry.
    void LoginWindowWanted();
    // Closed by the system: the program is to end.
    void EndRequested();

protected:
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormMouseDown(Qt::MouseButton button, QPoint position);
    void PlaceLoginWindow();
    void CenterInWorkArea();
    void ApplyPicture();

    QPointer<QWidget> FLoginWindow;
    platform::CompositorWatch* FCompositor = nullptr;
    TLayeredPicture FLayered;
    QImage FPicture;
    // A drag by a button the system move loop does not follow: the press point in the window.
    std::optional<QPoint> FDragOffset;
    bool FInFormShow = false;
    bool FCentered = false;
};

// Starts decoding the PNG resource `resourceName` on a worker thread for the next
// DrawLayeredBackground of it, so the picture is ready when the window is built.
void PrepareLayeredBackground(const QString& resourceName);

// Shows the PNG resource `resourceName` in `window` with the opacity `percent` (outside 0..100
// counts as 100), and writes it to "~vyrn.png" in the temporary folder once the window has
// first been drawn.
void DrawLayeredBackground(TFormBack* window, const QString& resourceName, int percent);

extern QPointer<TFormBack> FormBack;
