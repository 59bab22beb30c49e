#pragma once

#include "platform/SceneGraph.h"

#include <QByteArray>

namespace platform {

// What start-up knows about the machine's drawing without creating a GL context.
struct GraphicsFacts {
    QByteArray quickBackend; // QT_QUICK_BACKEND, the user's own choice
    QByteArray rhiBackend;   // QSG_RHI_BACKEND, the user's own choice
    QByteArray qpaPlatform;  // the platform plugin that will be used; empty for Qt's choice
    bool softwareGlRequested = false; // LIBGL_ALWAYS_SOFTWARE
    bool gpuRenderNode = false; // a render node (/dev/dri/renderD*) of a graphics card's driver
    bool displayRendersDirect = true; // the X server lets clients draw on the card (DRI3 or DRI2)
};

// Software where OpenGL can only be a software rasteriser: no graphics card's render node, the
// user asked for software GL, or an X server that draws for its clients (a remote or virtual
// display). Qt's choice where a card can draw, on platforms other than X11 and Wayland, and
// whenever the user chose a scene graph or graphics API.
SceneGraph preferredSceneGraph(const GraphicsFacts& facts);

} // namespace platform
