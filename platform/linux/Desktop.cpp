#include "platform/Desktop.h"

namespace platform {

bool isFullScreenForeground() { return false; }

} // namespace platform
