#pragma once

#include <QByteArray>

namespace platform {

// How the windows' contents (the web pages included) reach the screen.
enum class SceneGraph {
    QtChoice, // Qt's default: OpenGL, which a WebGL game needs on a graphics card
    Software, // Qt's software scene graph: far cheaper than OpenGL through a software rasteriser
};

// Chooses the cheaper scene graph that can still draw what the machine offers, for this process.
// Call after selectPlatformPlugin and before the application object exists.
SceneGraph selectSceneGraph();

} // namespace platform
