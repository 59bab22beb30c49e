#include "common/Application.h"
#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "launcher/uLauncher.h"
#include "tests/support/EventCounter.h"
#include "tests/support/LauncherSite.h"
#include "tests/support/LauncherWindows.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/XInput.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QWindow>

// A Wayland session's X display (XWayland), where the login window is drawn inside the background
// window; the plain run is an X desktop, where it is a window of its own.
// Screen: wayland-session WAYLAND_DISPLAY=quell-none QT_QPA_PLATFORM=xcb

namespace {

// Points of the background picture: outside its shape, and on the banner.
const QPoint TransparentPixel(4, 4);
const QPoint OpaquePixel(230, 420);

class PressRecorder : public QWidget {
public:
    PressRecorder()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

class tst_FormBack : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pictureIsRewrittenToTheTemporaryFolderOnEveryStart();
    void pictureShowsWithoutATemporaryFolder();
    void opacity_data();
    void opacity();
    void showCreatesTheLoginWindowOnceAtItsOffset();
    void dragWithAnyButtonCarriesTheLoginWindow_data();
    void dragWithAnyButtonCarriesTheLoginWindow();
    void minimiseAndRestoreCarryTheLoginWindow();
    void pressOnTransparentPixelReachesTheWindowBelow();
    void systemCloseEndsTheProgram();

private:
    void ShowLauncherAt(QPoint at = QPoint(200, 120));
    void VerifyLoginAtOffset();

    LauncherSite m_site;
};

void tst_FormBack::initTestCase() {
    QVERIFY2(m_site.start(), qPrintable(m_site.sim.errorString()));
}

void tst_FormBack::cleanup() {
    QVERIFY(CloseLauncher());
}

void tst_FormBack::ShowLauncherAt(QPoint at) {
    QVERIFY(ShowLauncher());
    FormBack->move(at);
    QTRY_COMPARE(FormBack->pos(), at);
    VerifyLoginAtOffset();
}

void tst_FormBack::VerifyLoginAtOffset() {
    QVERIFY(FormBack && FormLogin);
    QTRY_COMPARE(ScreenPosition(FormLogin), FormBack->pos() + LoginOffset);
}

void tst_FormBack::pictureIsRewrittenToTheTemporaryFolderOnEveryStart() {
    const QString path = m_site.home.temp() + QStringLiteral("/~vyrn.png");
    QFile stale(path);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("left over from an older start");
    stale.close();

    FormBack = new TFormBack();
    QCOMPARE(FormBack->size(), QSize(1170, 750));
    QCOMPARE(FormBack->windowTitle(), QStringLiteral("QuellArdenfall"));
    QVERIFY(!FormBack->isVisible());
    QVERIFY(!FormLogin);
    QVERIFY(!FormBack->mask().contains(TransparentPixel));
    QVERIFY(FormBack->mask().contains(OpaquePixel));
    // The login window's whole area lies on the picture's opaque panel.
    const QRect loginArea(LoginOffset, LoginSize);
    QCOMPARE(FormBack->mask().intersected(loginArea), QRegion(loginArea));

    // The file is written once the window is on the screen.
    FormBack->show();
    QFile resource(QStringLiteral(":/launcher/LoginBackImage.png"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    const QByteArray picture = resource.readAll();
    const auto written = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_COMPARE(written(), picture);

    delete FormBack.data();
    QVERIFY(QFile::exists(path));
}

// A TMPDIR naming a missing folder leaves no temporary folder at all: the picture must not be
// written relative to the root instead, and it still shows.
void tst_FormBack::pictureShowsWithoutATemporaryFolder() {
    const QByteArray savedTmpDir = qgetenv("TMPDIR");
    qputenv("TMPDIR", m_site.home.file(QStringLiteral("missing")).toUtf8());
    ShowLauncherAt();
    QCOMPARE(FormBack->size(), QSize(1170, 750));
    QVERIFY(FormBack->mask().contains(OpaquePixel));
    // The picture is written at the background's first frame, the same one that starts the
    // login page; the login window, here by now, comes only after that page's answer.
    qputenv("TMPDIR", savedTmpDir);
    delete FormBack.data();
    QVERIFY(!QFile::exists(QStringLiteral("/~vyrn.png")));
    QVERIFY(!QFileInfo::exists(m_site.home.file(QStringLiteral("missing"))));
}

void tst_FormBack::opacity_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("alpha");
    QTest::newRow("100") << 100 << 255;
    QTest::newRow("50") << 50 << 128;
    QTest::newRow("below 0") << -5 << 255;
    QTest::newRow("above 100") << 250 << 255;
}

void tst_FormBack::opacity() {
    QFETCH(int, percent);
    QFETCH(int, alpha);
    FormBack = new TFormBack();
    DrawLayeredBackground(FormBack, QStringLiteral("LoginBackImage"), percent);
    QCOMPARE(qRound(FormBack->windowOpacity() * 255), alpha);
    QCOMPARE(FormBack->size(), QSize(1170, 750));
}

void tst_FormBack::showCreatesTheLoginWindowOnceAtItsOffset() {
    ShowLauncherAt();
    const TFormLogin* first = FormLogin;
    QVERIFY(FormLogin->isVisible());

    FormBack->hide();
    FormBack->show();
    QCOMPARE(FormLogin.data(), first);

    FormBack->move(37, 61);
    QTRY_COMPARE(FormBack->pos(), QPoint(37, 61));
    VerifyLoginAtOffset();
}

void tst_FormBack::dragWithAnyButtonCarriesTheLoginWindow_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("left") << "1";
    QTest::newRow("middle") << "2";
    QTest::newRow("right") << "3";
}

void tst_FormBack::dragWithAnyButtonCarriesTheLoginWindow() {
    QFETCH(QString, button);
    ShowLauncherAt();
    const QPoint start = FormBack->pos();
    const QPoint grip = start + OpaquePixel;
    const QPoint delta(140, 70);

    QVERIFY(RunXdotool(PointerTo(grip)));
    QVERIFY(RunXdotool({QStringLiteral("mousedown"), button}));
    for (int step = 1; step <= 7; ++step)
        QVERIFY(RunXdotool(PointerTo(grip + delta * step / 7)));
    QVERIFY(RunXdotool({QStringLiteral("mouseup"), button}));

    QTRY_COMPARE(FormBack->pos(), start + delta);
    VerifyLoginAtOffset();
}

void tst_FormBack::minimiseAndRestoreCarryTheLoginWindow() {
    ShowLauncherAt();
    FormBack->showMinimized();
    QTRY_VERIFY(!FormBack->windowHandle()->isExposed());
    QTRY_VERIFY(!FormLogin->window()->windowHandle()->isExposed());

    FormBack->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(FormBack));
    QVERIFY(QTest::qWaitForWindowExposed(FormLogin));
    VerifyLoginAtOffset();
}

void tst_FormBack::pressOnTransparentPixelReachesTheWindowBelow() {
    PressRecorder below;
    below.setGeometry(QRect(QPoint(150, 80), QSize(200, 200)));
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    ShowLauncherAt(QPoint(200, 120));
    FormBack->raise();

    QVERIFY(RunXdotool(PointerTo(FormBack->pos() + TransparentPixel)));
    QVERIFY(RunXdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_COMPARE(below.presses, 1);

    // An opaque pixel over the same window takes the press itself: the background sees it, and
    // the window below does not.
    below.setGeometry(QRect(FormBack->pos() + OpaquePixel - QPoint(50, 50), QSize(100, 100)));
    QTRY_COMPARE(below.geometry().topLeft(), FormBack->pos() + OpaquePixel - QPoint(50, 50));
    FormBack->raise();
    FormBack->activateWindow();
    EventCounter backPresses(QEvent::MouseButtonPress);
    FormBack->windowHandle()->installEventFilter(&backPresses);
    QVERIFY(RunXdotool(PointerTo(FormBack->pos() + OpaquePixel)));
    QVERIFY(RunXdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_COMPARE(backPresses.count, 1);
    QCOMPARE(below.presses, 1);
}

void tst_FormBack::systemCloseEndsTheProgram() {
    ShowLauncherAt();
    QVERIFY(!Application::Terminated());
    FormBack->close();
    QVERIFY(Application::Terminated());
}

QTEST_MAIN(tst_FormBack)
#include "tst_FormBack.moc"
