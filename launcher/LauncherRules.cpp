#include "launcher/LauncherRules.h"

#include "common/uPublicUnit.h"

#include <QBitmap>

int LayeredConstantAlpha(int percent) {
    if (percent < 0 || percent > 100)
        percent = 100;
    // percent × 2.55 = percent × 255 / 100, rounded on the exact value.
    const int scaled = percent * 255;
    int alpha = scaled / 100;
    const int remainder = scaled % 100;
    if (remainder > 50 || (remainder == 50 && alpha % 2 == 1))
        ++alpha;
    return alpha;
}

QRegion OpaqueRegion(const QImage& picture) {
    if (picture.isNull())
        return {};
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QImage mask(argb.size(), QImage::Format_MonoLSB);
    // Index 1 is what a bitmap counts as set.
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mask.fill(0);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) != 0)
                mask.setPixel(x, y, 1);
        }
    }
    return QRegion(QBitmap::fromImage(mask));
}

QImage WithBlackKeyedOut(const QImage& picture) {
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if ((row[x] & 0x00ffffffu) == 0)
                row[x] = 0;
        }
    }
    return keyed;
}

ResizeZone ResizeZoneAt(QPoint cursor, const QRect& window) {
    const int right = window.left() + window.width();
    const int bottom = window.top() + window.height();
    if (cursor.x() >= right - 6 && cursor.y() >= bottom - 6)
        return ResizeZone::BottomRight;
    if (cursor.x() >= right - 4)
        return ResizeZone::Right;
    if (cursor.y() >= bottom - 4)
        return ResizeZone::Bottom;
    return ResizeZone::None;
}

QRegion ResizeZonesRegion(QSize size) {
    const int w = size.width();
    const int h = size.height();
    return QRegion(w - 4, 0, 4, h) + QRegion(0, h - 4, w, 4) + QRegion(w - 6, h - 6, 6, 6);
}

bool IsEnterGameUrl(const QString& url) {
    return url.contains(QStringLiteral("wd_entergame=1"), Qt::CaseSensitive);
}

QString AccountNameFromInputs(const QList<InputField>& inputs) {
    for (const auto& input : inputs) {
        const QString type = UpperCase(input.type);
        if (type != QStringLiteral("HIDDEN") && type != QStringLiteral("TEXT"))
            continue;
        if (UpperCase(input.name) != QStringLiteral("USERNAME"))
            continue;
        if (input.value.isEmpty())
            continue;
        return input.value;
    }
    return {};
}
