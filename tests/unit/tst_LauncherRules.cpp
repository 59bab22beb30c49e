/*
 * Tests the launcher's pure rules on a fixed 716 x 486 login window and on small hand-made
 * pictures. The resize hit test is checked point by point and then against the region that masks
 * the window, so the two can't drift apart. Other tests cover which URLs send the player into the
 * game, picking the account name out of a page's inputs, turning an opacity percent into an alpha
 * byte, centring the background, and the three picture rules: the region of non-transparent
 * pixels, the half-alpha hard edge and keying out pure black.
 */
#include "launcher/LauncherRules.h"

#include <QTest>

// Registering ResizeZone lets it be a typed column in the test data.
Q_DECLARE_METATYPE(ResizeZone)

class tst_LauncherRules : public QObject {
    Q_OBJECT
private slots:
    void resizeZone_data();
    void resizeZone();
    void resizeZonesRegionMatchesTheHitTest();
    void enterGame_data();
    void enterGame();
    void accountName_data();
    void accountName();
    void constantAlpha_data();
    void constantAlpha();
    void centredInWorkArea_data();
    void centredInWorkArea();
    void opaqueRegionLeavesOnlyFullyTransparentPixelsOut();
    void denseOpaqueRegionIsInLogicalPixels();
    void opaqueRegionOfAShapeIsItsPixels_data();
    void opaqueRegionOfAShapeIsItsPixels();
    void hardEdgedCutsAtHalfAlpha_data();
    void hardEdgedCutsAtHalfAlpha();
    void blackKeyedOutOnlyWhenPureBlack();
};

// Window at left 100, top 50, 716 x 486: right edge x = 816, bottom edge y = 536 (exclusive).
const QRect LoginWindow(100, 50, 716, 486);

void tst_LauncherRules::resizeZone_data() {
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<ResizeZone>("zone");

    // The rows agree with a 6 x 6 corner square at x 810–815, y 530–535, a 4-pixel right band at x
    // 812–815 and a 4-pixel bottom band at y 532–535, the corner winning where they overlap.
    QTest::newRow("corner square, its top-left pixel")
        << QPoint(810, 530) << ResizeZone::BottomRight;
    QTest::newRow("corner square, last pixel") << QPoint(815, 535) << ResizeZone::BottomRight;
    QTest::newRow("corner beats the bands") << QPoint(814, 532) << ResizeZone::BottomRight;
    QTest::newRow("right band at the top") << QPoint(815, 50) << ResizeZone::Right;
    QTest::newRow("right band, first pixel") << QPoint(812, 300) << ResizeZone::Right;
    QTest::newRow("left of the right band") << QPoint(811, 300) << ResizeZone::None;
    // x 811 is inside the corner's width but left of the right band, and y 526 is above the corner
    // square, so neither zone takes it.
    QTest::newRow("inside the corner width, above it") << QPoint(811, 526) << ResizeZone::None;
    QTest::newRow("bottom band, first pixel") << QPoint(300, 532) << ResizeZone::Bottom;
    QTest::newRow("above the bottom band") << QPoint(300, 531) << ResizeZone::None;
    QTest::newRow("bottom band at the left edge") << QPoint(100, 535) << ResizeZone::Bottom;
    QTest::newRow("corner column, bottom band row") << QPoint(811, 533) << ResizeZone::BottomRight;
    QTest::newRow("middle") << QPoint(400, 300) << ResizeZone::None;
    // Presses beyond the edges (a captured mouse) still count as the outermost zone.
    QTest::newRow("beyond the right edge") << QPoint(900, 300) << ResizeZone::Right;
    QTest::newRow("beyond the bottom-right corner") << QPoint(900, 700) << ResizeZone::BottomRight;
}

void tst_LauncherRules::resizeZone() {
    QFETCH(QPoint, cursor);
    QFETCH(ResizeZone, zone);
    QCOMPARE(ResizeZoneAt(cursor, LoginWindow), zone);
}

void tst_LauncherRules::resizeZonesRegionMatchesTheHitTest() {
    // The window only takes presses inside its mask, so the mask must hold every zone pixel.
    const QRegion zones = ResizeZonesRegion(LoginWindow.size());
    for (int y = 0; y < LoginWindow.height(); ++y) {
        for (int x = 0; x < LoginWindow.width(); ++x) {
            // The region is in window coordinates and the hit test in screen coordinates, so each
            // pixel is moved by the window's top-left before asking the hit test.
            const bool inZone =
                ResizeZoneAt(LoginWindow.topLeft() + QPoint(x, y), LoginWindow) != ResizeZone::None;
            // Both directions are checked: a mask pixel outside every zone fails as well as a zone
            // pixel missing from the mask.
            if (zones.contains(QPoint(x, y)) != inZone)
                QFAIL(qPrintable(QStringLiteral("mask and zones differ at %1,%2").arg(x).arg(y)));
        }
    }
}

void tst_LauncherRules::enterGame_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("enters");

    // The rows show the text "wd_entergame=1" found anywhere in the URL, in the query, path or
    // fragment, even inside a longer key or value, matched case-sensitively and only unescaped.
    QTest::newRow("query key") << "http://h/game/enter?wd_entergame=1&server_id=s1" << true;
    QTest::newRow("inside a longer key and value") << "http://h/?xwd_entergame=10" << true;
    QTest::newRow("in the path") << "http://h/wd_entergame=1/x" << true;
    QTest::newRow("in the fragment") << "http://h/#wd_entergame=1" << true;
    QTest::newRow("capitals") << "http://h/?WD_ENTERGAME=1" << false;
    QTest::newRow("other value") << "http://h/?wd_entergame=0" << false;
    QTest::newRow("escaped equals sign") << "http://h/?wd_entergame%3D1" << false;
    QTest::newRow("empty") << "" << false;
    // Only the operator's own sites send the player into the game.
    QTest::newRow("https site") << "https://s:8443/?wd_entergame=1" << true;
    // The host must equal a listed site's host exactly, with the listed scheme and port, so user
    // parts, longer host names and non-web schemes are refused.
    QTest::newRow("another host") << "http://ads.example.net/?wd_entergame=1" << false;
    QTest::newRow("site in the user part") << "http://h@ads.example.net/?wd_entergame=1" << false;
    QTest::newRow("site as the start of a longer host")
        << "http://h.ads.example.net/?wd_entergame=1" << false;
    QTest::newRow("data address") << "data:text/html,wd_entergame=1" << false;
    QTest::newRow("script address") << "javascript:'http://h/?wd_entergame=1'" << false;
    QTest::newRow("other scheme on the host") << "ftp://h/?wd_entergame=1" << false;
}

void tst_LauncherRules::enterGame() {
    QFETCH(QString, url);
    QFETCH(bool, enters);
    // Two sites, one http without a port and one https on 8443, so the scheme and the port both
    // take part in the match.
    const QList<QUrl> sites{QUrl(QStringLiteral("http://h")),
                            QUrl(QStringLiteral("https://s:8443"))};
    QCOMPARE(IsEnterGameUrl(QUrl(url), sites), enters);
}

void tst_LauncherRules::accountName_data() {
    // Each InputField is built from its type, its name and its value, in that order.
    QTest::addColumn<QList<InputField>>("inputs");
    QTest::addColumn<QString>("name");

    const QString text = QStringLiteral("text");
    const QString hidden = QStringLiteral("hidden");
    const QString username = QStringLiteral("username");
    QTest::newRow("no inputs") << QList<InputField>{} << QString();
    QTest::newRow("text field") << QList<InputField>{{text, username, QStringLiteral("alice")}}
                                << QStringLiteral("alice");
    // Type and name are compared ignoring ASCII case; only text or hidden inputs named username
    // with a non-empty value count, and the first such input wins.
    QTest::newRow("password named UserName skipped, hidden USERNAME taken")
        << QList<InputField>{{QStringLiteral("password"), QStringLiteral("UserName"),
                              QStringLiteral("secret")},
                             {QStringLiteral("HIDDEN"), QStringLiteral("USERNAME"),
                              QStringLiteral("bob")}}
        << QStringLiteral("bob");
    QTest::newRow("empty value skipped, search goes on")
        << QList<InputField>{{text, username, QString()}, {hidden, username, QStringLiteral("c")}}
        << QStringLiteral("c");
    QTest::newRow("first match wins")
        << QList<InputField>{{text, username, QStringLiteral("first")},
                             {text, username, QStringLiteral("second")}}
        << QStringLiteral("first");
    QTest::newRow("other name") << QList<InputField>{{text, QStringLiteral("user"),
                                                      QStringLiteral("x")}}
                                << QString();
    QTest::newRow("other type") << QList<InputField>{{QStringLiteral("email"), username,
                                                      QStringLiteral("x")}}
                                << QString();
    // Only ASCII letters are folded: a long s would become "S" under full Unicode folding.
    QTest::newRow("non-ASCII letter in the name")
        << QList<InputField>{{text,
                              QString::fromUtf8("u\xc5\xbf"
                                                "ername"),
                              QStringLiteral("x")}}
        << QString();
    // The value is returned untrimmed, spaces and all.
    QTest::newRow("value kept as it is")
        << QList<InputField>{{text, username, QStringLiteral(" Al ice ")}}
        << QStringLiteral(" Al ice ");
}

void tst_LauncherRules::accountName() {
    QFETCH(QList<InputField>, inputs);
    QFETCH(QString, name);
    QCOMPARE(AccountNameFromInputs(inputs), name);
}

void tst_LauncherRules::constantAlpha_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("alpha");

    // The rows agree with percent × 255 / 100 rounded half to even: 50 gives 127.5 → 128, 10 gives
    // 25.5 → 26, 70 gives 178.5 → 178.
    QTest::newRow("100") << 100 << 255;
    QTest::newRow("50 rounds half to even") << 50 << 128;
    QTest::newRow("30") << 30 << 76;
    QTest::newRow("10 rounds half to even") << 10 << 26;
    QTest::newRow("70 rounds half to even") << 70 << 178;
    QTest::newRow("0") << 0 << 0;
    // A percent below 0 or above 100 is taken as fully opaque, 255.
    QTest::newRow("below 0 counts as 100") << -5 << 255;
    QTest::newRow("above 100 counts as 100") << 250 << 255;
}

void tst_LauncherRules::constantAlpha() {
    QFETCH(int, percent);
    QFETCH(int, alpha);
    QCOMPARE(LayeredConstantAlpha(percent), alpha);
}

void tst_LauncherRules::centredInWorkArea_data() {
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QPoint>("topLeft");
    // The background picture, 1170 x 750.
    QTest::newRow("1920 x 1080, panel below") << QRect(0, 0, 1920, 1040) << QPoint(375, 145);
    // (728 − 750) / 2 = −11 would put the top above the work area, so the top is held at the work
    // area's top.
    QTest::newRow("1366 x 768, panel below: top kept on the screen")
        << QRect(0, 0, 1366, 728) << QPoint(98, 0);
    QTest::newRow("1280 x 720, panel below") << QRect(0, 0, 1280, 680) << QPoint(55, 0);
    QTest::newRow("panel on top: below it") << QRect(0, 40, 1366, 728) << QPoint(98, 40);
    QTest::newRow("narrower than the picture: left edge kept")
        << QRect(0, 0, 1024, 728) << QPoint(0, 0);
    // Centring gives 64 + (1100 − 1170) / 2 = 29, left of the work area, so the left is held at
    // 64, while the top is still centred at (1000 − 750) / 2 = 125.
    QTest::newRow("panel on the left, narrow") << QRect(64, 0, 1100, 1000) << QPoint(64, 125);
    QTest::newRow("primary right of another monitor")
        << QRect(1920, 0, 1920, 1040) << QPoint(2295, 145);
}

void tst_LauncherRules::centredInWorkArea() {
    QFETCH(QRect, workArea);
    QFETCH(QPoint, topLeft);
    QCOMPARE(CentredInWorkArea(QSize(1170, 750), workArea), topLeft);
}

void tst_LauncherRules::opaqueRegionLeavesOnlyFullyTransparentPixelsOut() {
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 255));
    // Alpha 1 is enough to be kept, so pixels 0 and 1 of the top row join into one 2 x 1
    // rectangle.
    picture.setPixel(1, 0, qRgba(200, 10, 10, 1));
    picture.setPixel(3, 1, qRgba(0, 0, 0, 128));
    // A transparent pixel with colour left in it still lets presses through.
    picture.setPixel(2, 1, qRgba(255, 255, 255, 0));

    const QRegion region = OpaqueRegion(picture);
    QCOMPARE(region, QRegion(0, 0, 2, 1) + QRegion(3, 1, 1, 1));
    // An empty picture gives an empty region.
    QVERIFY(OpaqueRegion(QImage()).isEmpty());
}

// A picture of device pixel ratio 2 masks its window in logical pixels: a logical pixel takes
// presses when any of its four device pixels is not fully transparent.
void tst_LauncherRules::denseOpaqueRegionIsInLogicalPixels() {
    // 6 x 4 device pixels at ratio 2 are 3 x 2 logical pixels: device (1,1) falls in logical
    // (0,0), and device (4,2) and (5,3) both fall in logical (2,1).
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setDevicePixelRatio(2);
    picture.setPixel(1, 1, qRgba(9, 9, 9, 1));
    picture.setPixel(4, 2, qRgba(9, 9, 9, 255));
    picture.setPixel(5, 3, qRgba(9, 9, 9, 255));
    QCOMPARE(OpaqueRegion(picture), QRegion(0, 0, 1, 1) + QRegion(2, 1, 1, 1));
}

void tst_LauncherRules::opaqueRegionOfAShapeIsItsPixels_data() {
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("straight alpha") << QImage::Format_ARGB32;
    QTest::newRow("premultiplied, as a window draws it") << QImage::Format_ARGB32_Premultiplied;
}

// A ring with a notch and a stray pixel: rows that repeat, rows with several runs, a hole and
// empty rows between parts. The region holds exactly the pixels that are not fully transparent.
void tst_LauncherRules::opaqueRegionOfAShapeIsItsPixels() {
    QFETCH(QImage::Format, format);
    QImage picture(41, 37, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QRegion pixels;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int dx = x - 20;
            const int dy = y - 15;
            const int distance = dx * dx + dy * dy;
            // A ring from radius 6 to 15 around (20, 15), with the part where x > 30 and y < 12
            // cut away as the notch.
            if (distance <= 15 * 15 && distance >= 6 * 6 && !(x > 30 && y < 12)) {
                // The alpha is 1 + (x × y) % 255, so it runs from 1 to 255 and is never 0: every
                // ring pixel must be in the region whatever its faintness.
                picture.setPixel(x, y, qRgba(40, 80, 120, 1 + (x * y) % 255));
                pixels += QRect(x, y, 1, 1);
            }
        }
    }
    picture.setPixel(3, 35, qRgba(0, 0, 0, 255));
    pixels += QRect(3, 35, 1, 1);

    // Converting to premultiplied scales the colour down with the alpha, but the alpha of these
    // pixels stays above 0, so both formats must give the same region.
    const QRegion region = OpaqueRegion(picture.convertToFormat(format));
    // An empty symmetric difference means the region and the drawn pixels are the same set; the
    // bounding rectangle check confirms it from the outside too.
    QCOMPARE(region.xored(pixels), QRegion());
    QCOMPARE(region.boundingRect(), pixels.boundingRect());
}

void tst_LauncherRules::hardEdgedCutsAtHalfAlpha_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QList<QRgb>>("block");
    QTest::addColumn<QList<QRgb>>("hard");
    const QRgb clear = qRgba(0, 0, 0, 0);
    // At ratio 1 a pixel with alpha 128 or more becomes fully opaque in its own colour, and
    // anything under 128 becomes fully clear.
    QTest::newRow("half alpha stays, opaque in its own colour")
        << qreal(1) << QList<QRgb>{qRgba(200, 100, 50, 128)} << QList<QRgb>{qRgb(200, 100, 50)};
    QTest::newRow("just under half goes")
        << qreal(1) << QList<QRgb>{qRgba(200, 100, 50, 127)} << QList<QRgb>{clear};
    QTest::newRow("black shadow under half goes")
        << qreal(1) << QList<QRgb>{qRgba(0, 0, 0, 100)} << QList<QRgb>{clear};
    // A 2 x 2 block is one logical pixel; its alphas sum to 255 + 255 = 510, half of 4 × 255, so
    // the whole block stays, and its clear pixels take the alpha-weighted colour of the block,
    // (200 + 0) / 2 = 100 red and (0 + 200) / 2 = 100 blue.
    QTest::newRow("dense: half of the block stays whole, faint pixels in the block's colour")
        << qreal(2)
        << QList<QRgb>{qRgba(200, 0, 0, 255), qRgba(0, 0, 200, 255), clear, qRgba(9, 9, 9, 0)}
        << QList<QRgb>{qRgb(200, 0, 0), qRgb(0, 0, 200), qRgb(100, 0, 100), qRgb(100, 0, 100)};
    // 255 + 254 = 509 is under half, so all four pixels are cleared together.
    QTest::newRow("dense: under half of the block goes whole")
        << qreal(2) << QList<QRgb>{qRgba(200, 0, 0, 255), qRgba(0, 0, 200, 254), clear, clear}
        << QList<QRgb>{clear, clear, clear, clear};
}

void tst_LauncherRules::hardEdgedCutsAtHalfAlpha() {
    QFETCH(qreal, ratio);
    QFETCH(QList<QRgb>, block);
    QFETCH(QList<QRgb>, hard);
    // The picture is one logical pixel at the given ratio, so the block fills it row by row.
    const int side = int(ratio);
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.setDevicePixelRatio(ratio);
    for (int i = 0; i < block.size(); ++i)
        picture.setPixel(i % side, i / side, block[i]);

    const QImage cut = HardEdged(picture);
    // The cut keeps the device pixel ratio, so the result still lines up with logical pixels.
    QCOMPARE(cut.devicePixelRatio(), ratio);
    QList<QRgb> pixels;
    for (int i = 0; i < block.size(); ++i)
        pixels.append(cut.pixel(i % side, i / side));
    QCOMPARE(pixels, hard);
    // The cut and the region agree: a block that was cleared leaves no region, and one that was
    // kept does.
    QCOMPARE(OpaqueRegion(cut).isEmpty(), qAlpha(hard[0]) == 0);
}

void tst_LauncherRules::blackKeyedOutOnlyWhenPureBlack() {
    QImage picture(3, 1, QImage::Format_RGB32);
    // Only exactly (0, 0, 0) is keyed out; one step of red or blue keeps the pixel fully opaque,
    // as the next pixels check.
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    picture.setPixel(1, 0, qRgb(1, 0, 0));
    picture.setPixel(2, 0, qRgb(0, 0, 1));

    const QImage keyed = WithBlackKeyedOut(picture);
    QCOMPARE(qAlpha(keyed.pixel(0, 0)), 0);
    QCOMPARE(keyed.pixel(1, 0), qRgba(1, 0, 0, 255));
    QCOMPARE(keyed.pixel(2, 0), qRgba(0, 0, 1, 255));
}

QTEST_MAIN(tst_LauncherRules)
#include "tst_LauncherRules.moc"
