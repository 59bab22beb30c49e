/*
 * Builds the borderless login window: a fixed layout of six picture buttons and a web view showing
 * the login page, drawn over the background window. The window is mostly see-through. Its mask is
 * the union of the browser rectangle, the opaque pixels of each button picture and the resize
 * bands, and it is rebuilt when the size or the compositor state changes, and also on a move when
 * there is no compositor. A left press in a band resizes the window: through the system when it is
 * a top-level window, by following the mouse when it is a child of the background. Closing frees
 * the window and, unless CloseForGame cleared the flag first, emits EndRequested.
 */
#include "launcher/uFormLogin.h"

#include "common/Application.h"
#include "common/ClickArea.h"
#include "common/HostSettings.h"
#include "common/SkinFont.h"
#include "common/SkinPicture.h"
#include "launcher/LauncherRules.h"
#include "launcher/LoginPage.h"
#include "platform/Compositor.h"
#include "platform/Desktop.h"
#include "web/PageRecovery.h"
#include "web/SiteRetry.h"
#include "web/WebView.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QWebEngineView>
#include <QWindow>

// Being a QPointer, it reads null once the window it points to is destroyed.
QPointer<TFormLogin> FormLogin;

namespace {

// None maps to no edges, so a press outside the bands starts no resize.
Qt::Edges EdgesOf(ResizeZone zone) {
    switch (zone) {
    case ResizeZone::Right:
        return Qt::RightEdge;
    case ResizeZone::Bottom:
        return Qt::BottomEdge;
    case ResizeZone::BottomRight:
        return Qt::RightEdge | Qt::BottomEdge;
    case ResizeZone::None:
        break;
    }
    return {};
}

// None gives the arrow, which also resets the cursor when the mouse leaves a band.
Qt::CursorShape CursorOf(ResizeZone zone) {
    switch (zone) {
    case ResizeZone::Right:
        return Qt::SizeHorCursor;
    case ResizeZone::Bottom:
        return Qt::SizeVerCursor;
    case ResizeZone::BottomRight:
        return Qt::SizeFDiagCursor;
    case ResizeZone::None:
        break;
    }
    return Qt::ArrowCursor;
}

// A window of its own over the background; where the window system places top-level windows
// itself, a part of the background window, so it stays at its offset and in front.
Qt::WindowFlags LoginWindowFlags(const QWidget* background) {
    // Without a background this always gives a frameless top-level window.
    if (background && !platform::placesTopLevelWindows())
        return Qt::Widget;
    return Qt::Window | Qt::FramelessWindowHint;
}

} // namespace

// Each address joins an origin from HostSettings with a fixed path and query.
QUrl LoginPageUrl() {
    return HostSettings::Address(HostSettings::GameSiteOrigin(), "/gameQuell/");
}
QUrl HomePageUrl() {
    return HostSettings::Address(HostSettings::GameSiteOrigin(), "/");
}
QUrl PayPageUrl() {
    return HostSettings::Address(HostSettings::PaySiteOrigin(), "/index.php?step=3&game_id=147");
}
QUrl ForumPageUrl() {
    return HostSettings::Address(HostSettings::ForumOrigin(), "/index.php?gid=1698");
}
QUrl ServicePageUrl() {
    return HostSettings::Address(HostSettings::ServiceSiteOrigin(), "/service.html");
}

// The flags are chosen from `parent` before the widget exists. CreateComponents must run before
// FormCreate, because FormCreate's UpdateInputMask reads the browser's geometry and the button
// list.
TFormLogin::TFormLogin(QWidget* parent, TLoginPage* loginPage)
    : QWidget(parent, LoginWindowFlags(parent))
    , browserPage(loginPage) {
    CreateComponents();
    FormCreate();
}

TFormLogin::~TFormLogin() = default;

void TFormLogin::CreateComponents() {
    // The button and browser geometries below are absolute positions within this 716x486 layout.
    resize(716, 486);
    setMouseTracking(true);
    setFont(SkinFont(QStringLiteral("Tahoma"), 11));

    // The keyed picture is kept beside its button so that ApplyTranslucency can cut it again from
    // the same source whenever the compositor state changes.
    const auto picture = [this](const char* name, const char* file, QRect geometry,
                                void (TFormLogin::*handler)()) {
        auto* button = new ClickArea(this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(geometry);
        const QImage image =
            WithBlackKeyedOut(SkinPicture(QStringLiteral(":/launcher/") + QLatin1String(file)));
        button->SetPicture(image, true);
        FButtonPictures.append({button, image});
        connect(button, &ClickArea::clicked, this, handler);
        return button;
    };
    imgClose = picture("imgClose", "close.png", {672, 4, 34, 36}, &TFormLogin::imgCloseClick);
    imgMin = picture("imgMin", "min.png", {641, 9, 31, 31}, &TFormLogin::imgMinClick);
    Image1 = picture("Image1", "home.png", {15, 50, 112, 53}, &TFormLogin::Image1Click);
    Image2 = picture("Image2", "pay.png", {127, 50, 114, 53}, &TFormLogin::Image2Click);
    Image3 = picture("Image3", "forum.png", {436, 50, 110, 53}, &TFormLogin::Image3Click);
    Image4 = picture("Image4", "service.png", {546, 50, 134, 53}, &TFormLogin::Image4Click);

    browser = new QWebEngineView(this);
    browser->setObjectName(QStringLiteral("browser"));
    browser->setGeometry(13, 105, 665, 370);
    // This needs `browser` to exist, since the page is attached to it.
    AdoptLoginPage();
    browser->setFocus();

    // Applied once at once as well, so the first state matches the screen before any change signal
    // arrives.
    FCompositor = new platform::CompositorWatch(this);
    connect(FCompositor, &platform::CompositorWatch::compositingChanged, this,
            &TFormLogin::ApplyTranslucency);
    ApplyTranslucency();
}

// The resize bands and the paint both read these, so they are redone here.
void TFormLogin::SetBackgroundPicture(const QWidget* background, const QImage& picture) {
    FBackground = background;
    FBackgroundPicture = picture;
    ApplyTranslucency();
}

void TFormLogin::FormCreate() {
    FCLoseAndFree = true;
    setWindowTitle(Application::Title());

    // Black is the key colour: the bare background is see-through and lets presses through,
    // so only the pictures and the browser show over the background window.
    setAttribute(Qt::WA_TranslucentBackground);
    // This needs the buttons and the browser that CreateComponents made.
    UpdateInputMask();
}

void TFormLogin::setVisible(bool visible) {
    // FClosed is set before deleteLater, so a show that arrives between the close and the deletion
    // is dropped.
    if (visible && FClosed)
        return;
    QWidget::setVisible(visible);
}

void TFormLogin::closeEvent(QCloseEvent* event) {
    // FormClose always replaces this with caFree; caNone would keep the window open.
    TCloseAction action = TCloseAction::caHide;
    FormClose(action);
    if (action == TCloseAction::caNone) {
        event->ignore();
        return;
    }
    event->accept();
    if (action != TCloseAction::caFree)
        return;
    FClosed = true;
    // Freed later: handlers of this window may still be on the stack (a browser callback).
    deleteLater();
}

void TFormLogin::FormClose(TCloseAction& Action) {
    Action = TCloseAction::caFree;
    if (FCLoseAndFree)
        emit EndRequested();
}

// The flag is cleared before close() so that FormClose frees the window without emitting
// EndRequested.
void TFormLogin::CloseForGame() {
    FCLoseAndFree = false;
    close();
}

void TFormLogin::AdoptLoginPage() {
    // The page is parented to the browser, so it goes with the view.
    if (!browserPage)
        browserPage = new TLoginPage();
    browserPage->setParent(browser);
    browser->setPage(browserPage);
    web::applyBrowserOptions(browser, LoginBrowserOptions);
    new web::PageRecovery(browser);
    new web::SiteRetry(browser);
    connect(browserPage, &TLoginPage::GameEntered, this, &TFormLogin::EnterGame);
}

void TFormLogin::EnterGame() {
    // Nothing opens any more once the program is ending.
    if (Application::Terminated())
        return;
    // The flag is set before the emit, so receivers already see it.
    FormLoginShow = true;
    // The owner opens the game window, then closes this one for the game.
    emit GameEntered();
}

void TFormLogin::imgCloseClick() {
    close();
}

void TFormLogin::imgMinClick() {
    emit BackgroundMinimizeRequested();
}

void TFormLogin::Image1Click() {
    QDesktopServices::openUrl(HomePageUrl());
}
void TFormLogin::Image2Click() {
    QDesktopServices::openUrl(PayPageUrl());
}
void TFormLogin::Image3Click() {
    QDesktopServices::openUrl(ForumPageUrl());
}
void TFormLogin::Image4Click() {
    QDesktopServices::openUrl(ServicePageUrl());
}

void TFormLogin::UpdateInputMask() {
    // Each button's opaque region is moved to the button's position; for example, imgClose's
    // region is shifted by (672,4).
    QRegion visible = ResizeBands() + browser->geometry();
    for (const auto& [button, picture] : std::as_const(FButtonPictures))
        visible += OpaqueRegion(button->Picture()).translated(button->pos());
    setMask(visible);
}

void TFormLogin::ApplyTranslucency() {
    const bool translucent = platform::translucencyShows(*FCompositor);
    // Without translucency (no compositor) a picture is cut at half alpha instead of blending.
    for (const auto& [button, picture] : std::as_const(FButtonPictures))
        button->SetPicture(translucent ? picture : HardEdged(picture), translucent);
    UpdateInputMask();
    update();
}

// The resize bands take presses. With a compositor they are see-through; without one they would
// show black, so they show the background picture under them, and only where it is opaque.
QRegion TFormLogin::ResizeBands() const {
    const QRegion bands = ResizeZonesRegion(size());
    if (platform::translucencyShows(*FCompositor))
        return bands;
    if (!FBackground)
        return {};
    // The background's mask is moved into this window's coordinates, so a band keeps presses only
    // where the picture under it is opaque.
    return bands.intersected(FBackground->mask().translated(BackgroundOrigin()));
}

QPoint TFormLogin::BackgroundOrigin() const {
    // A top-level window takes the difference of two screen positions. A child's pos() is relative
    // to the background, so a child at (100,80) gives an origin of (-100,-80).
    return isWindow() ? FBackground->pos() - pos() : -pos();
}

void TFormLogin::paintEvent(QPaintEvent*) {
    // With a compositor nothing is painted, and the translucent background leaves the bands
    // see-through.
    if (platform::translucencyShows(*FCompositor) || !FBackground)
        return;
    QPainter painter(this);
    painter.setClipRegion(ResizeBands());
    // The picture is drawn at the background's origin, so each band pixel matches the background
    // window beneath it.
    painter.drawImage(BackgroundOrigin(), FBackgroundPicture);
}

void TFormLogin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bands depend on the size, so the mask follows it.
    UpdateInputMask();
}

void TFormLogin::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The bands' shape follows the background under them.
    if (!platform::translucencyShows(*FCompositor))
        UpdateInputMask();
}

void TFormLogin::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        FormDragMsg(event->position().toPoint(), event->globalPosition().toPoint());
}

void TFormLogin::mouseMoveEvent(QMouseEvent* event) {
    if (FResizeDrag) {
        // Example: a press at (500,400) with a size of 716x486 and the mouse now at (530,410)
        // gives 746x496 for BottomRight, or 746x486 for Right alone.
        const QPoint moved = event->globalPosition().toPoint() - FResizeDrag->from;
        QSize size = FResizeDrag->size;
        if (FResizeDrag->edges & Qt::RightEdge)
            size.rwidth() += moved.x();
        if (FResizeDrag->edges & Qt::BottomEdge)
            size.rheight() += moved.y();
        // Keeps the size at least 1x1 however far the mouse goes left or up.
        resize(size.expandedTo(QSize(1, 1)));
        return;
    }
    // Without a press point only the cursor is updated.
    FormDragMsg(event->position().toPoint(), std::nullopt);
}

void TFormLogin::mouseReleaseEvent(QMouseEvent* event) {
    // buttons() excludes the released one, so the drag ends only when no button is still held.
    if (event->buttons() == Qt::NoButton)
        FResizeDrag.reset();
}

void TFormLogin::FormDragMsg(QPoint cursor, std::optional<QPoint> pressedAt) {
    const ResizeZone zone = ResizeZoneAt(cursor, rect());
    setCursor(CursorOf(zone));
    if (!pressedAt || zone == ResizeZone::None)
        return;
    // Inside the background there is no window of its own for the system to resize.
    if (isWindow()) {
        // Before a native window exists there is no handle, and the press does nothing.
        if (windowHandle())
            windowHandle()->startSystemResize(EdgesOf(zone));
        return;
    }
    // mouseMoveEvent grows the starting size by the mouse's travel from this press point.
    FResizeDrag = TResizeDrag{EdgesOf(zone), *pressedAt, size()};
}
