#pragma once

#include <QString>

namespace platform {

// For functions that report why they failed through an optional `QString* error`: stores `why`
// when the caller asked for it, and gives false to return.
inline bool failed(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

} // namespace platform
