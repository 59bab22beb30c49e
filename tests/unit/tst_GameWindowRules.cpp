#include "game/GameWindowRules.h"

#include <QTest>

class tst_GameWindowRules : public QObject {
    Q_OBJECT

private slots:
    void restoredLeft_data();
    void restoredLeft();
    void restoredGeometry_data();
    void restoredGeometry();
    void pageKeys_data();
    void pageKeys();
    void routingNeedsFocusAndIdlePage_data();
    void routingNeedsFocusAndIdlePage();
    void gameTitle_data();
    void gameTitle();
};

void tst_GameWindowRules::restoredLeft_data() {
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("left");
    QTest::newRow("1920") << 1920 << 447;
    QTest::newRow("1366") << 1366 << 170;
    QTest::newRow("1365: 169.5 rounds to even") << 1365 << 170;
    QTest::newRow("1367: 170.5 rounds to even") << 1367 << 170;
    QTest::newRow("1369: 171.5 rounds to even") << 1369 << 172;
    QTest::newRow("1024: off the screen, not clamped") << 1024 << -1;
    QTest::newRow("1025: -0.5 rounds to even") << 1025 << 0;
    QTest::newRow("1023: -1.5 rounds to even") << 1023 << -2;
    QTest::newRow("800") << 800 << -113;
}

void tst_GameWindowRules::restoredLeft() {
    QFETCH(int, screenWidth);
    QFETCH(int, left);
    QCOMPARE(RestoredLeft(screenWidth), left);
}

void tst_GameWindowRules::restoredGeometry_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QRect>("restored");
    QTest::newRow("1920 x 1080, panel below")
        << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1040) << QRect(447, 2, 1026, 717);
    QTest::newRow("1366 x 768, panel below: just fits")
        << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 728) << QRect(170, 2, 1026, 717);
    QTest::newRow("1366 x 768, 50-pixel panel: moved up")
        << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 718) << QRect(170, 1, 1026, 717);
    QTest::newRow("1280 x 720, panel below: shortened to the work area")
        << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 680) << QRect(127, 0, 1026, 680);
    QTest::newRow("1024 x 768: narrowed, left edge on the screen")
        << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 728) << QRect(0, 2, 1024, 717);
    QTest::newRow("panel on top: below the panel")
        << QRect(0, 0, 1920, 1080) << QRect(0, 30, 1920, 1050) << QRect(447, 30, 1026, 717);
    QTest::newRow("panel on the left: right of the panel")
        << QRect(0, 0, 1100, 800) << QRect(60, 0, 1040, 800) << QRect(60, 2, 1026, 717);
    QTest::newRow("primary right of another monitor")
        << QRect(1920, 0, 1366, 768) << QRect(1920, 0, 1366, 728) << QRect(2090, 2, 1026, 717);
}

void tst_GameWindowRules::restoredGeometry() {
    QFETCH(QRect, screen);
    QFETCH(QRect, workArea);
    QFETCH(QRect, restored);
    QCOMPARE(RestoredGeometry(screen, workArea), restored);
}

void tst_GameWindowRules::pageKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("routed");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;

    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << true;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << true;
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << shift << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << true;
    QTest::newRow("Enter of the number pad") << int(Qt::Key_Enter) << keypad << true;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << true;
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << ctrl << true;
    QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << ctrl << true;
    QTest::newRow("Ctrl+Alt+F4") << int(Qt::Key_F4) << (ctrl | alt) << true;
    QTest::newRow("Ctrl+Left of the number pad") << int(Qt::Key_Left) << (ctrl | keypad) << true;
    QTest::newRow("Left") << int(Qt::Key_Left) << none << true;
    QTest::newRow("Up") << int(Qt::Key_Up) << none << true;
    QTest::newRow("Right") << int(Qt::Key_Right) << none << true;
    QTest::newRow("Shift+Down") << int(Qt::Key_Down) << shift << true;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << true;
    QTest::newRow("Left of the number pad") << int(Qt::Key_Left) << keypad << false;
    QTest::newRow("Down of the number pad") << int(Qt::Key_Down) << keypad << false;
    QTest::newRow("Delete of the number pad") << int(Qt::Key_Delete) << keypad << false;
    QTest::newRow("letter") << int(Qt::Key_A) << none << false;
    QTest::newRow("Shift+letter") << int(Qt::Key_A) << shift << false;
    QTest::newRow("Alt+letter") << int(Qt::Key_F) << alt << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << false;
    QTest::newRow("F5") << int(Qt::Key_F5) << none << false;
    QTest::newRow("Home") << int(Qt::Key_Home) << none << false;
    QTest::newRow("digit of the number pad") << int(Qt::Key_5) << keypad << false;
}

void tst_GameWindowRules::pageKeys() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, routed);
    QCOMPARE(IsPageKey(key, modifiers), routed);
    QCOMPARE(RouteKeyToPage(true, false, key, modifiers), routed);
}

void tst_GameWindowRules::routingNeedsFocusAndIdlePage_data() {
    QTest::addColumn<bool>("focusInGameBrowser");
    QTest::addColumn<bool>("pageLoading");
    QTest::addColumn<bool>("routed");
    QTest::newRow("browser focused, page idle") << true << false << true;
    QTest::newRow("page loading") << true << true << false;
    QTest::newRow("focus elsewhere") << false << false << false;
    QTest::newRow("focus elsewhere, loading") << false << true << false;
}

void tst_GameWindowRules::routingNeedsFocusAndIdlePage() {
    QFETCH(bool, focusInGameBrowser);
    QFETCH(bool, pageLoading);
    QFETCH(bool, routed);
    for (const int key : {int(Qt::Key_Tab), int(Qt::Key_Backspace), int(Qt::Key_Delete)})
        QCOMPARE(RouteKeyToPage(focusInGameBrowser, pageLoading, key, Qt::NoModifier), routed);
    QCOMPARE(RouteKeyToPage(focusInGameBrowser, pageLoading, Qt::Key_C, Qt::ControlModifier),
             routed);
}

void tst_GameWindowRules::gameTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("word then text")
        << QStringLiteral("Zorbel - Server 12") << QStringLiteral("Quell - Server 12");
    QTest::newRow("exact and capitals")
        << QStringLiteral("Zorbel vs ZORBEL") << QStringLiteral("Quell vs Quell");
    QTest::newRow("exact and small letters inside words")
        << QStringLiteral("xzorbely Zorbel") << QStringLiteral("xQuelly Quell");
    QTest::newRow("capitals only: unchanged")
        << QStringLiteral("ZORBEL online") << QStringLiteral("ZORBEL online");
    QTest::newRow("small letters only: unchanged")
        << QStringLiteral("zorbel online") << QStringLiteral("zorbel online");
    QTest::newRow("no word") << QStringLiteral("阿登之战") << QStringLiteral("阿登之战");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("repeated") << QStringLiteral("ZorbelZorbel") << QStringLiteral("QuellQuell");
}

void tst_GameWindowRules::gameTitle() {
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QCOMPARE(GameTitle(title), shown);
}

QTEST_GUILESS_MAIN(tst_GameWindowRules)
#include "tst_GameWindowRules.moc"
