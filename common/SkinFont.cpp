/*
 * Builds a pixel-sized font whose family list puts the skin's own family first, then
 * Chinese-capable fallbacks tried in order.
 */
#include "common/SkinFont.h"

#include <QStringList>

QFont SkinFont(const QString& family, int pixelSize) {
    QFont font;
    font.setFamilies({family, QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")});
    font.setPixelSize(pixelSize);
    return font;
}
