#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "game/uFrameWeb.h"
#include "platform/Desktop.h"
#include "platform/SceneGraph.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>

// The launcher's own choice on this display (an X server without direct rendering draws with a
// software rasteriser), the two a player can force, and OpenGL with the engine's GPU blocklist
// (which holds software rasterisers) lifted, the one way to WebGL on such a machine.
// Screen: software-scene-graph QT_QUICK_BACKEND=software
// Screen: opengl-scene-graph QSG_RHI_BACKEND=opengl
// Screen: opengl-webgl QSG_RHI_BACKEND=opengl QTWEBENGINE_CHROMIUM_FLAGS=--ignore-gpu-blocklist

namespace {

platform::SceneGraph chosenSceneGraph = platform::SceneGraph::QtChoice;

// The marker every game page of the simulator paints in its top right corner.
const QColor Marker(0x20, 0xa0, 0x60);

bool IsMarker(QRgb pixel) {
    return std::abs(qRed(pixel) - Marker.red()) <= 8 &&
           std::abs(qGreen(pixel) - Marker.green()) <= 8 &&
           std::abs(qBlue(pixel) - Marker.blue()) <= 8;
}

// What the screen shows (read from the X server) near the frame's top right corner.
QRgb ScreenPixelNearTopRight(const QWidget* frame) {
    const QPoint at = frame->mapToGlobal(QPoint(frame->width() - 24, 24));
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    return shot.isNull() ? 0 : shot.pixel(0, 0);
}

} // namespace

class tst_GameDrawing : public QObject {
    Q_OBJECT

private slots:
    void chosenForThisDisplay();
    void gamePageDraws_data();
    void gamePageDraws();

private:
    TestHome m_home;
};

bool SoftwareSceneGraph() {
    return chosenSceneGraph == platform::SceneGraph::Software ||
           qgetenv("QT_QUICK_BACKEND") == "software";
}

// Where the engine offers pages WebGL: with Qt Quick on OpenGL, and there only past its GPU
// blocklist, which holds software rasterisers.
bool WebGlOffered() {
    return !SoftwareSceneGraph() &&
           qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--ignore-gpu-blocklist");
}

void tst_GameDrawing::chosenForThisDisplay() {
    const QByteArray forced = qgetenv("QT_QUICK_BACKEND") + qgetenv("QSG_RHI_BACKEND");
    if (forced.isEmpty()) {
        QCOMPARE(chosenSceneGraph, platform::SceneGraph::Software);
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    } else {
        // The player's choice stays.
        QCOMPARE(chosenSceneGraph, platform::SceneGraph::QtChoice);
        QVERIFY(QQuickWindow::sceneGraphBackend().isEmpty());
    }
}

void tst_GameDrawing::gamePageDraws_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("drawable");
    QTest::newRow("animated scene") << QStringLiteral("game") << true;
    QTest::newRow("full-window 2D canvas") << QStringLiteral("canvas") << true;
    QTest::newRow("WebGL") << QStringLiteral("webgl") << WebGlOffered();
}

void tst_GameDrawing::gamePageDraws() {
    QFETCH(QString, page);
    QFETCH(bool, drawable);
    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--game-page"), page}),
             qPrintable(simulator.errorString()));
    SetGameUrl(simulator.url(QStringLiteral("/game/enter?server_id=s12&user=alice")).toString());
    FormMain = new TFormMain();
    FormMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormMain));
    QWidget* frame = FormMain->NewFrame;
    QWebEngineView* browser = FormMain->NewFrame->embeddedwb;
    QRgb seen = 0;
    // A page without WebGL says so in its title once its script has run.
    const bool settled = QTest::qWaitFor(
        [&] {
            seen = ScreenPixelNearTopRight(frame);
            return IsMarker(seen) || browser->title().contains(QStringLiteral("no WebGL"));
        },
        30000);
    const QString title = browser->title();
    delete FormMain.data();
    QVERIFY2(settled, qPrintable(QStringLiteral("screen shows %1 where the page paints %2")
                                     .arg(QColor(seen).name(), Marker.name())));
    QCOMPARE(IsMarker(seen), drawable);
    QCOMPARE(!title.contains(QStringLiteral("no WebGL")), drawable);
}

int main(int argc, char* argv[]) {
    // As the launcher starts.
    platform::selectPlatformPlugin();
    chosenSceneGraph = platform::selectSceneGraph();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_GameDrawing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GameDrawing.moc"
