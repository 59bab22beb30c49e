// Draws the announcement window's 258 x 160 background into resources/popup/back.jpg: a dark
// frame, a title band with the emblem and the name, the round close mark under the window's
// close area (230, 3, 26 x 25) and a ruled panel behind the browser (6, 26, 246 x 128).
// It also writes back@2x.jpg, drawn at twice the size for high-density screens.
// Build and run with generate-popup-art.sh; the JPEGs it writes are committed.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// Gold outlines the emblem and close mark and colours the title; DeepGold draws the outer frame,
// the band's lower rule and the panel border; Ink is the title's shadow.
const QColor Gold(0xe8, 0xc2, 0x6a);
const QColor DeepGold(0x9a, 0x6b, 0x24);
const QColor Ink(0x14, 0x0c, 0x08);

void DrawFrame(QPainter& p) {
    QLinearGradient body(0, 0, 0, 160);
    body.setColorAt(0, QColor(0x2a, 0x1c, 0x12));
    body.setColorAt(1, QColor(0x12, 0x0b, 0x07));
    p.fillRect(0, 0, 258, 160, body);
    p.setPen(QPen(DeepGold, 1));
    // A 1-pixel pen centred on half-pixel coordinates covers whole pixels even with antialiasing:
    // 0.5 to 257.5 puts the outline on columns 0 and 257 and rows 0 and 159 of the 258 x 160
    // image.
    p.drawRect(QRectF(0.5, 0.5, 257, 159));
    p.setPen(QPen(QColor(0x4a, 0x35, 0x20), 1));
    // This second outline falls on columns 2 and 255 and rows 2 and 157, right against the title
    // band, which starts at pixel 3.
    p.drawRect(QRectF(2.5, 2.5, 253, 155));
}

void DrawTitleBand(QPainter& p) {
    QLinearGradient band(0, 3, 0, 24);
    band.setColorAt(0, QColor(0x5a, 0x40, 0x24));
    band.setColorAt(1, QColor(0x22, 0x16, 0x0c));
    // The band covers rows 3 to 23. The rule below it at y 24.5 takes row 24, and the panel border
    // takes row 25.
    p.fillRect(QRect(3, 3, 252, 21), band);
    p.setPen(QPen(DeepGold, 1));
    p.drawLine(QPointF(3, 24.5), QPointF(254, 24.5));

    // Emblem: a gold shield with a red gem.
    QPainterPath shield;
    shield.moveTo(8, 6);
    shield.lineTo(19, 6);
    shield.lineTo(19, 14);
    // The tip's x of 13.5 is the midpoint of 8 and 19, so the shield is symmetric. The gem below
    // is centred on the same x.
    shield.lineTo(13.5, 21);
    shield.lineTo(8, 14);
    shield.closeSubpath();
    p.setPen(QPen(Gold, 1.2));
    p.setBrush(QColor(0x2a, 0x1a, 0x0c));
    p.drawPath(shield);
    QPainterPath gem;
    gem.moveTo(13.5, 9);
    gem.lineTo(16, 12.5);
    gem.lineTo(13.5, 16);
    gem.lineTo(11, 12.5);
    gem.closeSubpath();
    p.setPen(QPen(QColor(0xf0, 0xd8, 0x90), 0.8));
    p.setBrush(QColor(0xb3, 0x26, 0x1e));
    p.drawPath(gem);

    QFont font(QStringLiteral("DejaVu Serif"));
    font.setBold(true);
    font.setPixelSize(13);
    p.setFont(font);
    // The shadow is drawn first, one pixel right and down, and the gold text is drawn over it.
    // Swapping the two would cover the gold.
    p.setPen(Ink);
    p.drawText(QPointF(26, 19), QStringLiteral("Quell"));
    p.setPen(Gold);
    p.drawText(QPointF(25, 18), QStringLiteral("Quell"));
}

void DrawCloseMark(QPainter& p) {
    // The centre is the middle of the close area: 230 + 26 / 2 = 243 and 3 + 25 / 2 = 15.5. With
    // the 9.5 radius and the 1.4 pen, the ring spans about rows 5.3 to 25.7, so it stays inside
    // the area.
    const QPointF centre(243, 15.5);
    // The gradient's centre is shifted 3 pixels up and left of the disc, so the disc is lighter
    // towards its top-left.
    QRadialGradient disc(centre - QPointF(3, 3), 12);
    disc.setColorAt(0, QColor(0x8a, 0x2a, 0x1c));
    disc.setColorAt(1, QColor(0x3c, 0x10, 0x0a));
    p.setPen(QPen(Gold, 1.4));
    p.setBrush(disc);
    p.drawEllipse(centre, 9.5, 9.5);
    p.setPen(QPen(QColor(0xf6, 0xe2, 0xa8), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-4, -4), centre + QPointF(4, 4));
    p.drawLine(centre + QPointF(-4, 4), centre + QPointF(4, -4));
}

void DrawRuledPanel(QPainter& p) {
    const QRect panel(6, 26, 246, 128);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf1, 0xe6, 0xcc));
    p.drawRect(panel);
    p.setPen(QPen(QColor(0xc9, 0xb4, 0x8a), 1));
    // QRect::bottom() is top + height - 1 = 153, so the rules run at y = 40, 54, … 152, nine lines
    // in all. Each is drawn at y + 0.5 to fill one pixel row, from x 10 to 247.
    for (int y = panel.top() + 14; y < panel.bottom(); y += 14)
        p.drawLine(QPointF(panel.left() + 4, y + 0.5), QPointF(panel.right() - 4, y + 0.5));
    p.setPen(QPen(QColor(0xb8, 0x5a, 0x4a), 1));
    // The margin line is at 6 + 18.5 = 24.5, so it fills pixel column 24 from row 26 to row 153.
    p.drawLine(QPointF(panel.left() + 18.5, panel.top()),
               QPointF(panel.left() + 18.5, panel.bottom()));
    p.setPen(QPen(DeepGold, 1));
    p.setBrush(Qt::NoBrush);
    // The pen-less fill covered columns 6 to 251. Widening by half a pixel puts the border on
    // columns 5 and 252 and rows 25 and 154, just outside the fill.
    p.drawRect(QRectF(panel).adjusted(-0.5, -0.5, 0.5, 0.5));
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    // Exactly one argument, the output folder, is expected. A wrong count returns 2 before
    // anything is drawn, while a failed save returns 1.
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int scale = 1; scale <= 2; ++scale) {
        // The RGB32 format has no alpha, which JPEG cannot store anyway. DrawFrame fills all 258 x
        // 160 first, so no pixel is left undrawn.
        QImage image(258 * scale, 160 * scale, QImage::Format_RGB32);
        QPainter p(&image);
        // The scale is set before any drawing, so every Draw function works in 258 x 160
        // coordinates. At scale 2 the same shapes come out at 516 x 320.
        p.scale(scale, scale);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Order matters, because each step paints over the earlier ones: the frame first, the
        // panel last.
        DrawFrame(p);
        DrawTitleBand(p);
        DrawCloseMark(p);
        DrawRuledPanel(p);
        // Painting must end before the image is saved.
        p.end();
        const QString name =
            scale == 1 ? QStringLiteral("/back.jpg") : QStringLiteral("/back@2x.jpg");
        if (!image.save(folder + name, "JPEG", 92))
            return 1;
    }
    return 0;
}
