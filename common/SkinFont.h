#pragma once

#include <QFont>
#include <QString>

// The font of the skins' text: `family`, the one the artwork was made with (a Windows font),
// then fonts with Chinese glyphs that Linux desktops have (the package brings the first), so no
// text of the launcher falls to empty boxes where the artwork's font is missing.
QFont SkinFont(const QString& family, int pixelSize);
