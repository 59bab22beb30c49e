#include "launcher/uFormBack.h"

#include "common/Application.h"
#include "common/SkinPicture.h"
#include "common/uPublicUnit.h"
#include "launcher/LauncherRules.h"
#include "launcher/StartupSteps.h"
#include "platform/Compositor.h"
#include "platform/Desktop.h"
#include "platform/Folders.h"
#include "platform/WholeFile.h"
#include "web/InstanceSlot.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <future>
#include <optional>
#include <utility>

QPointer<TFormBack> FormBack;

namespace {

const QPoint LoginWindowOffset(400, 95);
const QPoint LaterInstanceOffset(40, 40);

QString ResourcePath(const QString& resourceName) {
    return QStringLiteral(":/launcher/") + resourceName + QStringLiteral(".png");
}

TLayeredPicture::TShown ShownPicture(const QImage& source, bool translucent) {
    const QImage picture = (translucent ? source : HardEdged(source))
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return {picture, OpaqueRegion(picture)};
}

struct TDecodedPicture {
    QByteArray bytes; // the PNG file
    TLayeredPicture layered;
};

// A high-density display shows the picture drawn at twice the density.
TDecodedPicture DecodePicture(const QString& resourceName, bool doubleDensity) {
    QFile resource(ResourcePath(resourceName));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    TDecodedPicture decoded;
    decoded.bytes = resource.readAll();
    if (doubleDensity)
        decoded.layered.source = QImageReader(DoubleDensityPath(ResourcePath(resourceName))).read();
    if (decoded.layered.source.isNull())
        decoded.layered.source = QImage::fromData(decoded.bytes, "PNG");
    return decoded;
}

bool DoubleDensityDisplay() {
    return qGuiApp && qGuiApp->devicePixelRatio() > 1.0;
}

// Used on the user-interface thread only.
std::optional<std::pair<QString, std::future<TDecodedPicture>>> preparedPicture;

} // namespace

TFormBack::TFormBack(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    FCompositor = new platform::CompositorWatch(this);
    connect(FCompositor, &platform::CompositorWatch::compositingChanged, this,
            &TFormBack::ApplyPicture);
    FormCreate();
}

TFormBack::~TFormBack() = default;

void TFormBack::FormCreate() {
    resize(1175, 750);
    setWindowTitle(Application::Title());
    DrawLayeredBackground(this, QStringLiteral("LoginBackImage"), 100);
}

void TFormBack::ShowLoginWindow(QWidget* window) {
    FLoginWindow = window;
    PlaceLoginWindow();
    window->show();
}

void TFormBack::SetLayeredPicture(TLayeredPicture picture, int constantAlpha) {
    FLayered = std::move(picture);
    ApplyPicture();
    setWindowOpacity(constantAlpha / 255.0);
}

void TFormBack::ApplyPicture() {
    const bool translucent = platform::translucencyShows(*FCompositor);
    std::optional<TLayeredPicture::TShown>& shown =
        translucent ? FLayered.translucent : FLayered.hardEdged;
    if (!shown)
        shown = ShownPicture(FLayered.source, translucent);
    // The other one is made again should the compositor come or go.
    (translucent ? FLayered.hardEdged : FLayered.translucent).reset();
    FPicture = shown->picture;
    if (!FPicture.isNull()) {
        resize(FPicture.deviceIndependentSize().toSize());
        setMask(shown->shape);
    }
    update();
    emit LayeredPictureChanged();
}

void TFormBack::setVisible(bool visible) {
    if (visible && FInFormShow)
        return;
    const bool showing = visible && !isVisible();
    if (showing && !FCentered)
        CenterInWorkArea();
    QWidget::setVisible(visible);
    // The login window is mapped after its background: some window managers (weston's for
    // XWayland) ignore raise requests and the owner, and keep the later window in front.
    if (showing) {
        FInFormShow = true;
        FormShow();
        FInFormShow = false;
    }
}

void TFormBack::CenterInWorkArea() {
    FCentered = true;
    const QRect workArea = platform::primaryWorkArea();
    if (workArea.isEmpty())
        return;
    // A later instance opens offset from the first, so the player sees that it opened.
    move(CentredInWorkArea(size(), workArea) +
         LaterInstanceOffset * ((web::instanceSlot() - 1) % 8));
}

void TFormBack::FormShow() {
    if (FLoginWindow)
        ShowLoginWindow(FLoginWindow);
    else
        emit LoginWindowWanted();
}

void TFormBack::PlaceLoginWindow() {
    if (!FLoginWindow)
        return;
    // Drawn inside this window, it moves with it.
    if (!FLoginWindow->isWindow()) {
        FLoginWindow->move(LoginWindowOffset);
        return;
    }
    FLoginWindow->move(pos() + LoginWindowOffset);
    FLoginWindow->raise();
    FLoginWindow->activateWindow();
}

void TFormBack::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    PlaceLoginWindow();
}

void TFormBack::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // A login window of its own goes with the minimised background and comes back with it.
    const bool wasMinimized =
        static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    const bool minimized = windowState() & Qt::WindowMinimized;
    const bool ownWindow = FLoginWindow && FLoginWindow->isWindow();
    if (minimized && !wasMinimized && ownWindow)
        FLoginWindow->hide();
    if (!minimized) {
        if (wasMinimized && ownWindow)
            FLoginWindow->show();
        PlaceLoginWindow();
    }
}

void TFormBack::mousePressEvent(QMouseEvent* event) {
    FormMouseDown(event->button(), event->position().toPoint());
}

void TFormBack::FormMouseDown(Qt::MouseButton button, QPoint position) {
    PlaceLoginWindow();
    // The system move loop follows the left button only; other buttons drag here.
    const bool systemMove =
        button == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove();
    if (!systemMove)
        FDragOffset = position;
}

void TFormBack::mouseMoveEvent(QMouseEvent* event) {
    if (FDragOffset && event->buttons() != Qt::NoButton)
        move(event->globalPosition().toPoint() - *FDragOffset);
}

void TFormBack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton)
        FDragOffset.reset();
}

void TFormBack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (FPicture.isNull()) {
        painter.fillRect(rect(), QColor(0x2a, 0x1d, 0x14));
        return;
    }
    // Smoothing a cut picture would blend its edge with the transparent pixels around it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          platform::translucencyShows(*FCompositor));
    painter.drawImage(0, 0, FPicture);
}

void TFormBack::closeEvent(QCloseEvent* event) {
    // The main window: closing it from the system ends the program.
    event->accept();
    emit EndRequested();
}

void PrepareLayeredBackground(const QString& resourceName) {
    // Cut for the screen as it is now; should a compositor come or go before the window shows,
    // the window cuts the picture again.
    const bool translucent = platform::translucencyShows(platform::CompositorWatch());
    preparedPicture = {resourceName,
                       std::async(std::launch::async, [resourceName, translucent,
                                                       doubleDensity = DoubleDensityDisplay()] {
                           TDecodedPicture decoded = DecodePicture(resourceName, doubleDensity);
                           (translucent ? decoded.layered.translucent : decoded.layered.hardEdged) =
                               ShownPicture(decoded.layered.source, translucent);
                           return decoded;
                       })};
}

void DrawLayeredBackground(TFormBack* window, const QString& resourceName, int percent) {
    TDecodedPicture decoded;
    if (preparedPicture && preparedPicture->first == resourceName)
        decoded = preparedPicture->second.get();
    else
        decoded = DecodePicture(resourceName, DoubleDensityDisplay());
    preparedPicture.reset();
    if (decoded.bytes.isEmpty())
        return;
    // Shown from the resource itself: writing the file first would only delay the first frame.
    window->SetLayeredPicture(std::move(decoded.layered), LayeredConstantAlpha(percent));
    AfterFirstFrame({window}, [bytes = decoded.bytes] {
        // No temporary folder (TMPDIR naming a missing one) must not mean the root folder.
        const QString folder = platform::tempFolderPath();
        if (!folder.isEmpty())
            // A file or link another user left under this name in a shared temporary folder is
            // replaced, never written through.
            platform::writeWholeFile(
                IncludeTrailingPathDelimiter(folder) + QStringLiteral("~vyrn.png"), bytes);
    });
}
