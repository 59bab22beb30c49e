#include "game/uFormMain.h"

#include "common/Application.h"
#include "common/SkinFont.h"
#include "common/SkinPicture.h"
#include "common/uPublicUnit.h"
#include "game/GameWindowRules.h"
#include "game/TitleButton.h"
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
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

QPointer<TFormMain> FormMain;

namespace {

constexpr int TitleHeight = 26;
constexpr int FootHeight = 11;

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
                           Qt::WindowMinMaxButtonsHint) {
    setWindowTitle(Application::Title());
    setFont(SkinFont(QStringLiteral("Tahoma"), 11));
    CreateComponents();
    FormCreate();
}

TFormMain::~TFormMain() = default;

void TFormMain::CreateComponents() {
    pnlTitle = new QWidget(this);
    pnlTitle->setFixedHeight(TitleHeight);
    SetBackground(pnlTitle, Qt::red);
    imgTitleLeft = Picture(QStringLiteral(":/game/title_left.png"), false, pnlTitle);
    imgTitleLeft->setFixedSize(345, TitleHeight);
    imgTitleMiddle = Picture(QStringLiteral(":/game/title_middle.png"), true, pnlTitle);
    imgTitleRight = Picture(QStringLiteral(":/game/title_right.png"), true, pnlTitle);
    imgTitleRight->setFixedSize(198, TitleHeight);
    auto* titleLayout = new QHBoxLayout(pnlTitle);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    titleLayout->addWidget(imgTitleLeft);
    titleLayout->addWidget(imgTitleMiddle, 1);
    titleLayout->addWidget(imgTitleRight);

    // The buttons keep their places from the right end: the right image is always the bar's
    // last 198 pixels and draws them.
    const auto button = [this](int left, int width, void (TFormMain::*click)()) {
        auto* area = new TTitleButton(imgTitleRight);
        area->setGeometry(left, 0, width, TitleHeight);
        connect(area, &TTitleButton::clicked, this, click);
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
    connect(mitemFresh, &QAction::triggered, this, &TFormMain::mitemFreshClick);
    connect(mitemClearCache, &QAction::triggered, this, &TFormMain::mitemClearCacheClick);
    connect(test1, &QAction::triggered, this, &TFormMain::test1Click);

    // Sees every event of the application: the title images' mouse moves and the keys.
    qApp->installEventFilter(this);
}

void TFormMain::FormCreate() {
    AddNewFrame();
    SetBackground(this, QColor(149, 131, 78));
    // Filling the work area first also holds where no window manager maximises.
    setGeometry(platform::primaryWorkArea());
    setWindowState(Qt::WindowMaximized);
}

void TFormMain::AddNewFrame() {
    NewFrame = new TFrameWeb(Panel1);
    Panel1->layout()->addWidget(NewFrame);
    connect(NewFrame, &TFrameWeb::PageTitleChanged, Label1, &QLabel::setText);
    const QString url = GameUrl();
    if (!url.isEmpty())
        NewFrame->embeddedwb->load(QUrl(url));
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    imgFoot->setGeometry(0, height() - FootHeight, width(), FootHeight);
    imgFoot->lower();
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
    emit ReleasePopupManagerRequested();
    Application::Terminate();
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
    return ApplicationEvents1Message(watched, event);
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
    if (!RouteKeyToPage(NewFrame->HoldsFocus(), NewFrame->Busy(), key->key(), key->modifiers()))
        return false;
    // Claimed for the page: no shortcut acts on it. On its way in (the top-level window, then
    // the browser's widgets) the key goes on to the page; a widget around the page gets it only
    // as the page's unhandled key coming back, which no shortcut or focus movement may take.
    Msg->accept();
    return type == QEvent::ShortcutOverride || NewFrame->IsWidgetAroundPage(receiver);
}
