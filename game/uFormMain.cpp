#include "game/uFormMain.h"

#include "common/Application.h"
#include "common/ClickArea.h"
#include "common/SkinFont.h"
#include "common/SkinPicture.h"
#include "common/uPublicUnit.h"
#include "game/GameWindowRules.h"
#include "game/PageDownloads.h"
#include "game/uFrameWeb.h"
#include "platform/Desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWindow>

#include <memory>
#include <utility>

QPointer<TFormMain> FormMain;

namespace {

constexpr int FootHeight = 11;

// The window's state and place are written this long after they last changed.
constexpr int SaveDelayMs = 400;
// One notch of a mouse wheel, in eighths of a degree.
constexpr int WheelNotch = 120;
// How long logging out waits for the page to empty its storage.
constexpr int StorageClearMs = 3000;

// What a page keeps of its own beside cookies: its local and session storage, databases and
// caches.
const QString ClearSiteStorageScript = QStringLiteral(
    "(function(){"
    "try{localStorage.clear();sessionStorage.clear();}catch(e){}"
    "try{indexedDB.databases().then(function(l){l.forEach(function(d){"
    "indexedDB.deleteDatabase(d.name);});});}catch(e){}"
    "try{caches.keys().then(function(k){k.forEach(function(n){caches.delete(n);});});}"
    "catch(e){}"
    "return true;})()");

QList<TScreenArea> ScreenAreas() {
    QList<TScreenArea> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return areas;
    areas.append({primary->geometry(), platform::primaryWorkArea()});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append({screen->geometry(), screen->availableGeometry()});
    }
    return areas;
}

QLabel* Picture(const QString& file, bool stretched, QWidget* parent) {
    auto* image = new QLabel(parent);
    image->setPixmap(SkinPixmap(file));
    image->setScaledContents(stretched);
    return image;
}

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

TFormMain::TFormMain()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint)
    , FSettingsFile(GameSettingsFileName())
    , FSaveTimer(new QTimer(this)) {
    FSaveTimer->setSingleShot(true);
    FSaveTimer->setInterval(SaveDelayMs);
    connect(FSaveTimer, &QTimer::timeout, this, &TFormMain::SaveSettings);
    setWindowTitle(Application::Title());
    setFont(SkinFont(QStringLiteral("Tahoma"), 11));
    CreateComponents();
    FormCreate();
}

TFormMain::~TFormMain() = default;

void TFormMain::CreateComponents() {
    pnlTitle = new QWidget(this);
    pnlTitle->setFixedHeight(TitleBarHeight);
    SetBackground(pnlTitle, Qt::red);
    imgTitleLeft = Picture(QStringLiteral(":/game/title_left.png"), false, pnlTitle);
    imgTitleLeft->setFixedSize(345, TitleBarHeight);
    imgTitleMiddle = Picture(QStringLiteral(":/game/title_middle.png"), true, pnlTitle);
    imgTitleRight = Picture(QStringLiteral(":/game/title_right.png"), true, pnlTitle);
    imgTitleRight->setFixedSize(198, TitleBarHeight);
    auto* titleLayout = new QHBoxLayout(pnlTitle);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    titleLayout->addWidget(imgTitleLeft);
    titleLayout->addWidget(imgTitleMiddle, 1);
    titleLayout->addWidget(imgTitleRight);

    // The buttons keep their places from the right end: the right image is always the bar's
    // last 198 pixels and draws them.
    const auto button = [this](int left, int width, void (TFormMain::*click)()) {
        auto* area = new ClickArea(imgTitleRight);
        area->setGeometry(left, 0, width, TitleBarHeight);
        connect(area, &ClickArea::clicked, this, click);
        return area;
    };
    imgSetting = button(57, 35, &TFormMain::imgSettingClick);
    imgMin = button(91, 34, &TFormMain::imgMinClick);
    imgMax = button(124, 33, &TFormMain::imgMaxClick);
    imgClose = button(156, 34, &TFormMain::imgCloseClick);

    Label1 = new QLabel(imgTitleLeft);
    Label1->setFont(SkinFont(QStringLiteral("微软雅黑"), 13));
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(labelPalette);
    Label1->setMaximumWidth(200);
    // A page title is shown as it is, markup included.
    Label1->setTextFormat(Qt::PlainText);
    // Drags through the text like through the artwork around it.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* labelLayout = new QHBoxLayout(imgTitleLeft);
    labelLayout->setContentsMargins(116, 3, 0, 0);
    labelLayout->addWidget(Label1, 0, Qt::AlignLeft | Qt::AlignTop);
    labelLayout->addStretch();

    imgFoot = Picture(QStringLiteral(":/game/foot.png"), true, this);
    Panel1 = new QWidget(this);
    SetBackground(Panel1, QColor(128, 128, 0));
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    formLayout->addWidget(pnlTitle);
    formLayout->addWidget(Panel1, 1);

    popmenuSetting = new QMenu(this);
    mitemFresh = popmenuSetting->addAction(QStringLiteral("刷新"));
    mitemClearCache = popmenuSetting->addAction(QStringLiteral("清理缓存"));
    test1 = popmenuSetting->addAction(QStringLiteral("test"));
    test1->setVisible(false);
    mitemFullScreen = popmenuSetting->addAction(QStringLiteral("全屏 (F11)"));
    mitemFullScreen->setCheckable(true);
    mitemZoomIn = popmenuSetting->addAction(QStringLiteral("放大"));
    mitemZoomOut = popmenuSetting->addAction(QStringLiteral("缩小"));
    mitemZoomReset = popmenuSetting->addAction(QStringLiteral("实际大小"));
    mitemMute = popmenuSetting->addAction(QStringLiteral("静音"));
    mitemMute->setCheckable(true);
    mitemLogOut = popmenuSetting->addAction(QStringLiteral("退出登录"));
    connect(mitemFresh, &QAction::triggered, this, &TFormMain::mitemFreshClick);
    connect(mitemClearCache, &QAction::triggered, this, &TFormMain::mitemClearCacheClick);
    connect(test1, &QAction::triggered, this, &TFormMain::test1Click);
    connect(mitemFullScreen, &QAction::triggered, this, &TFormMain::mitemFullScreenClick);
    connect(mitemZoomIn, &QAction::triggered, this, [this] { SetZoom(ZoomedIn(ZoomPercent())); });
    connect(mitemZoomOut, &QAction::triggered, this, [this] { SetZoom(ZoomedOut(ZoomPercent())); });
    connect(mitemZoomReset, &QAction::triggered, this, [this] { SetZoom(100); });
    connect(mitemMute, &QAction::triggered, this, &TFormMain::mitemMuteClick);
    connect(mitemLogOut, &QAction::triggered, this, &TFormMain::mitemLogOutClick);

    // Sees every event of the application: the title images' mouse moves and the keys.
    qApp->installEventFilter(this);
}

void TFormMain::FormCreate() {
    AddNewFrame();
    SetBackground(this, QColor(149, 131, 78));
    FSettings = FSavedSettings = LoadGameSettings(FSettingsFile);
    NewFrame->embeddedwb->setZoomFactor(FSettings.ZoomPercent / 100.0);
    NewFrame->embeddedwb->page()->setAudioMuted(FSettings.Muted);
    mitemMute->setChecked(FSettings.Muted);
    ApplyOpeningPlace();
}

void TFormMain::ApplyOpeningPlace() {
    const TOpening opening = OpeningPlace(FSettings, ScreenAreas());
    // Taking the rectangle first also holds where no window manager maximises, and puts the
    // window on the monitor it is maximised or full screen on.
    if (!opening.geometry.isEmpty())
        setGeometry(opening.geometry);
    switch (opening.show) {
    case TWindowShow::Maximized:
        setWindowState(Qt::WindowMaximized);
        break;
    case TWindowShow::FullScreen:
        SetFullScreen(true);
        break;
    case TWindowShow::Restored:
        FMaximizedBeforeFullScreen = false;
        break;
    }
}

void TFormMain::AddNewFrame() {
    NewFrame = new TFrameWeb(Panel1);
    Panel1->layout()->addWidget(NewFrame);
    connect(NewFrame, &TFrameWeb::PageTitleChanged, Label1, &QLabel::setText);
    QWebEngineView* const view = NewFrame->embeddedwb;
    QWebEnginePage* const page = view->page();
    // A game's own full-screen button takes the window full screen, and its exit brings it back.
    page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    connect(page, &QWebEnginePage::fullScreenRequested, this,
            [this](QWebEngineFullScreenRequest request) {
                request.accept();
                SetFullScreen(request.toggleOn());
            });
    // The zoom holds for every page of the game site, whatever the engine keeps per page.
    connect(page, &QWebEnginePage::loadFinished, this, [this, view] {
        const double factor = FSettings.ZoomPercent / 100.0;
        if (!qFuzzyCompare(view->zoomFactor(), factor))
            view->setZoomFactor(factor);
    });
    new TPageDownloads(page, this);
    const QString url = GameUrl();
    if (!url.isEmpty())
        view->load(QUrl(url));
}

void TFormMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Also when the window manager takes the window out of full screen by itself.
    const bool fullScreen = isFullScreen();
    pnlTitle->setVisible(!fullScreen);
    imgFoot->setVisible(!fullScreen);
    mitemFullScreen->setChecked(fullScreen);
    ScheduleSave();
}

void TFormMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    ScheduleSave();
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    imgFoot->setGeometry(0, height() - FootHeight, width(), FootHeight);
    imgFoot->lower();
    ScheduleSave();
}

void TFormMain::ScheduleSave() {
    FSaveTimer->start();
}

void TFormMain::SaveSettings() {
    FSaveTimer->stop();
    // A minimised window keeps the state and place it had before.
    if (isVisible() && !isMinimized()) {
        FSettings.Show = isFullScreen()  ? TWindowShow::FullScreen
                         : isMaximized() ? TWindowShow::Maximized
                                         : TWindowShow::Restored;
        FSettings.Place = frameGeometry();
    }
    if (FSettings != FSavedSettings && SaveGameSettings(FSettingsFile, FSettings))
        FSavedSettings = FSettings;
}

void TFormMain::SetFullScreen(bool on) {
    mitemFullScreen->setChecked(on);
    if (on == isFullScreen())
        return;
    if (on) {
        FMaximizedBeforeFullScreen = isMaximized();
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
        return;
    }
    Qt::WindowStates state = windowState() & ~Qt::WindowFullScreen;
    if (FMaximizedBeforeFullScreen)
        state |= Qt::WindowMaximized;
    setWindowState(state);
    // A page that asked for full screen leaves it too.
    NewFrame->embeddedwb->page()->triggerAction(QWebEnginePage::ExitFullScreen);
}

void TFormMain::mitemFullScreenClick() {
    SetFullScreen(!isFullScreen());
}

void TFormMain::SetZoom(int percent) {
    FSettings.ZoomPercent = percent;
    NewFrame->embeddedwb->setZoomFactor(percent / 100.0);
    ScheduleSave();
}

void TFormMain::mitemMuteClick() {
    FSettings.Muted = mitemMute->isChecked();
    NewFrame->embeddedwb->page()->setAudioMuted(FSettings.Muted);
    ScheduleSave();
}

void TFormMain::mitemLogOutClick() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("退出登录"),
                    QStringLiteral("确定要退出登录吗？"), QMessageBox::Ok | QMessageBox::Cancel,
                    this);
    box.setDefaultButton(QMessageBox::Ok);
    if (box.exec() != QMessageBox::Ok)
        return;
    QWebEnginePage* const page = NewFrame->embeddedwb->page();
    // The cookies go once the page has emptied its storage, or after a while without an answer.
    const auto ended = std::make_shared<bool>(false);
    const auto endLogin = [window = QPointer<TFormMain>(this), page, ended] {
        if (!window || std::exchange(*ended, true))
            return;
        page->profile()->cookieStore()->deleteAllCookies();
        page->profile()->clearHttpCache();
        emit window->LoggedOut();
    };
    page->runJavaScript(ClearSiteStorageScript, QWebEngineScript::ApplicationWorld,
                        [endLogin](const QVariant&) { endLogin(); });
    QTimer::singleShot(StorageClearMs, this, endLogin);
}

void TFormMain::imgMaxClick() {
    if (windowState().testFlag(Qt::WindowMaximized)) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        setGeometry(RestoredGeometry(QGuiApplication::primaryScreen()->geometry(),
                                     platform::primaryWorkArea()));
    } else {
        setGeometry(platform::primaryWorkArea());
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TFormMain::imgMinClick() {
    setWindowState(windowState() | Qt::WindowMinimized);
}

void TFormMain::imgCloseClick() {
    close();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    TCloseAction action = TCloseAction::caNone;
    FormClose(action);
    if (action == TCloseAction::caFree) {
        event->accept();
        deleteLater();
    } else {
        event->ignore();
    }
}

void TFormMain::FormClose(TCloseAction& Action) {
    Action = TCloseAction::caNone;
    if (FConfirmingClose)
        return;
    FConfirmingClose = true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("关闭窗口"),
                    QStringLiteral("确定要关闭客户端吗？"), QMessageBox::Ok | QMessageBox::Cancel,
                    this);
    box.setDefaultButton(QMessageBox::Ok);
    const bool confirmed = box.exec() == QMessageBox::Ok;
    FConfirmingClose = false;
    if (!confirmed)
        return;
    Action = TCloseAction::caFree;
    SaveSettings();
    emit EndRequested();
}

void TFormMain::imgSettingClick() {
    // Opens one pixel above the bottom of the title bar, at the button's left edge.
    const QPoint corner = imgSetting->mapTo(pnlTitle, QPoint(0, 0)) + QPoint(0, 25);
    popmenuSetting->popup(imgTitleLeft->mapToGlobal(corner));
}

void TFormMain::mitemFreshClick() {
    NewFrame->embeddedwb->reload();
}

void TFormMain::mitemClearCacheClick() {
    NewFrame->embeddedwb->page()->profile()->clearHttpCache();
    QMessageBox::information(this, Application::Title(), QStringLiteral("缓存清除完毕！"));
}

void TFormMain::test1Click() {
    Label1->setText(NewFrame->LocationURL());
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgTitleLeft || watched == imgTitleMiddle || watched == imgTitleRight) {
        if (event->type() == QEvent::MouseButtonPress)
            FMoveStarted = false;
        else if (event->type() == QEvent::MouseMove)
            imgTitleLeftMouseMove(static_cast<QMouseEvent*>(event));
        return false;
    }
    if (event->type() == QEvent::Wheel && BelongsHere(watched))
        return ZoomWheel(static_cast<QWheelEvent*>(event));
    if (WindowKey(watched, event))
        return true;
    return ApplicationEvents1Message(watched, event);
}

bool TFormMain::BelongsHere(QObject* receiver) const {
    if (receiver == windowHandle())
        return true;
    auto* widget = qobject_cast<QWidget*>(receiver);
    // The page's focus object is no widget: its keys are those of the focused widget.
    if (!widget && receiver == QGuiApplication::focusObject())
        widget = QApplication::focusWidget();
    return widget && widget->window() == this;
}

bool TFormMain::WindowKey(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool toggle = key->key() == Qt::Key_F11 && modifiers == Qt::NoModifier;
    const bool leave =
        key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && isFullScreen();
    if ((!toggle && !leave) || !BelongsHere(receiver))
        return false;
    event->accept();
    if (type == QEvent::KeyPress && !key->isAutoRepeat())
        SetFullScreen(toggle && !isFullScreen());
    return true;
}

bool TFormMain::ZoomKey(const QKeyEvent* key) {
    switch (ZoomKeyOf(key->key(), key->modifiers())) {
    case TZoomKey::None:
        return false;
    case TZoomKey::In:
        SetZoom(ZoomedIn(ZoomPercent()));
        break;
    case TZoomKey::Out:
        SetZoom(ZoomedOut(ZoomPercent()));
        break;
    case TZoomKey::Reset:
        SetZoom(100);
        break;
    }
    return true;
}

bool TFormMain::ZoomWheel(QWheelEvent* wheel) {
    if (!wheel->modifiers().testFlag(Qt::ControlModifier))
        return false;
    FZoomWheel += wheel->angleDelta().y();
    for (; FZoomWheel >= WheelNotch; FZoomWheel -= WheelNotch)
        SetZoom(ZoomedIn(ZoomPercent()));
    for (; FZoomWheel <= -WheelNotch; FZoomWheel += WheelNotch)
        SetZoom(ZoomedOut(ZoomPercent()));
    wheel->accept();
    return true;
}

void TFormMain::imgTitleLeftMouseMove(QMouseEvent* event) {
    // Only the left button alone drags: no other button, no Shift, Ctrl or Alt.
    if (FMoveStarted || event->buttons() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
        return;
    // The window manager takes the pointer from here to the release; asking it again before
    // it has done so would start a second move.
    if (QWindow* window = windowHandle())
        FMoveStarted = window->startSystemMove();
}

bool TFormMain::ApplicationEvents1Message(QObject* receiver, QEvent* Msg) {
    const QEvent::Type type = Msg->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    if (!NewFrame)
        return false;
    const auto* key = static_cast<QKeyEvent*>(Msg);
    if (!RouteKeyToPage(NewFrame->HoldsFocus(), NewFrame->Busy(), key->key(), key->modifiers())) {
        // Keys the page is not given: the zoom keys act at once.
        return type == QEvent::KeyPress && BelongsHere(receiver) && ZoomKey(key);
    }
    // Claimed for the page: no shortcut acts on it. On its way in (the top-level window, then
    // the browser's widgets) the key goes on to the page; a widget around the page gets it only
    // as the page's unhandled key coming back, which no shortcut or focus movement may take.
    Msg->accept();
    if (type == QEvent::ShortcutOverride)
        return true;
    if (!NewFrame->IsWidgetAroundPage(receiver))
        return false;
    // A zoom key the page left to the browser (did not prevent) zooms, as in browsers.
    if (type == QEvent::KeyPress)
        ZoomKey(key);
    return true;
}
