// Draws the launcher's pictures and the application icon (icon-<size>.png) into
// resources/launcher/, each picture also at twice the density (name@2x.png) for high-density
// screens: drawn again at twice the size, not enlarged. Build and run with
// generate-launcher-art.sh; the PNGs it writes are committed.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>

namespace {

// Shared palette of the crest, the panel frame, the plaques and the buttons; changing one colour
// changes every picture that uses it.
const QColor Gold(0xe8, 0xc2, 0x6a);
const QColor DeepGold(0x9a, 0x6b, 0x24);
const QColor Ink(0x14, 0x0c, 0x08);

// Set once in main before any picture is saved; Save joins it to the file name with a slash.
QString OutDir;
// Device pixels per logical pixel of the pictures being drawn: 1, or 2 for the "@2x" set.
int Scale = 1;

void Save(const QImage& image, const QString& name) {
    // PNG is lossless, so the quality argument only affects file size and write time, never the
    // pixels. The result of save is not checked.
    image.save(OutDir + QLatin1Char('/') + name, "PNG", 9);
}

QImage Blank(int w, int h) {
    // Painting goes to premultiplied ARGB; SoftAlpha and the compositing in Background convert or
    // read alpha from it, so they do not depend on this choice.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A transparent picture of w x h logical pixels at the current density.
QImage Canvas(int w, int h) {
    // At Scale 2, Canvas(34, 36) gives a 68 x 72 image, which keeps the logical size of the 1x
    // picture.
    return Blank(w * Scale, h * Scale);
}

// A painter drawing in logical pixels on a picture made by Canvas.
void InLogicalPixels(QPainter& p) {
    // Every painter on a Canvas image must call this before drawing, or an @2x picture would fill
    // only its top-left quarter.
    p.scale(Scale, Scale);
}

// Box blur of the alpha channel, three passes: soft edges for a hard-edged shape.
QImage SoftAlpha(const QImage& shape, int radius) {
    // Radius is in device pixels, which is why callers pass it multiplied by Scale to keep the
    // same softness at both densities.
    const int w = shape.width(), h = shape.height();
    std::vector<float> a(w * h), t(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[y * w + x] = qAlpha(shape.pixel(x, y));
    // Three box passes in a row give roughly a Gaussian falloff. Each pass blurs the rows into t
    // and then the columns back into a.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            // Running sum over a window of 2*radius+1 pixels, with indices clamped so the edge
            // pixels repeat beyond the border.
            float sum = 0;
            for (int x = -radius; x <= radius; ++x)
                sum += a[y * w + qBound(0, x, w - 1)];
            for (int x = 0; x < w; ++x) {
                t[y * w + x] = sum / (2 * radius + 1);
                // Slides the window one step: it adds the pixel entering on the right and drops
                // the one leaving on the left. With radius 1 the window holds three pixels and
                // each output is their sum divided by 3.
                sum += a[y * w + qMin(w - 1, x + radius + 1)] - a[y * w + qMax(0, x - radius)];
            }
        }
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += t[qBound(0, y, h - 1) * w + x];
            for (int y = 0; y < h; ++y) {
                a[y * w + x] = sum / (2 * radius + 1);
                sum += t[qMin(h - 1, y + radius + 1) * w + x] - t[qMax(0, y - radius) * w + x];
            }
        }
    }
    QImage out(w, h, QImage::Format_Alpha8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Snap the faint tail to zero so the outside is truly empty, the core to full.
            float v = a[y * w + x];
            // Stretches the range 8..247 back to 0..255. For example, 127.5 becomes (119.5 * 255)
            // / 239 = 127.5, so the midpoint stays put while the extremes snap.
            v = v < 8 ? 0 : (v > 247 ? 255 : (v - 8) * 255 / 239);
            out.scanLine(y)[x] = uchar(qRound(v));
        }
    return out;
}

// Shield outline. The top edge bows upward because the curve's control point sits 6% of the height
// above the rectangle. The sides run straight to half height, then curve in to a point at the
// bottom centre.
QPainterPath Crest(QRectF r) {
    QPainterPath p;
    const qreal cx = r.center().x();
    p.moveTo(r.left(), r.top() + r.height() * 0.12);
    p.quadTo(cx, r.top() - r.height() * 0.06, r.right(), r.top() + r.height() * 0.12);
    p.lineTo(r.right(), r.top() + r.height() * 0.5);
    p.quadTo(r.right(), r.bottom() - r.height() * 0.15, cx, r.bottom());
    p.quadTo(r.left(), r.bottom() - r.height() * 0.15, r.left(), r.top() + r.height() * 0.5);
    p.closeSubpath();
    return p;
}

void DrawCrest(QPainter& p, QRectF r, bool withLetter) {
    // save and restore keep the caller's pen, brush, font and hints, so Background can go on
    // drawing with its own state afterwards.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shield = Crest(r);
    QLinearGradient metal(r.topLeft(), r.bottomRight());
    metal.setColorAt(0, QColor(0xf6, 0xdc, 0x8f));
    metal.setColorAt(0.5, DeepGold);
    metal.setColorAt(1, QColor(0xf0, 0xc8, 0x70));
    p.fillPath(shield, metal);
    const qreal inset = r.width() * 0.09;
    // The same outline inset by 9% of the width on every side, so the red field shows an even gilt
    // rim all round.
    const QPainterPath inner = Crest(r.adjusted(inset, inset, -inset, -inset));
    // The field's light centre sits 15% of the height above the middle, so the field darkens
    // towards the point of the shield.
    QRadialGradient field(r.center() - QPointF(0, r.height() * 0.15), r.width() * 0.7);
    field.setColorAt(0, QColor(0x8a, 0x1c, 0x1c));
    field.setColorAt(1, QColor(0x3a, 0x06, 0x0a));
    p.fillPath(inner, field);
    // A sword down the middle.
    const qreal cx = r.center().x();
    // The blade is 12% of the width across (6% on each side of the centre). It runs from 20% to
    // 72% of the height, and its tip reaches 84%.
    const qreal bw = r.width() * 0.06;
    QPainterPath blade;
    blade.moveTo(cx - bw, r.top() + r.height() * 0.2);
    blade.lineTo(cx + bw, r.top() + r.height() * 0.2);
    blade.lineTo(cx + bw, r.top() + r.height() * 0.72);
    blade.lineTo(cx, r.top() + r.height() * 0.84);
    blade.lineTo(cx - bw, r.top() + r.height() * 0.72);
    blade.closeSubpath();
    QLinearGradient steel(cx - bw, 0, cx + bw, 0);
    steel.setColorAt(0, QColor(0xd8, 0xe0, 0xea));
    steel.setColorAt(1, QColor(0x7c, 0x88, 0x98));
    p.fillPath(blade, steel);
    // Crossguard at 28% of the height, 44% of the width across, filled with the frame's gradient.
    p.fillRect(QRectF(cx - r.width() * 0.22, r.top() + r.height() * 0.28, r.width() * 0.44,
                      r.height() * 0.06),
               metal);
    // Icon turns the letter off below 32 pixels.
    if (withLetter) {
        QFont f(QStringLiteral("C059"));
        f.setBold(true);
        f.setPixelSize(int(r.height() * 0.34));
        p.setFont(f);
        p.setPen(QColor(0xff, 0xe9, 0xa8));
        p.drawText(QRectF(r.left(), r.top() + r.height() * 0.34, r.width(), r.height() * 0.4),
                   Qt::AlignCenter, QStringLiteral("Q"));
    }
    p.restore();
}

QImage Background() {
    // Logical size of the login background; at Scale 2 every canvas below is 2340 x 1500.
    const int W = 1170, H = 750;
    // The outline: a wide slab for the login panel with a notched, wavering rim, a crest
    // banner rising out of it on the left, and a few floating shards.
    QPainterPath slab;
    {
        const QRectF r(352, 14, 808, 712);
        QPolygonF rim;
        // A fixed seed gives the same rim on every run and at both densities, so the 1x and @2x
        // outlines match.
        QRandomGenerator seeded(1698);
        auto* rng = &seeded;
        const int steps = 96;
        for (int i = 0; i < steps; ++i) {
            const qreal t = qreal(i) / steps * 2 * M_PI;
            // A rounded rectangle in polar form, roughened.
            const qreal cx = r.center().x(), cy = r.center().y();
            const qreal c = qCos(t), s = qSin(t);
            const qreal n = 8;
            const qreal rx = r.width() / 2, ry = r.height() / 2;
            // Superellipse radius with exponent 8. At t = 0, k = 1 and the point lies on the right
            // edge. At 45 degrees, k = 0.125^(-1/8) ≈ 1.30, which puts the point at about 0.92 of
            // each half-size, close to the corner. This gives a rounded rectangle.
            const qreal k = qPow(qPow(qAbs(c), n) + qPow(qAbs(s), n), -1 / n);
            // bounded(100) yields 0..99, so the scale factor stays within about 1.9% of 1 and the
            // rim wavers only slightly.
            const qreal jag = 1 + (rng->bounded(100) - 50) / 2600.0;
            rim << QPointF(cx + rx * k * c * jag, cy + ry * k * s * jag);
        }
        slab.addPolygon(rim);
        slab.closeSubpath();
    }
    QPainterPath banner;
    banner.moveTo(40, 120);
    banner.cubicTo(140, 60, 300, 60, 420, 110);
    banner.lineTo(420, 600);
    banner.cubicTo(330, 640, 300, 700, 230, 735);
    banner.cubicTo(160, 700, 130, 640, 40, 600);
    banner.closeSubpath();
    QPainterPath shards;
    shards.addEllipse(QPointF(1120, 700), 26, 16);
    shards.addEllipse(QPointF(330, 30), 22, 14);
    const QPainterPath shape = slab.united(banner).united(shards);

    // A crisp outline over a soft drop shadow: the shadow is the partly transparent rim.
    QImage hard = Canvas(W, H);
    // Second mask of the same outline moved 6 logical pixels down; blurred, it becomes the drop
    // shadow.
    QImage hardShadow = Canvas(W, H);
    {
        QPainter p(&hard);
        InLogicalPixels(p);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape, Qt::black);
        QPainter s(&hardShadow);
        InLogicalPixels(s);
        s.setRenderHint(QPainter::Antialiasing);
        s.fillPath(shape.translated(0, 6), Qt::black);
    }
    // Light blur for an antialiased cut edge and heavy blur for the shadow, both scaled to device
    // pixels.
    const QImage alpha = SoftAlpha(hard, 1 * Scale);
    const QImage shadow = SoftAlpha(hardShadow, 6 * Scale);

    QImage art = Canvas(W, H);
    QPainter p(&art);
    InLogicalPixels(p);
    p.setRenderHint(QPainter::Antialiasing);
    // Night sky over distant mountains.
    QLinearGradient sky(0, 0, 0, H);
    sky.setColorAt(0, QColor(0x10, 0x16, 0x33));
    sky.setColorAt(0.45, QColor(0x2b, 0x22, 0x4a));
    sky.setColorAt(0.75, QColor(0x5a, 0x2c, 0x3a));
    sky.setColorAt(1, QColor(0x1a, 0x0e, 0x10));
    p.fillRect(QRect(0, 0, W, H), sky);
    QRadialGradient moon(QPointF(1010, 50), 90);
    moon.setColorAt(0, QColor(255, 240, 210, 230));
    moon.setColorAt(0.25, QColor(255, 226, 170, 160));
    moon.setColorAt(1, QColor(255, 200, 140, 0));
    p.fillRect(QRect(0, 0, W, H), moon);
    // The stars use their own fixed seed; rng points at this generator, which the ridges re-seed
    // below.
    QRandomGenerator seeded(147);
    auto* rng = &seeded;
    for (int i = 0; i < 260; ++i) {
        // Stars fall only in the upper 55% of the height, with alpha between 60 and 209.
        const QPointF at(rng->bounded(W), rng->bounded(H * 0.55));
        p.setPen(QColor(255, 255, 255, 60 + rng->bounded(150)));
        p.drawPoint(at);
    }
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath ridge;
        const qreal base = 600 + layer * 40;
        ridge.moveTo(0, H);
        ridge.lineTo(0, base);
        // Re-seeding per layer makes each ridge profile independent of the number of random values
        // the stars used.
        rng->seed(40 + layer);
        for (int x = 0; x <= W; x += 40)
            ridge.lineTo(x, base - rng->bounded(30 + 25 * (2 - layer)));
        ridge.lineTo(W, H);
        ridge.closeSubpath();
        // Shades 0x30, 0x24 and 0x18: each nearer layer is darker.
        const int shade = 0x30 - layer * 0x0c;
        p.fillPath(ridge, QColor(shade, shade / 2 + 8, shade + 12));
    }
    // A castle on the far ridge.
    p.setBrush(QColor(0x12, 0x0a, 0x14));
    // Without a pen the towers and roofs are flat silhouettes with no outline.
    p.setPen(Qt::NoPen);
    for (const QRectF& tower : {QRectF(960, 620, 26, 110), QRectF(1000, 596, 34, 134),
                                QRectF(1046, 630, 24, 100), QRectF(930, 650, 150, 80)})
        p.drawRect(tower);
    for (const QPointF& top : {QPointF(973, 620), QPointF(1017, 596), QPointF(1058, 630)}) {
        QPolygonF roof;
        roof << top + QPointF(-18, 0) << top + QPointF(0, -34) << top + QPointF(18, 0);
        p.drawPolygon(roof);
    }
    p.setBrush(QColor(0xff, 0xc8, 0x60, 200));
    for (const QPointF& lit : {QPointF(1012, 612), QPointF(1018, 648), QPointF(968, 664)})
        p.drawRect(QRectF(lit, QSizeF(4, 7)));

    // The login panel: dark leather with a gilt frame; the login window sits at +400,+95.
    const QRectF panel(392, 87, 732, 502);
    QPainterPath panelPath;
    panelPath.addRoundedRect(panel, 14, 14);
    QLinearGradient leather(panel.topLeft(), panel.bottomLeft());
    leather.setColorAt(0, QColor(0x3b, 0x24, 0x18));
    leather.setColorAt(0.2, QColor(0x24, 0x16, 0x10));
    leather.setColorAt(1, QColor(0x1a, 0x10, 0x0c));
    p.fillPath(panelPath, leather);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Gold, 3));
    p.drawPath(panelPath);
    p.setPen(QPen(DeepGold, 1));
    p.drawRoundedRect(panel.adjusted(7, 7, -7, -7), 10, 10);
    // The header band behind the picture buttons and the browser's frame.
    QLinearGradient band(0, 135, 0, 200);
    band.setColorAt(0, QColor(0x5c, 0x16, 0x16));
    band.setColorAt(1, QColor(0x2a, 0x08, 0x0a));
    p.fillRect(QRectF(405, 140, 706, 58), band);
    p.setPen(QPen(Gold, 1.5));
    p.drawLine(QPointF(405, 140), QPointF(1111, 140));
    p.drawLine(QPointF(405, 198), QPointF(1111, 198));
    p.setPen(QPen(DeepGold, 2));
    p.drawRect(QRectF(410, 197, 671, 376));
    // The game's name between the link tabs.
    QFont title(QStringLiteral("C059"));
    title.setBold(true);
    title.setPixelSize(22);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(title);
    p.setPen(Gold);
    p.drawText(QRectF(641, 140, 195, 58), Qt::AlignCenter, QStringLiteral("ARDENFALL"));
    // Corner ornaments of the panel.
    for (const QPointF& corner :
         {panel.topLeft(), panel.topRight(), panel.bottomLeft(), panel.bottomRight()}) {
        // The gradient radius of 14 exceeds the drawn radius of 11, so the stud's edge never
        // reaches the darkest stop.
        QRadialGradient stud(corner, 14);
        stud.setColorAt(0, QColor(0xff, 0xec, 0xb0));
        stud.setColorAt(0.6, DeepGold);
        stud.setColorAt(1, QColor(0x5a, 0x3a, 0x10));
        p.setPen(Qt::NoPen);
        p.setBrush(stud);
        p.drawEllipse(corner, 11, 11);
    }

    // The banner with the crest and the name.
    QLinearGradient cloth(0, 80, 0, 740);
    cloth.setColorAt(0, QColor(0x6e, 0x10, 0x16));
    cloth.setColorAt(1, QColor(0x2c, 0x04, 0x08));
    p.fillPath(banner.intersected(QPainterPath(QPointF(0, 0))).united(banner), cloth);
    p.setPen(QPen(Gold, 4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(banner);
    DrawCrest(p, QRectF(130, 140, 200, 240), true);
    QFont name(QStringLiteral("C059"));
    name.setBold(true);
    name.setPixelSize(54);
    p.setFont(name);
    QLinearGradient gilt(0, 410, 0, 520);
    gilt.setColorAt(0, QColor(0xff, 0xf0, 0xb8));
    gilt.setColorAt(0.5, Gold);
    gilt.setColorAt(1, DeepGold);
    QPainterPath nameText;
    nameText.addText(QPointF(0, 0), name, QStringLiteral("QUELL"));
    // Centres the name on x = 230, the middle of the banner between x = 40 and 420, with its
    // baseline at y = 460.
    nameText.translate(230 - nameText.boundingRect().center().x(), 460);
    p.setPen(QPen(Ink, 3));
    // The outline is stroked before the fill, so the gilt covers the inner half of the 3-pixel pen
    // and leaves a 1.5-pixel dark edge outside the letters.
    p.drawPath(nameText);
    p.fillPath(nameText, gilt);
    QFont sub(QStringLiteral("C059"));
    sub.setPixelSize(22);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(sub);
    p.setPen(Gold);
    p.drawText(QRectF(40, 480, 380, 40), Qt::AlignCenter, QStringLiteral("ARDENFALL"));
    QFont cjk(QStringLiteral("Noto Sans CJK SC"));
    cjk.setPixelSize(20);
    p.setFont(cjk);
    p.setPen(QColor(0xf4, 0xdc, 0xa0));
    // Two lines of CJK text below the subtitle; the second one is smaller and dimmer.
    p.drawText(QRectF(40, 530, 380, 34), Qt::AlignCenter,
               QString::fromUtf8("\xe5\xa5\x8e\xe5\xb0\x94 \xc2\xb7 "
                                 "\xe9\x98\xbf\xe7\x99\xbb\xe9\x99\xa8\xe8\x90\xbd"));
    p.setPen(QColor(0xc8, 0xa8, 0x70));
    cjk.setPixelSize(13);
    p.setFont(cjk);
    p.drawText(QRectF(40, 575, 380, 24), Qt::AlignCenter,
               QString::fromUtf8("\xe5\x81\xa5\xe5\xba\xb7\xe6\xb8\xb8\xe6\x88\x8f "
                                 "\xe9\x80\x82\xe5\xba\xa6\xe5\xa8\xb1\xe4\xb9\x90"));
    // Painting must end before art is converted and read below.
    p.end();

    // Cut the art to the outline and lay it over its shadow.
    QImage out(art.size(), QImage::Format_ARGB32);
    // Straight (non-premultiplied) colour, so each channel can be weighed against the new alpha
    // directly.
    const QImage straight = art.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* a = alpha.constScanLine(y);
        const uchar* s = shadow.constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            // Art alpha times outline alpha, both 0..255, so dividing by 65025 (255 squared) gives
            // 0..1.
            const float core = qAlpha(src[x]) * a[x] / 65025.0f;
            // Shadow at half strength, laid only where the art does not already cover: the art is
            // composited over the shadow.
            const float under = s[x] * 0.5f / 255.0f * (1 - core);
            const float total = core + under;
            // A pixel outside both the shape and its shadow stays fully transparent; this also
            // avoids dividing by zero below.
            if (total <= 0) {
                dst[x] = 0;
                continue;
            }
            // The shadow is black, so only the art adds colour.
            const auto channel = [&](int value) { return qRound(value * core / total); };
            dst[x] = qRgba(channel(qRed(src[x])), channel(qGreen(src[x])), channel(qBlue(src[x])),
                           qRound(total * 255));
        }
    }
    return out;
}

QImage Plaque(int w, int h, const QString& text) {
    QImage image = Canvas(w, h);
    QPainter p(&image);
    InLogicalPixels(p);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 3 pixels on the sides and 6 on the top and bottom, leaving room for the outline and
    // the glow in the image.
    const QRectF r(3, 6, w - 6, h - 12);
    QPainterPath shape;
    // Hexagonal tag whose ends come to points 10 pixels deep at half height.
    shape.moveTo(r.left() + 10, r.top());
    shape.lineTo(r.right() - 10, r.top());
    shape.lineTo(r.right(), r.center().y());
    shape.lineTo(r.right() - 10, r.bottom());
    shape.lineTo(r.left() + 10, r.bottom());
    shape.lineTo(r.left(), r.center().y());
    shape.closeSubpath();
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, QColor(0x7a, 0x1e, 0x1a));
    fill.setColorAt(0.5, QColor(0x4e, 0x0e, 0x10));
    fill.setColorAt(1, QColor(0x30, 0x06, 0x08));
    p.fillPath(shape, fill);
    p.setPen(QPen(Gold, 1.6));
    p.drawPath(shape);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setBold(true);
    f.setPixelSize(17);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(f);
    p.setPen(QColor(0x20, 0x08, 0x04));
    // Dark copy one pixel down and right, drawn first so the light text sits on a shadow.
    p.drawText(QRectF(r).translated(1, 1), Qt::AlignCenter, text);
    p.setPen(QColor(0xf6, 0xd9, 0x8c));
    p.drawText(r, Qt::AlignCenter, text);
    return image;
}

QImage RoundButton(int w, int h, bool close) {
    QImage image = Canvas(w, h);
    QPainter p(&image);
    InLogicalPixels(p);
    p.setRenderHint(QPainter::Antialiasing);
    // For close (34 x 36), d = 30, and the ring is centred at (2, 3).
    const qreal d = qMin(w, h) - 4;
    const QRectF ring((w - d) / 2, (h - d) / 2, d, d);
    // The highlight is offset up and left by d/5 so the metal looks lit from the top left.
    QRadialGradient metal(ring.center() - QPointF(d / 5, d / 5), d);
    metal.setColorAt(0, QColor(0xff, 0xee, 0xb4));
    metal.setColorAt(0.6, DeepGold);
    metal.setColorAt(1, QColor(0x4a, 0x2e, 0x0c));
    p.setBrush(metal);
    p.setPen(Qt::NoPen);
    p.drawEllipse(ring);
    QRadialGradient face(ring.center(), d / 2);
    face.setColorAt(0, close ? QColor(0xa8, 0x22, 0x1c) : QColor(0x3c, 0x2a, 0x5e));
    face.setColorAt(1, close ? QColor(0x4a, 0x06, 0x06) : QColor(0x18, 0x10, 0x2a));
    p.setBrush(face);
    // The 3-pixel inset leaves a metal ring around a red (close) or purple (minimise) face.
    p.drawEllipse(ring.adjusted(3, 3, -3, -3));
    p.setPen(QPen(QColor(0xf8, 0xe2, 0xa0), 2.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = ring.center();
    // The mark spans 2k = 0.36 of the diameter; for d = 30 the cross is 10.8 pixels wide.
    const qreal k = d * 0.18;
    if (close) {
        p.drawLine(c + QPointF(-k, -k), c + QPointF(k, k));
        p.drawLine(c + QPointF(-k, k), c + QPointF(k, -k));
    } else {
        p.drawLine(c + QPointF(-k, 0), c + QPointF(k, 0));
    }
    return image;
}

QImage Icon(int size) {
    // Blank, not Canvas: icons are drawn at their exact pixel size and ignore Scale.
    QImage image = Blank(size, size);
    QPainter p(&image);
    DrawCrest(p, QRectF(size * 0.1, size * 0.06, size * 0.8, size * 0.9), size >= 32);
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    // A GUI application is needed before fonts can be resolved and text painted.
    QGuiApplication app(argc, argv);
    // Output goes to the first argument, or to a path relative to the working directory.
    OutDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/launcher");
    QDir().mkpath(OutDir);
    const auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };
    // Scale is the global read by Canvas and InLogicalPixels, so each pass redraws every picture
    // at that density.
    for (Scale = 1; Scale <= 2; ++Scale) {
        const QString suffix = Scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png");
        Save(Background(), QStringLiteral("LoginBackImage") + suffix);
        Save(RoundButton(34, 36, true), QStringLiteral("close") + suffix);
        Save(RoundButton(31, 31, false), QStringLiteral("min") + suffix);
        // Each plaque's width fits its label; the heights are equal so the tabs line up in the
        // header band.
        Save(Plaque(112, 53, text("\xe5\xae\x98\xe6\x96\xb9\xe7\xbd\x91\xe7\xab\x99")),
             QStringLiteral("home") + suffix);
        Save(Plaque(114, 53, text("\xe8\xb4\xa6\xe5\x8f\xb7\xe5\x85\x85\xe5\x80\xbc")),
             QStringLiteral("pay") + suffix);
        Save(Plaque(110, 53, text("\xe6\xb8\xb8\xe6\x88\x8f\xe8\xae\xba\xe5\x9d\x9b")),
             QStringLiteral("forum") + suffix);
        Save(Plaque(134, 53, text("\xe5\xae\xa2\xe6\x9c\x8d\xe4\xb8\xad\xe5\xbf\x83")),
             QStringLiteral("service") + suffix);
    }
    // The loop leaves Scale at 3; reset to 1 so nothing drawn afterwards picks up a wrong density.
    Scale = 1;
    // Icons from 32 pixels upward carry the letter; the 24-pixel one shows only the shield and
    // sword.
    for (int size : {256, 64, 48, 32, 24})
        Save(Icon(size), QStringLiteral("icon-%1.png").arg(size));
    return 0;
}
