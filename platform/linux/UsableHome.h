#pragma once

#include <QByteArray>

namespace platform {

// The home folder to use: `home` when it is usable (absolute, other than the root folder),
// otherwise `accountHome` when that is; empty when neither is.
QByteArray usableHome(const QByteArray& home, const QByteArray& accountHome);

} // namespace platform
