/*
 * Pure helpers for the launcher's windows. They turn an opacity into an alpha, centre a window in
 * a work area, and derive click regions and hard-edged pictures from images whose device pixel
 * ratio may exceed 1. Others key out black, hit-test the resize zones, and recognise the address
 * that enters the game. The login page is read through a script whose result is parsed back and
 * then searched for the account name. None keeps state; each result comes from its arguments
 * alone.
 */
#include "launcher/LauncherRules.h"

#include "common/OperatorSites.h"
#include "common/uPublicUnit.h"

#include <algorithm>

int LayeredConstantAlpha(int percent) {
    // Out-of-range values such as -5 or 120 are treated as fully opaque.
    if (percent < 0 || percent > 100)
        percent = 100;
    // percent × 2.55 = percent × 255 / 100, rounded on the exact value.
    const int scaled = percent * 255;
    int alpha = scaled / 100;
    const int remainder = scaled % 100;
    // Example: 50 gives 12750, which is 127 remainder 50, and 127 is odd so the result is 128. 30
    // gives 7650, which is 76 remainder 50, and 76 stays. 1 gives 255, which is 2 remainder 55, so
    // 3.
    if (remainder > 50 || (remainder == 50 && alpha % 2 == 1))
        ++alpha;
    return alpha;
}

QPoint CentredInWorkArea(QSize size, const QRect& workArea) {
    const auto place = [](int start, int extent, int length) {
        // Example: start 0, extent 1000. Length 400 gives 300. Length 1200 gives -100, capped at
        // -200 and then raised to 0, so the start edge stays inside.
        const int centred = start + (extent - length) / 2;
        return std::max(start, std::min(centred, start + extent - length));
    };
    return {place(workArea.left(), workArea.width(), size.width()),
            place(workArea.top(), workArea.height(), size.height())};
}

namespace {

// Device pixels along one side of a logical pixel of `picture`.
int BlockSide(const QImage& picture) {
    // A ratio of 1.5 rounds to 2; a ratio below 0.5 rounds to 0 and is raised to 1.
    return std::max(1, qRound(picture.devicePixelRatio()));
}

// Pixel reads without a call per pixel: the pictures are a window's worth of them.
class PixelRows {
public:
    explicit PixelRows(const QImage& image)
        : m_bits(image.constBits())
        , m_stride(image.bytesPerLine()) {}
    // The stride is in bytes, so each row is found on the byte pointer before indexing 32-bit
    // pixels; the image must be a 32-bit format.
    QRgb at(int x, int y) const { return reinterpret_cast<const QRgb*>(m_bits + y * m_stride)[x]; }

private:
    const uchar* m_bits;
    qsizetype m_stride;
};

} // namespace

QRegion OpaqueRegion(const QImage& picture) {
    if (picture.isNull())
        return {};
    const int side = BlockSide(picture);
    // Alpha reads the same premultiplied or not.
    const QImage argb = picture.format() == QImage::Format_ARGB32_Premultiplied
                            ? picture
                            : picture.convertToFormat(QImage::Format_ARGB32);
    const PixelRows pixels(argb);
    // Rounded up: 5 device pixels with side 2 give 3 logical columns, the last covering a single
    // device pixel.
    const int width = (argb.width() + side - 1) / side;
    const int height = (argb.height() + side - 1) / side;
    const auto opaque = [&](int column, int row) {
        // Blocks at the right and bottom edges are clipped to the picture.
        const int bottom = std::min((row + 1) * side, argb.height());
        const int right = std::min((column + 1) * side, argb.width());
        for (int y = row * side; y < bottom; ++y) {
            for (int x = column * side; x < right; ++x) {
                if (qAlpha(pixels.at(x, y)) != 0)
                    return true;
            }
        }
        return false;
    };
    // Rows of runs, equal neighbouring rows joined into one band: a region's own form.
    QList<QRect> rects;
    qsizetype bandStart = 0;
    QList<QRect> runs;
    QList<QRect> previousRuns;
    for (int row = 0; row < height; ++row) {
        runs.clear();
        for (int column = 0; column < width;) {
            if (!opaque(column, row)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < width && opaque(column, row))
                ++column;
            // Runs are kept at y 0 so that rows can be compared directly.
            runs.append(QRect(start, 0, column - start, 1));
        }
        // Empty rows never join a band. Example: rows 3 and 4 both with the one run from x 2 to 5
        // give a single rectangle two rows high.
        if (!runs.isEmpty() && runs == previousRuns) {
            for (qsizetype i = bandStart; i < rects.size(); ++i)
                rects[i].setBottom(row);
        } else {
            // bandStart marks the first rectangle of the current band, the ones a matching next
            // row extends downwards.
            bandStart = rects.size();
            for (const QRect& run : std::as_const(runs))
                rects.append(run.translated(0, row));
        }
        previousRuns.swap(runs);
    }
    QRegion region;
    // The rectangles are already in the sorted, banded form that QRegion::setRects requires.
    region.setRects(rects.constData(), int(rects.size()));
    return region;
}

QImage HardEdged(const QImage& picture) {
    const int side = BlockSide(picture);
    // Straight alpha, so colours can be weighted by alpha in the sums below.
    const QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
    const PixelRows pixels(straight);
    QImage hard(straight.size(), QImage::Format_ARGB32);
    hard.setDevicePixelRatio(picture.devicePixelRatio());
    hard.fill(Qt::transparent);
    // Stride here is counted in pixels, not bytes.
    const qsizetype stride = hard.bytesPerLine() / qsizetype(sizeof(QRgb));
    auto* out = reinterpret_cast<QRgb*>(hard.bits());
    for (int top = 0; top < straight.height(); top += side) {
        for (int left = 0; left < straight.width(); left += side) {
            const int bottom = std::min(top + side, straight.height());
            const int right = std::min(left + side, straight.width());
            // Sums are alpha-weighted, so transparent pixels add no colour. With side 2 a block of
            // four pixels needs an alpha total of at least 510 to be kept.
            qint64 alpha = 0;
            qint64 red = 0;
            qint64 green = 0;
            qint64 blue = 0;
            for (int y = top; y < bottom; ++y) {
                for (int x = left; x < right; ++x) {
                    const QRgb pixel = pixels.at(x, y);
                    alpha += qAlpha(pixel);
                    red += qRed(pixel) * qAlpha(pixel);
                    green += qGreen(pixel) * qAlpha(pixel);
                    blue += qBlue(pixel) * qAlpha(pixel);
                }
            }
            // Half of full alpha over the block: 128 and above for a single pixel.
            if (alpha * 2 < 255LL * (right - left) * (bottom - top))
                continue;
            // Device pixels too faint to have a colour of their own take the block's.
            const QRgb blockColour = qRgb(int(red / alpha), int(green / alpha), int(blue / alpha));
            // Pixels of alpha 128 or more keep their own colour made opaque; fainter ones get the
            // block average. The threshold guarantees a non-zero alpha sum, so the division is
            // safe. Blocks that fail it stay transparent from the fill.
            for (int y = top; y < bottom; ++y) {
                for (int x = left; x < right; ++x) {
                    const QRgb pixel = pixels.at(x, y);
                    out[y * stride + x] =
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
            // Only the colour bits are tested, so a black pixel of any alpha becomes fully
            // transparent.
            if ((row[x] & 0x00ffffffu) == 0)
                row[x] = 0;
        }
    }
    return keyed;
}

ResizeZone ResizeZoneAt(QPoint cursor, const QRect& window) {
    // Right and bottom are one past the last pixel. Example: left 0 and width 100 give 100, so the
    // right band is x 96 to 99.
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
    // The same zones in local coordinates; the overlapping corner is merged by the union.
    return QRegion(w - 4, 0, 4, h) + QRegion(0, h - 4, w, 4) + QRegion(w - 6, h - 6, 6, 6);
}

bool IsEnterGameUrl(const QUrl& url, const QList<QUrl>& sites) {
    const bool webAddress =
        url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    // The parameter is searched in the fully encoded address, anywhere, the fragment included.
    return webAddress && OperatorSites::IsOn(url, sites) &&
           url.toString(QUrl::FullyEncoded)
               .contains(QStringLiteral("wd_entergame=1"), Qt::CaseSensitive);
}

QString AccountNameFromInputs(const QList<InputField>& inputs) {
    for (const auto& input : inputs) {
        const QString type = UpperCase(input.type);
        if (type != QStringLiteral("HIDDEN") && type != QStringLiteral("TEXT"))
            continue;
        if (UpperCase(input.name) != QStringLiteral("USERNAME"))
            continue;
        // An empty value is skipped, so a later matching input can still give the name.
        if (input.value.isEmpty())
            continue;
        return input.value;
    }
    return {};
}

QString LoginDocumentScript() {
    // The names are compared with only the ASCII letters raised, as the program compares them.
    return QStringLiteral("(function(){function up(t){return String(t).replace(/[a-z]/g,"
                          "function(c){return c.toUpperCase();});}"
                          "var r=[],all=document.all;"
                          "for(var i=0;i<all.length;i++){var e=all[i];"
                          "if(!(e instanceof HTMLInputElement))continue;"
                          "var type=up(e.type);if(type!=='TEXT'&&type!=='HIDDEN')continue;"
                          "if(up(e.name)!=='USERNAME')continue;"
                          "r.push([String(e.type),String(e.name),String(e.value)]);}"
                          "return [String(location.href),String(document.cookie),r];})()");
}

std::optional<LoginDocument> LoginDocumentFromScript(const QVariant& result) {
    const QVariantList parts = result.toList();
    // A third part that is not a list yields no inputs rather than a failure.
    if (parts.size() != 3 || parts[0].typeId() != QMetaType::QString ||
        parts[1].typeId() != QMetaType::QString)
        return std::nullopt;
    LoginDocument document{QUrl(parts[0].toString()), parts[1].toString(), {}};
    for (const QVariant& entry : parts[2].toList()) {
        const QVariantList field = entry.toList();
        // Entries that do not hold exactly three items are dropped silently.
        if (field.size() == 3)
            document.accountInputs.append(
                {field[0].toString(), field[1].toString(), field[2].toString()});
    }
    return document;
}
