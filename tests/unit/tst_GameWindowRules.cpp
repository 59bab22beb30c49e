/*
 * Checks the window rules of the game client as pure functions, through Qt Test data-driven pairs:
 * each slot ending in _data declares typed columns and named rows, and its partner slot fetches
 * one row at a time and compares the rule's result with the row. The rules cover where a restored
 * window is placed, which keys reach the page, how the title is rewritten, zoom steps and zoom
 * keys, where a saved window reopens across monitors, and picking a file name not yet taken. No
 * window is created, so QTEST_GUILESS_MAIN runs the slots without a GUI application.
 */
#include "game/GameWindowRules.h"

#include <QTest>

// Qt Test runs each private slot as a test function, and before each test function it calls the
// matching _data slot to build that test's rows.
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
    void zoomSteps_data();
    void zoomSteps();
    void zoomKeys_data();
    void zoomKeys();
    void openingPlace_data();
    void openingPlace();
    void freeFileName_data();
    void freeFileName();
};

void tst_GameWindowRules::restoredLeft_data() {
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("left");
    // The rows agree with half of the screen width left over beside a 1026-pixel window, rounded
    // half to even: (1920 − 1026) / 2 = 447, and (1366 − 1026) / 2 = 170.
    QTest::newRow("1920") << 1920 << 447;
    QTest::newRow("1366") << 1366 << 170;
    QTest::newRow("1365: 169.5 rounds to even") << 1365 << 170;
    QTest::newRow("1367: 170.5 rounds to even") << 1367 << 170;
    QTest::newRow("1369: 171.5 rounds to even") << 1369 << 172;
    // A screen narrower than 1026 gives a negative left, (1024 − 1026) / 2 = −1, and it is
    // returned as it is; RestoredGeometry is where the edge is kept on the screen.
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
    // The rows agree with a 1026 x 717 window whose left comes from RestoredLeft plus the screen's
    // x, whose top is 2 below the screen's top but not above the work area, and which moves up
    // when its bottom would leave the work area: a work area 718 high leaves 718 − 717 = 1, so top
    // 1.
    QTest::newRow("1920 x 1080, panel below")
        << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1040) << QRect(447, 2, 1026, 717);
    QTest::newRow("1366 x 768, panel below: just fits")
        << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 728) << QRect(170, 2, 1026, 717);
    QTest::newRow("1366 x 768, 50-pixel panel: moved up")
        << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 718) << QRect(170, 1, 1026, 717);
    // When 717 rows do not fit in a 680-row work area, the top goes to the work area's top and the
    // height is cut to 680.
    QTest::newRow("1280 x 720, panel below: shortened to the work area")
        << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 680) << QRect(127, 0, 1026, 680);
    // RestoredLeft gives −1 here; the window is moved to the screen's left edge and narrowed to
    // the screen's 1024 width.
    QTest::newRow("1024 x 768: narrowed, left edge on the screen")
        << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 728) << QRect(0, 2, 1024, 717);
    QTest::newRow("panel on top: below the panel")
        << QRect(0, 0, 1920, 1080) << QRect(0, 30, 1920, 1050) << QRect(447, 30, 1026, 717);
    // Centring on the 1100-wide screen would give (1100 − 1026) / 2 = 37, which lies under the
    // panel, so the left moves to the work area's left at 60.
    QTest::newRow("panel on the left: right of the panel")
        << QRect(0, 0, 1100, 800) << QRect(60, 0, 1040, 800) << QRect(60, 2, 1026, 717);
    // The screen's x offset is added: 1920 + 170 = 2090.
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

    // Routed keys are Backspace, Tab, Shift+Tab, both Enter keys, anything held with Ctrl
    // (including Ctrl alone), the four arrows and Delete.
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
    // The keypad modifier sets number-pad arrows and Delete apart from the main ones; without Ctrl
    // they are not routed, although Ctrl+Left of the number pad is.
    QTest::newRow("Left of the number pad") << int(Qt::Key_Left) << keypad << false;
    QTest::newRow("Down of the number pad") << int(Qt::Key_Down) << keypad << false;
    QTest::newRow("Delete of the number pad") << int(Qt::Key_Delete) << keypad << false;
    QTest::newRow("letter") << int(Qt::Key_A) << none << false;
    QTest::newRow("Shift+letter") << int(Qt::Key_A) << shift << false;
    QTest::newRow("Alt+letter") << int(Qt::Key_F) << alt << false;
    // Escape, function keys, Home and plain or Shift or Alt letters stay with the window.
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
    // With the browser focused and the page idle, RouteKeyToPage must agree with IsPageKey on
    // every row.
    QCOMPARE(RouteKeyToPage(true, false, key, modifiers), routed);
}

void tst_GameWindowRules::routingNeedsFocusAndIdlePage_data() {
    QTest::addColumn<bool>("focusInGameBrowser");
    QTest::addColumn<bool>("pageLoading");
    QTest::addColumn<bool>("routed");
    // Only the focused, idle case routes; loading or focus elsewhere blocks every key, whatever
    // IsPageKey says.
    QTest::newRow("browser focused, page idle") << true << false << true;
    QTest::newRow("page loading") << true << true << false;
    QTest::newRow("focus elsewhere") << false << false << false;
    QTest::newRow("focus elsewhere, loading") << false << true << false;
}

void tst_GameWindowRules::routingNeedsFocusAndIdlePage() {
    QFETCH(bool, focusInGameBrowser);
    QFETCH(bool, pageLoading);
    QFETCH(bool, routed);
    // A sample of page keys plus Ctrl+C, each of which IsPageKey accepts, so any false result
    // comes from focus or loading alone.
    for (const int key : {int(Qt::Key_Tab), int(Qt::Key_Backspace), int(Qt::Key_Delete)})
        QCOMPARE(RouteKeyToPage(focusInGameBrowser, pageLoading, key, Qt::NoModifier), routed);
    QCOMPARE(RouteKeyToPage(focusInGameBrowser, pageLoading, Qt::Key_C, Qt::ControlModifier),
             routed);
}

void tst_GameWindowRules::gameTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    // The rows show that when the title holds the word in its exact capitalisation, every case
    // form of it is replaced, even inside other words, and a repeat is replaced each time.
    QTest::newRow("word then text")
        << QStringLiteral("Zorbel - Server 12") << QStringLiteral("Quell - Server 12");
    QTest::newRow("exact and capitals")
        << QStringLiteral("Zorbel vs ZORBEL") << QStringLiteral("Quell vs Quell");
    QTest::newRow("exact and small letters inside words")
        << QStringLiteral("xzorbely Zorbel") << QStringLiteral("xQuelly Quell");
    // Without the exact-case form nothing is replaced, so all-capitals or all-small titles come
    // back unchanged.
    QTest::newRow("capitals only: unchanged")
        << QStringLiteral("ZORBEL online") << QStringLiteral("ZORBEL online");
    QTest::newRow("small letters only: unchanged")
        << QStringLiteral("zorbel online") << QStringLiteral("zorbel online");
    QTest::newRow("no word") << QStringLiteral("阿登之战") << QStringLiteral("阿登之战");
    // A null title comes back as a null string.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("repeated") << QStringLiteral("ZorbelZorbel") << QStringLiteral("QuellQuell");
}

void tst_GameWindowRules::gameTitle() {
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QCOMPARE(GameTitle(title), shown);
}

void tst_GameWindowRules::zoomSteps_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    // The steps shown run 67, 75, 90, 100, 110, 125, 150, 175, 200; zooming in or out moves to the
    // neighbouring step and stops at either end.
    QTest::newRow("100") << 100 << 110 << 90;
    QTest::newRow("67: the lowest stays") << 67 << 75 << 67;
    QTest::newRow("200: the highest stays") << 200 << 200 << 175;
    QTest::newRow("125") << 125 << 150 << 110;
    // A value between steps goes to the nearest step on the side of the move: 95 goes in to 100
    // and out to 90.
    QTest::newRow("between steps: the next one either way") << 95 << 100 << 90;
    // Values outside the range are pulled in to the nearest end whichever way the zoom goes.
    QTest::newRow("below the lowest") << 50 << 67 << 67;
    QTest::newRow("above the highest") << 300 << 200 << 200;
}

void tst_GameWindowRules::zoomSteps() {
    QFETCH(int, from);
    QFETCH(int, in);
    QFETCH(int, out);
    QCOMPARE(ZoomedIn(from), in);
    QCOMPARE(ZoomedOut(from), out);
}

void tst_GameWindowRules::zoomKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<TZoomKey>("zoom");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Ctrl is required; Shift and the keypad modifier may come with it, so both the + typed with
    // Shift and the number pad's + zoom in.
    QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << ctrl << TZoomKey::In;
    QTest::newRow("Ctrl+Shift+= (+)")
        << int(Qt::Key_Plus) << (ctrl | Qt::ShiftModifier) << TZoomKey::In;
    QTest::newRow("Ctrl and the number pad's +")
        << int(Qt::Key_Plus) << (ctrl | Qt::KeypadModifier) << TZoomKey::In;
    QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << ctrl << TZoomKey::Out;
    QTest::newRow("Ctrl and the number pad's -")
        << int(Qt::Key_Minus) << (ctrl | Qt::KeypadModifier) << TZoomKey::Out;
    QTest::newRow("Ctrl+0") << int(Qt::Key_0) << ctrl << TZoomKey::Reset;
    QTest::newRow("Ctrl and the number pad's 0")
        << int(Qt::Key_0) << (ctrl | Qt::KeypadModifier) << TZoomKey::Reset;
    // Without Ctrl, with Alt added, or on a key other than =, +, - or 0, no zoom is chosen.
    QTest::newRow("= alone") << int(Qt::Key_Equal) << Qt::KeyboardModifiers() << TZoomKey::None;
    QTest::newRow("Ctrl+Alt+=") << int(Qt::Key_Equal) << (ctrl | Qt::AltModifier) << TZoomKey::None;
    QTest::newRow("Ctrl+9") << int(Qt::Key_9) << ctrl << TZoomKey::None;
}

void tst_GameWindowRules::zoomKeys() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(TZoomKey, zoom);
    QCOMPARE(ZoomKeyOf(key, modifiers), zoom);
}

void tst_GameWindowRules::openingPlace_data() {
    QTest::addColumn<TWindowShow>("show");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("secondMonitor");
    QTest::addColumn<TWindowShow>("opensAs");
    QTest::addColumn<QRect>("opensAt");
    // The primary screen is 1920 x 1080 with a 40-pixel panel below, and the optional second
    // screen sits to its right at x 1920 with no panel, so its work area equals the screen.
    const QRect primaryWork(0, 0, 1920, 1040);
    const QRect second(1920, 0, 1280, 1024);
    const auto restored = TWindowShow::Restored;
    const auto maximized = TWindowShow::Maximized;
    const auto full = TWindowShow::FullScreen;
    // A null Place, as on a first start, opens maximised in the primary's work area.
    QTest::newRow("first start: maximised on the primary")
        << maximized << QRect() << true << maximized << primaryWork;
    QTest::newRow("restored on the primary")
        << restored << QRect(100, 50, 1026, 717) << true << restored << QRect(100, 50, 1026, 717);
    QTest::newRow("restored on the second monitor")
        << restored << QRect(2000, 100, 1026, 717) << true << restored
        << QRect(2000, 100, 1026, 717);
    // When the saved place lies on no screen left, when it is larger than the screen it is on
    // (1300 > 1280), or when its top is above the screen (y −40), the window opens maximised on
    // the primary instead.
    QTest::newRow("restored on a second monitor that is gone")
        << restored << QRect(2000, 100, 1026, 717) << false << maximized << primaryWork;
    QTest::newRow("restored larger than its monitor now")
        << restored << QRect(1920, 0, 1300, 1024) << true << maximized << primaryWork;
    QTest::newRow("restored with its title bar above the screen")
        << restored << QRect(100, -40, 1026, 717) << true << maximized << primaryWork;
    // A window reaching past the right edge (1200 + 1026 = 2226 > 1920) still opens restored where
    // it was.
    QTest::newRow("restored partly past the right edge: as left")
        << restored << QRect(1200, 50, 1026, 717) << false << restored
        << QRect(1200, 50, 1026, 717);
    QTest::newRow("maximised on the second monitor")
        << maximized << second << true << maximized << second;
    // A maximised or full-screen window keeps its rectangle only while that monitor is present;
    // otherwise it is maximised in the primary's work area.
    QTest::newRow("maximised on a second monitor that is gone")
        << maximized << second << false << maximized << primaryWork;
    QTest::newRow("full screen on the primary")
        << full << QRect(0, 0, 1920, 1080) << true << full << QRect(0, 0, 1920, 1080);
    QTest::newRow("full screen on the second monitor") << full << second << true << full << second;
}

void tst_GameWindowRules::openingPlace() {
    QFETCH(TWindowShow, show);
    QFETCH(QRect, place);
    QFETCH(bool, secondMonitor);
    QFETCH(TWindowShow, opensAs);
    QFETCH(QRect, opensAt);
    // The primary comes first in the list, each entry holding a screen rectangle and its work
    // area.
    QList<TScreenArea> screens{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)}};
    if (secondMonitor)
        screens.append({QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)});
    TGameSettings settings;
    settings.Show = show;
    settings.Place = place;
    // TOpening carries both how the window is shown and where, compared separately below.
    const TOpening opening = OpeningPlace(settings, screens);
    QCOMPARE(opening.show, opensAs);
    QCOMPARE(opening.geometry, opensAt);
}

void tst_GameWindowRules::freeFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("free");
    // The rows show a " (n)" counter put before the last extension, counting up from 1 until the
    // check reports a name as free.
    QTest::newRow("free") << QStringLiteral("receipt.txt") << QStringList()
                          << QStringLiteral("receipt.txt");
    QTest::newRow("taken") << QStringLiteral("receipt.txt")
                           << QStringList{QStringLiteral("receipt.txt")}
                           << QStringLiteral("receipt (1).txt");
    QTest::newRow("taken twice") << QStringLiteral("receipt.txt")
                                 << QStringList{QStringLiteral("receipt.txt"),
                                                QStringLiteral("receipt (1).txt")}
                                 << QStringLiteral("receipt (2).txt");
    QTest::newRow("two dots: the last one's extension")
        << QStringLiteral("save.tar.gz") << QStringList{QStringLiteral("save.tar.gz")}
        << QStringLiteral("save.tar (1).gz");
    QTest::newRow("no extension") << QStringLiteral("notes") << QStringList{QStringLiteral("notes")}
                                  << QStringLiteral("notes (1)");
    // A name whose only dot is its first character has no extension, so the counter goes at the
    // end.
    QTest::newRow("a leading dot is no extension")
        << QStringLiteral(".profile") << QStringList{QStringLiteral(".profile")}
        << QStringLiteral(".profile (1)");
}

void tst_GameWindowRules::freeFileName() {
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, free);
    QCOMPARE(
        FreeFileName(name, [&](const QString& candidate) { return taken.contains(candidate); }),
        free);
    // When the check reports every candidate taken, the result is an empty QString.
    QCOMPARE(FreeFileName(name, [](const QString&) { return true; }), QString());
}

QTEST_GUILESS_MAIN(tst_GameWindowRules)
#include "tst_GameWindowRules.moc"
