/*
 * Table tests for three decisions made only from the facts passed in: which Qt platform plugin to
 * request, whether top-level windows get placed by the program, and which scene graph to use. Each
 * test compares one function's answer with its row, and none touches a real display. An empty
 * plugin name and SceneGraph::QtChoice both mean that the choice is left to Qt. The scene-graph
 * rows start from one base set of facts and change one or two named fields, so each row shows the
 * effect of that change alone.
 */
#include "platform/Desktop.h"
#include "platform/SceneGraph.h"
#include "platform/linux/GraphicsFacts.h"
#include "platform/linux/PlatformPlugin.h"

#include <QTest>

// These declarations let the fact set and the scene-graph enum serve as QTest data columns.
Q_DECLARE_METATYPE(platform::GraphicsFacts)
Q_DECLARE_METATYPE(platform::SceneGraph)

class tst_PlatformPlugin : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void windowPlacement_data();
    void windowPlacement();
    void sceneGraph_data();
    void sceneGraph();
};

void tst_PlatformPlugin::choice_data() {
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<bool>("xDisplayReachable");
    QTest::addColumn<QByteArray>("plugin");
    // With no platform named by the user and an X display reachable, xcb is requested even in a
    // Wayland session.
    QTest::newRow("Wayland session with XWayland") << QByteArray() << true << QByteArray("xcb");
    QTest::newRow("no X display: Qt's choice") << QByteArray() << false << QByteArray();
    // Any platform the user has named is kept, so nothing is requested, whatever the X display's
    // state.
    QTest::newRow("the user's choice stays") << QByteArray("wayland") << true << QByteArray();
    QTest::newRow("the user's choice of X11 stays") << QByteArray("xcb") << false << QByteArray();
}

void tst_PlatformPlugin::choice() {
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(bool, xDisplayReachable);
    QFETCH(QByteArray, plugin);
    QCOMPARE(platform::preferredPlatformPlugin(qpaPlatform, xDisplayReachable), plugin);
}

void tst_PlatformPlugin::windowPlacement_data() {
    QTest::addColumn<QString>("platformName");
    QTest::addColumn<bool>("waylandSession");
    QTest::addColumn<bool>("places");
    // Only the rows outside a Wayland session expect placement; xcb through XWayland does not
    // place windows.
    QTest::newRow("X11 desktop") << "xcb" << false << true;
    QTest::newRow("XWayland in a Wayland session") << "xcb" << true << false;
    QTest::newRow("Wayland") << "wayland" << true << false;
    // The "wayland-egl" plugin name is treated like "wayland".
    QTest::newRow("Wayland with EGL named") << "wayland-egl" << true << false;
    QTest::newRow("Windows") << "windows" << false << true;
}

void tst_PlatformPlugin::windowPlacement() {
    QFETCH(QString, platformName);
    QFETCH(bool, waylandSession);
    QFETCH(bool, places);
    QCOMPARE(platform::placesTopLevelWindows(platformName, waylandSession), places);
}

void tst_PlatformPlugin::sceneGraph_data() {
    using platform::GraphicsFacts;
    using platform::SceneGraph;
    QTest::addColumn<GraphicsFacts>("facts");
    QTest::addColumn<SceneGraph>("chosen");
    // A base case on X11 with a GPU render node and direct rendering, with nothing forced; the
    // rows below copy it and change one or two fields.
    const GraphicsFacts card{{}, {}, "xcb", false, true, true};
    QTest::newRow("X11 with a graphics card: OpenGL") << card << SceneGraph::QtChoice;
    GraphicsFacts noCard = card;
    noCard.gpuRenderNode = false;
    QTest::newRow("no graphics card") << noCard << SceneGraph::Software;
    GraphicsFacts remote = card;
    // An X display that does not render directly is treated like one with no card.
    remote.displayRendersDirect = false;
    QTest::newRow("remote or virtual X display") << remote << SceneGraph::Software;
    GraphicsFacts forcedSoftwareGl = card;
    forcedSoftwareGl.softwareGlRequested = true;
    QTest::newRow("software GL asked for") << forcedSoftwareGl << SceneGraph::Software;
    // On Wayland, displayRendersDirect is false in both rows, yet a render node alone brings
    // QtChoice at the next step.
    GraphicsFacts wayland = noCard;
    wayland.qpaPlatform = "wayland";
    wayland.displayRendersDirect = false;
    QTest::newRow("Wayland without a card") << wayland << SceneGraph::Software;
    wayland.gpuRenderNode = true;
    QTest::newRow("Wayland with a card") << wayland << SceneGraph::QtChoice;
    // A scene-graph backend or graphics API set by the user wins even without a card.
    GraphicsFacts userBackend = noCard;
    userBackend.quickBackend = "rhi";
    QTest::newRow("the user's scene graph stays") << userBackend << SceneGraph::QtChoice;
    GraphicsFacts userApi = noCard;
    userApi.rhiBackend = "opengl";
    QTest::newRow("the user's graphics API stays") << userApi << SceneGraph::QtChoice;
    // Platforms other than X11 and Wayland, and an empty platform, are left to Qt.
    GraphicsFacts offscreen = noCard;
    offscreen.qpaPlatform = "offscreen";
    QTest::newRow("other platforms: Qt's choice") << offscreen << SceneGraph::QtChoice;
    GraphicsFacts unknown = noCard;
    unknown.qpaPlatform.clear();
    QTest::newRow("no platform chosen: Qt's choice") << unknown << SceneGraph::QtChoice;
}

void tst_PlatformPlugin::sceneGraph() {
    QFETCH(platform::GraphicsFacts, facts);
    QFETCH(platform::SceneGraph, chosen);
    QCOMPARE(platform::preferredSceneGraph(facts), chosen);
}

QTEST_GUILESS_MAIN(tst_PlatformPlugin)
#include "tst_PlatformPlugin.moc"
