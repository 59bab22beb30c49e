#include "platform/SceneGraph.h"
#include "platform/linux/GraphicsFacts.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>

// After Qt's headers: Xlib defines names that they use.
#include "platform/linux/XDisplay.h"

namespace platform {

namespace {

// Kernel drivers whose render nodes draw on the processor, not on a graphics card.
bool isSoftwareKernelDriver(const QString& name) {
    return name == QLatin1String("vgem") || name == QLatin1String("vkms");
}

bool hasGpuRenderNode() {
    const QStringList nodes =
        QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System);
    for (const QString& node : nodes) {
        const QFileInfo driver(QStringLiteral("/sys/class/drm/%1/device/driver").arg(node));
        if (!isSoftwareKernelDriver(QFileInfo(driver.symLinkTarget()).fileName()))
            return true;
    }
    return false;
}

// Whether the X server offers clients direct rendering. One round trip each on a connection
// of our own; no GL library is loaded.
bool displayRendersDirect() {
    const XErrorTrap trap;
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(display.get(), "DRI3", &opcode, &event, &error) ||
           XQueryExtension(display.get(), "DRI2", &opcode, &event, &error);
}

bool isSet(const char* variable) {
    const QByteArray value = qgetenv(variable);
    return !value.isEmpty() && value != "0" && value.toLower() != "false";
}

} // namespace

SceneGraph preferredSceneGraph(const GraphicsFacts& facts) {
    if (!facts.quickBackend.isEmpty() || !facts.rhiBackend.isEmpty())
        return SceneGraph::QtChoice;
    const bool x11 = facts.qpaPlatform == "xcb";
    if (!x11 && !facts.qpaPlatform.startsWith("wayland"))
        return SceneGraph::QtChoice;
    if (facts.softwareGlRequested || !facts.gpuRenderNode || (x11 && !facts.displayRendersDirect))
        return SceneGraph::Software;
    return SceneGraph::QtChoice;
}

SceneGraph selectSceneGraph() {
    GraphicsFacts facts;
    facts.quickBackend = qgetenv("QT_QUICK_BACKEND");
    facts.rhiBackend = qgetenv("QSG_RHI_BACKEND");
    facts.qpaPlatform = qgetenv("QT_QPA_PLATFORM");
    facts.softwareGlRequested = isSet("LIBGL_ALWAYS_SOFTWARE");
    facts.gpuRenderNode = hasGpuRenderNode();
    // The X server is asked only when nothing else has decided.
    if (facts.qpaPlatform == "xcb" && preferredSceneGraph(facts) == SceneGraph::QtChoice)
        facts.displayRendersDirect = displayRendersDirect();
    const SceneGraph chosen = preferredSceneGraph(facts);
    if (chosen == SceneGraph::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return chosen;
}

} // namespace platform
