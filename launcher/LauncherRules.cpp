#include "launcher/LauncherRules.h"

#include "common/uPublicUnit.h"

#include <algorithm>
#include <vector>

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

QPoint CentredInWorkArea(QSize size, const QRect& workArea) {
    const auto place = [](int start, int extent, int length) {
        const int centred = start + (extent - length) / 2;
        return std::max(start, std::min(centred, start + extent - length));
    };
    return {place(workArea.left(), workArea.width(), size.width()),
            place(workArea.top(), workArea.height(), size.height())};
}

namespace {

// Device pixels along one side of a logical pixel of `picture`.
int BlockSide(const QImage& picture) {
    return std::max(1, qRound(picture.devicePixelRatio()));
}

} // namespace

QRegion OpaqueRegion(const QImage& picture) {
    if (picture.isNull())
        return {};
    const int side = BlockSide(picture);
    // Alpha reads the same premultiplied or not.
    const QImage argb = picture.format() == QImage::Format_ARGB32_Premultiplied
                            ? picture
                            : picture.convertToFormat(QImage::Format_ARGB32);
    const int width = (argb.width() + side - 1) / side;
    const int height = (argb.height() + side - 1) / side;
    // Built in the region's own form (rows of runs, equal neighbouring rows merged into one
    // band), which is what a region made by joining rectangles holds too.
    QList<QRect> rects;
    qsizetype bandStart = 0;
    QList<QRect> runs;
    QList<QRect> previousRuns;
    std::vector<bool> opaque(width);
    for (int row = 0; row < height; ++row) {
        std::fill(opaque.begin(), opaque.end(), false);
        for (int y = row * side; y < std::min(argb.height(), (row + 1) * side); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                if (qAlpha(line[x]) != 0)
                    opaque[x / side] = true;
            }
        }
        runs.clear();
        for (int x = 0; x < width;) {
            if (!opaque[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && opaque[x])
                ++x;
            runs.append(QRect(start, 0, x - start, 1));
        }
        if (!runs.isEmpty() && runs == previousRuns) {
            for (qsizetype i = bandStart; i < rects.size(); ++i)
                rects[i].setBottom(row);
        } else {
            bandStart = rects.size();
            for (const QRect& run : std::as_const(runs))
                rects.append(run.translated(0, row));
        }
        previousRuns.swap(runs);
    }
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    return region;
}

QImage HardEdged(const QImage& picture) {
    const int side = BlockSide(picture);
    const QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
    QImage hard(straight.size(), QImage::Format_ARGB32);
    hard.setDevicePixelRatio(picture.devicePixelRatio());
    hard.fill(Qt::transparent);
    const auto in = [&straight](int x, int y) {
        return reinterpret_cast<const QRgb*>(straight.constScanLine(y))[x];
    };
    for (int top = 0; top < straight.height(); top += side) {
        auto* lines = reinterpret_cast<QRgb*>(hard.scanLine(top));
        const qsizetype stride = hard.bytesPerLine() / qsizetype(sizeof(QRgb));
        for (int left = 0; left < straight.width(); left += side) {
            const QRect block =
                QRect(left, top, side, side).intersected(QRect(QPoint(0, 0), straight.size()));
            qint64 alpha = 0;
            qint64 red = 0;
            qint64 green = 0;
            qint64 blue = 0;
            for (int y = block.top(); y <= block.bottom(); ++y) {
                for (int x = block.left(); x <= block.right(); ++x) {
                    const QRgb pixel = in(x, y);
                    alpha += qAlpha(pixel);
                    red += qRed(pixel) * qAlpha(pixel);
                    green += qGreen(pixel) * qAlpha(pixel);
                    blue += qBlue(pixel) * qAlpha(pixel);
                }
            }
            // Half of full alpha over the block: 128 and above for a single pixel.
            if (alpha * 2 < 255LL * block.width() * block.height())
                continue;
            // Device pixels too faint to have a colour of their own take the block's.
            const QRgb blockColour = qRgb(int(red / alpha), int(green / alpha), int(blue / alpha));
            for (int y = block.top(); y <= block.bottom(); ++y) {
                for (int x = block.left(); x <= block.right(); ++x) {
                    const QRgb pixel = in(x, y);
                    lines[(y - top) * stride + x] =
                        qAlpha(pixel) >= 128 ? (pixel | 0xff000000u) : (blockColour | 0xff000000u);
                }
            }
        }
    }
    return hard;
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
