#include "launcher/LauncherRules.h"

#include <QTest>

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
    void opaqueRegionLeavesOnlyFullyTransparentPixelsOut();
    void blackKeyedOutOnlyWhenPureBlack();
};

// Window at left 100, top 50, 716 x 486: right edge x = 816, bottom edge y = 536 (exclusive).
const QRect LoginWindow(100, 50, 716, 486);

void tst_LauncherRules::resizeZone_data() {
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<ResizeZone>("zone");

    QTest::newRow("corner square, its top-left pixel")
        << QPoint(810, 530) << ResizeZone::BottomRight;
    QTest::newRow("corner square, last pixel") << QPoint(815, 535) << ResizeZone::BottomRight;
    QTest::newRow("corner beats the bands") << QPoint(814, 532) << ResizeZone::BottomRight;
    QTest::newRow("right band at the top") << QPoint(815, 50) << ResizeZone::Right;
    QTest::newRow("right band, first pixel") << QPoint(812, 300) << ResizeZone::Right;
    QTest::newRow("left of the right band") << QPoint(811, 300) << ResizeZone::None;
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
            const bool inZone =
                ResizeZoneAt(LoginWindow.topLeft() + QPoint(x, y), LoginWindow) != ResizeZone::None;
            if (zones.contains(QPoint(x, y)) != inZone)
                QFAIL(qPrintable(QStringLiteral("mask and zones differ at %1,%2").arg(x).arg(y)));
        }
    }
}

void tst_LauncherRules::enterGame_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("enters");

    QTest::newRow("query key") << "http://h/game/enter?wd_entergame=1&server_id=s1" << true;
    QTest::newRow("inside a longer key and value") << "http://h/?xwd_entergame=10" << true;
    QTest::newRow("in the path") << "http://h/wd_entergame=1/x" << true;
    QTest::newRow("in the fragment") << "http://h/#wd_entergame=1" << true;
    QTest::newRow("capitals") << "http://h/?WD_ENTERGAME=1" << false;
    QTest::newRow("other value") << "http://h/?wd_entergame=0" << false;
    QTest::newRow("escaped equals sign") << "http://h/?wd_entergame%3D1" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_LauncherRules::enterGame() {
    QFETCH(QString, url);
    QFETCH(bool, enters);
    QCOMPARE(IsEnterGameUrl(url), enters);
}

void tst_LauncherRules::accountName_data() {
    QTest::addColumn<QList<InputField>>("inputs");
    QTest::addColumn<QString>("name");

    const QString text = QStringLiteral("text");
    const QString hidden = QStringLiteral("hidden");
    const QString username = QStringLiteral("username");
    QTest::newRow("no inputs") << QList<InputField>{} << QString();
    QTest::newRow("text field") << QList<InputField>{{text, username, QStringLiteral("alice")}}
                                << QStringLiteral("alice");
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

    QTest::newRow("100") << 100 << 255;
    QTest::newRow("50 rounds half to even") << 50 << 128;
    QTest::newRow("30") << 30 << 76;
    QTest::newRow("10 rounds half to even") << 10 << 26;
    QTest::newRow("70 rounds half to even") << 70 << 178;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("below 0 counts as 100") << -5 << 255;
    QTest::newRow("above 100 counts as 100") << 250 << 255;
}

void tst_LauncherRules::constantAlpha() {
    QFETCH(int, percent);
    QFETCH(int, alpha);
    QCOMPARE(LayeredConstantAlpha(percent), alpha);
}

void tst_LauncherRules::opaqueRegionLeavesOnlyFullyTransparentPixelsOut() {
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(200, 10, 10, 1));
    picture.setPixel(3, 1, qRgba(0, 0, 0, 128));
    // A transparent pixel with colour left in it still lets presses through.
    picture.setPixel(2, 1, qRgba(255, 255, 255, 0));

    const QRegion region = OpaqueRegion(picture);
    QCOMPARE(region, QRegion(0, 0, 2, 1) + QRegion(3, 1, 1, 1));
    QVERIFY(OpaqueRegion(QImage()).isEmpty());
}

void tst_LauncherRules::blackKeyedOutOnlyWhenPureBlack() {
    QImage picture(3, 1, QImage::Format_RGB32);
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
