#include "common/Application.h"
#include "common/ClickArea.h"
#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "tests/support/LauncherSite.h"
#include "tests/support/LauncherWindows.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/XInput.h"

#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// The launcher's windows over a table of desktops: monitor size with a panel margin, no margin,
// the primary monitor right of another one, scale factors 1.5 and 2, with and without a
// compositor, and as in a Wayland session's X display ("wl": the login window is drawn inside the
// background window). Each row runs this whole test (scripts/with-display, tests/CMakeLists.txt);
// the plain run is 1920 x 1080 with a panel margin and no compositor.
// Screen: 1280x720 QUELL_SCREEN=1280x720x24
// Screen: 1366x768 QUELL_SCREEN=1366x768x24
// Screen: 1920x1080-plain QUELL_DESKTOP=plain
// Screen: 1366x768-dual-right QUELL_DESKTOP=dual-right QUELL_SCREEN=1366x768x24
// Screen: 1920x1080-dual-right QUELL_DESKTOP=dual-right
// Screen: 1920x1080-scale1.5 QT_SCALE_FACTOR=1.5
// Screen: 2560x1440-scale2 QUELL_SCREEN=2560x1440x24 QT_SCALE_FACTOR=2
// Screen: 1920x1080-composited QUELL_COMPOSITE=1
// Screen: 1920x1080-scale1.5-composited QT_SCALE_FACTOR=1.5 QUELL_COMPOSITE=1
// Screen: 1920x1080-wl WAYLAND_DISPLAY=quell-none QT_QPA_PLATFORM=xcb
// Screen: 1920x1080-scale1.5-wl QT_SCALE_FACTOR=1.5 WAYLAND_DISPLAY=quell-none QT_QPA_PLATFORM=xcb

namespace {

// Nothing of either window's skin is this dark; a black halo or band is (the colour channels of
// a pixel that is not blended with what lies below).
constexpr int NearBlack = 2;
const QColor Backdrop(40, 200, 90);

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(15000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The window's rectangle on the X screen, in device pixels, as the X server has it.
QRect DeviceGeometry(const QWidget* window) {
    const QString info =
        Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())});
    const auto value = [&](const char* label) {
        const QRegularExpression pattern(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height")};
}

// Where the login window's top-left corner is on the X screen, in device pixels: a window of its
// own, or drawn inside the background (a Wayland session's X display).
QPoint LoginDeviceTopLeft() {
    if (FormLogin->isWindow())
        return DeviceGeometry(FormLogin).topLeft();
    const qreal ratio = FormBack->devicePixelRatioF();
    return DeviceGeometry(FormBack).topLeft() +
           QPoint(qRound(FormLogin->x() * ratio), qRound(FormLogin->y() * ratio));
}

// Where the login window's top-left corner is on the screen, in logical pixels.
QPoint LoginPosition() {
    return FormLogin->isWindow() ? FormLogin->pos() : FormBack->pos() + FormLogin->pos();
}

QImage GrabScreen() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    Run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// What the X screen shows, in device pixels, once two looks in a row agree (a compositor paints
// a little after the windows do).
QImage ScreenShot() {
    QImage previous = GrabScreen();
    for (int look = 0; look < 20; ++look) {
        QTest::qWait(250);
        QImage current = GrabScreen();
        if (current == previous)
            return current;
        previous = current;
    }
    return previous;
}

bool IsNearBlack(QRgb pixel) {
    return qRed(pixel) <= NearBlack && qGreen(pixel) <= NearBlack && qBlue(pixel) <= NearBlack;
}

// A plain coloured window under the launcher: every pixel the launcher leaves see-through shows
// this colour, and a black edge stands out against it.
class BackdropWindow : public QWidget {
public:
    BackdropWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Backdrop); }
};

} // namespace

class tst_Screens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void backgroundOpensInsideThePrimaryWorkArea();
    void loginOffsetIsExactInDevicePixels();
    void picturesMatchTheDisplayDensity();
    void edgesShowNoBlackAndTransparentPixelsShowWhatIsBelow();
    void edgesFollowACompositorStartingAndEnding();
    void restoredGameWindowStaysInsideTheWorkArea();

private:
    void ShowLauncherAtItsOffset();
    void VerifyNoBlackAndExactMasks();
    static qreal Scale();

    LauncherSite m_site;
};

void tst_Screens::initTestCase() {
    QVERIFY2(m_site.start(), qPrintable(m_site.sim.errorString()));
}

void tst_Screens::cleanup() {
    QVERIFY(CloseLauncher());
}

qreal tst_Screens::Scale() {
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

void tst_Screens::ShowLauncherAtItsOffset() {
    QVERIFY(ShowLauncher());
    QTRY_COMPARE(LoginPosition(), FormBack->pos() + LoginOffset);
}

void tst_Screens::backgroundOpensInsideThePrimaryWorkArea() {
    ShowLauncherAtItsOffset();
    const QRect workArea = ExpectedPrimaryWorkArea();
    const QRect back = FormBack->frameGeometry();
    // At a fractional scale Qt may round the window's device size down by one pixel.
    const QSize size = FormBack->size();
    QVERIFY2(qAbs(size.width() - 1170) <= (Scale() == qRound(Scale()) ? 0 : 1) &&
                 qAbs(size.height() - 750) <= (Scale() == qRound(Scale()) ? 0 : 1),
             qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    QVERIFY2(back.top() >= workArea.top() && back.left() >= workArea.left(),
             qPrintable(QStringLiteral("background %1,%2 above or left of the work area")
                            .arg(back.left())
                            .arg(back.top())));
    if (back.width() <= workArea.width())
        QVERIFY(back.right() <= workArea.right());
    if (back.height() <= workArea.height())
        QVERIFY(back.bottom() <= workArea.bottom());
    // Centred where it fits.
    if (workArea.contains(back))
        QVERIFY(qAbs(back.center().y() - workArea.center().y()) <= 1);
    QVERIFY(qAbs(back.center().x() - workArea.center().x()) <= 1 || back.left() == workArea.left());
}

void tst_Screens::loginOffsetIsExactInDevicePixels() {
    ShowLauncherAtItsOffset();
    FormBack->move(FormBack->pos() + QPoint(7, 3));
    QTRY_COMPARE(LoginPosition(), FormBack->pos() + LoginOffset);
    QTest::qWait(200);
    const QPoint offset = LoginDeviceTopLeft() - DeviceGeometry(FormBack).topLeft();
    // At 1.5 the 95 logical pixels are 142.5 device pixels: either neighbour is exact.
    QVERIFY2(qAbs(offset.x() - LoginOffset.x() * Scale()) <= 0.5 &&
                 qAbs(offset.y() - LoginOffset.y() * Scale()) <= 0.5,
             qPrintable(QStringLiteral("device offset %1,%2 at scale %3")
                            .arg(offset.x())
                            .arg(offset.y())
                            .arg(Scale())));
}

void tst_Screens::picturesMatchTheDisplayDensity() {
    FormBack = new TFormBack();
    const qreal ratio = Scale() > 1 ? 2 : 1;
    QCOMPARE(FormBack->LayeredPicture().devicePixelRatio(), ratio);
    QCOMPARE(FormBack->LayeredPicture().size(), QSize(1170, 750) * ratio);
    QCOMPARE(FormBack->size(), QSize(1170, 750));
}

// The screen under the launcher is compared pixel by pixel with the pictures: no black anywhere
// on either window (no halo round the background's silhouette, no black resize band, no black
// left by the login window's mask), the backdrop wherever the background picture is fully
// transparent, and the picture wherever it is fully opaque.
void tst_Screens::edgesShowNoBlackAndTransparentPixelsShowWhatIsBelow() {
    BackdropWindow backdrop;
    backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    ShowLauncherAtItsOffset();
    VerifyNoBlackAndExactMasks();
}

// A compositor started while the launcher shows brings the soft edges back; once it ends they
// are cut again, and neither window shows black.
void tst_Screens::edgesFollowACompositorStartingAndEnding() {
    if (!qEnvironmentVariableIsEmpty("QUELL_COMPOSITE"))
        QSKIP("a compositor runs on this desktop from the start");
    BackdropWindow backdrop;
    backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    ShowLauncherAtItsOffset();
    // A pixel of the background's soft rim, partly transparent in the picture.
    const auto rimIsSoft = [] {
        const QImage& shown = FormBack->LayeredPicture();
        const QPoint rim = QPoint(1164, 395) * shown.devicePixelRatio();
        const int alpha = qAlpha(shown.pixel(rim));
        return alpha > 0 && alpha < 255;
    };
    QVERIFY(!rimIsSoft());

    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), QStringList());
    QVERIFY2(compositor.waitForStarted(5000), qPrintable(compositor.errorString()));
    QTRY_VERIFY(rimIsSoft());
    compositor.terminate();
    QVERIFY(compositor.waitForFinished(5000));
    QTRY_VERIFY(!rimIsSoft());
    VerifyNoBlackAndExactMasks();
}

void tst_Screens::VerifyNoBlackAndExactMasks() {
    FormBack->raise();
    FormLogin->raise();

    const QImage screen = ScreenShot();
    QVERIFY(!screen.isNull());
    const QRect back = DeviceGeometry(FormBack).intersected(screen.rect());
    const QRect browser(LoginDeviceTopLeft() + LoginBrowserGeometry.topLeft() * Scale(),
                        LoginBrowserGeometry.size() * Scale());
    QImage picture(QStringLiteral(":/launcher/LoginBackImage.png"));
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    const auto alphaAround = [&](QPoint logical, bool (*test)(int)) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint at = logical + QPoint(dx, dy);
                const int alpha = picture.rect().contains(at) ? qAlpha(picture.pixel(at)) : 0;
                if (!test(alpha))
                    return false;
            }
        return true;
    };

    int black = 0;
    int notBackdrop = 0;
    int notPicture = 0;
    QPoint firstBlack;
    for (int y = back.top(); y <= back.bottom(); ++y) {
        for (int x = back.left(); x <= back.right(); ++x) {
            const QPoint device(x, y);
            if (browser.contains(device))
                continue;
            const QRgb shown = screen.pixel(device);
            if (IsNearBlack(shown)) {
                if (black++ == 0)
                    firstBlack = device;
            }
            const QPoint logical = ((device - back.topLeft()) / Scale());
            const bool isBackdrop = shown == Backdrop.rgb();
            if (alphaAround(logical, [](int alpha) { return alpha == 0; }) && !isBackdrop)
                ++notBackdrop;
            if (alphaAround(logical, [](int alpha) { return alpha == 255; }) && isBackdrop)
                ++notPicture;
        }
    }
    QVERIFY2(black == 0, qPrintable(QStringLiteral("%1 black pixels, the first at %2,%3")
                                        .arg(black)
                                        .arg(firstBlack.x())
                                        .arg(firstBlack.y())));
    QCOMPARE(notBackdrop, 0);
    QCOMPARE(notPicture, 0);
}

void tst_Screens::restoredGameWindowStaysInsideTheWorkArea() {
    FormMain = new TFormMain();
    FormMain->show();
    QVERIFY(QTest::qWaitForWindowActive(FormMain));
    QCOMPARE(FormMain->imgTitleLeft->pixmap().devicePixelRatio(), Scale() > 1 ? 2.0 : 1.0);

    // The player's clicks on the maximise button, in device pixels: maximised, then restored.
    const auto clickMaximiseButton = [] {
        const QPoint button =
            DeviceGeometry(FormMain).topLeft() +
            FormMain->imgMax->mapTo(FormMain, FormMain->imgMax->rect().center()) * Scale();
        return RunXdotool(PointerTo(button)) &&
               RunXdotool({QStringLiteral("click"), QStringLiteral("1")});
    };
    if (!FormMain->isMaximized()) {
        QVERIFY(clickMaximiseButton());
        QTRY_VERIFY(FormMain->isMaximized());
        QTest::qWait(300);
    }
    QVERIFY(clickMaximiseButton());
    QTRY_VERIFY(!FormMain->isMaximized());
    QTest::qWait(300);

    const QRect workArea = ExpectedPrimaryWorkArea();
    const QRect restored = FormMain->frameGeometry();
    QVERIFY2(workArea.contains(restored),
             qPrintable(QStringLiteral("restored %1,%2 %3x%4 outside the work area %5,%6 %7x%8")
                            .arg(restored.left())
                            .arg(restored.top())
                            .arg(restored.width())
                            .arg(restored.height())
                            .arg(workArea.left())
                            .arg(workArea.top())
                            .arg(workArea.width())
                            .arg(workArea.height())));
    if (workArea.width() >= 1026 && workArea.height() >= 719)
        QCOMPARE(restored.size(), QSize(1026, 717));
}

QTEST_MAIN(tst_Screens)
#include "tst_Screens.moc"
