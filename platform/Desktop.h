#pragma once

namespace platform {

// True when the window in front, or a window up its owner chain, covers the whole primary
// screen with its client area. False where that cannot be known.
bool isFullScreenForeground();

} // namespace platform
