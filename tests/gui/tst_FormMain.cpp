/*
 * Tests the game window against a local simulator that serves the game page, using one window
 * built in initTestCase and shared by every test in the order they are declared. Several tests
 * leave state for the next: Restore leaves the window restored, FocusPageField swaps the game page
 * for a small key-logging page, and the last two tests depend on the cancelled close running
 * before the confirmed one, which destroys the window. Keys and drags reach the window either as
 * real X input through RunXdotool or as QTest key clicks sent to the window's QWindow, so they
 * pass through the engine's key routing as a player's keys would.
 */
#include "common/Application.h"
#include "common/ClickArea.h"
#include "common/uPublicUnit.h"
#include "game/GameSettings.h"
#include "game/GameWindowRules.h"
#include "game/uFormMain.h"
#include "game/uFrameWeb.h"
#include "launcher/uLauncher.h"
#include "tests/support/EventCounter.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/PageScript.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"
#include "tests/support/XInput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <memory>

namespace {

// Builds one xdotool command line for a whole drag. It optionally holds a key down, moves to
// `from`, presses `button`, then moves in eight equal steps to `from + by` with 0.1 s pauses,
// releases, and lets the key go. For `by` (80, 60), step 4 lands at `from + (40, 30)`, which is
// the least movement the moving case of the drag test asks for.
QStringList DragArguments(QPoint from, QPoint by, const QString& button,
                          const QString& heldKey = {}) {
    // xdotool's mousemove takes x and y as two separate arguments, not one pair.
    const auto point = [](QPoint p) {
        return QStringList{QString::number(p.x()), QString::number(p.y())};
    };
    QStringList arguments;
    // The key is pressed only when one is given, and released at the end so no modifier stays
    // stuck for later input.
    if (!heldKey.isEmpty())
        arguments << QStringLiteral("keydown") << heldKey;
    arguments << QStringLiteral("mousemove") << point(from) << QStringLiteral("sleep")
              << QStringLiteral("0.2") << QStringLiteral("mousedown") << button
              << QStringLiteral("sleep") << QStringLiteral("0.2");
    for (int step = 1; step <= 8; ++step)
        arguments << QStringLiteral("mousemove") << point(from + by * step / 8)
                  << QStringLiteral("sleep") << QStringLiteral("0.1");
    arguments << QStringLiteral("mouseup") << button;
    if (!heldKey.isEmpty())
        arguments << QStringLiteral("keyup") << heldKey;
    return arguments;
}

// `text` as a JavaScript string literal.
QString JsonString(const QString& text) {
    // A one-element JSON array is serialised compactly and its brackets are cut off, leaving a
    // quoted, escaped string that JavaScript reads as a literal. For example "ab\ncd" becomes
    // "ab\ncd" with its quotes and a backslash-n escape.
    const QString array =
        QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

// The primary screen's area minus panels, which a maximised frame is expected to match exactly.
QRect WorkArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class tst_FormMain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensMaximisedToWorkArea();
    void maximiseButtonToggles();
    void dragsOnlyWithLeftButtonAlone_data();
    void dragsOnlyWithLeftButtonAlone();
    void settingsMenu();
    void typedKeysReachPageField_data();
    void typedKeysReachPageField();
    void routedKeysGoToPage();
    void zoomKeysReachThePageFirst();
    void muteIsRemembered();
    void minimiseButton();
    void pageScriptDialogsShow();
    void closeCancelledKeepsRunning();
    void closeConfirmedStopsAnnouncementsAndEnds();

private:
    void Restore();
    QWidget* FocusPageField();

    TestHome m_home;
    // Serves the game page, and also a /hang route that never answers, so a load can be kept in
    // progress.
    Simulator m_simulator;
    // Ends the program when the window asks, as it does for the windows it makes.
    TLauncher m_launcher;
    // Counted by the first EndRequested connection: the cancelled close expects 0 and the
    // confirmed close expects 1.
    int m_endRequests = 0;
};

// The /hang route is set up here because routedKeysGoToPage needs a load that stays busy.
void tst_FormMain::initTestCase() {
    QVERIFY2(m_simulator.start({QStringLiteral("--route-hang"), QStringLiteral("/hang")}),
             qPrintable(m_simulator.errorString()));
    SetGameUrl(m_simulator
                   .url(QStringLiteral(
                       "/game/enter?server_id=s12&platform=Zorbel&user=alice&time=1700000000"))
                   .toString());
    // The one window every test uses; closeConfirmedStopsAnnouncementsAndEnds checks at the end
    // that it has gone.
    FormMain = new TFormMain();
    // Connected before the launcher's slot, so the count is already raised when EndProgram runs.
    connect(FormMain, &TFormMain::EndRequested, this, [this] { ++m_endRequests; });
    connect(FormMain, &TFormMain::EndRequested, &m_launcher, &TLauncher::EndProgram);
    // The spy is made before show() so the first loadFinished cannot be missed.
    QSignalSpy loaded(FormMain->NewFrame->embeddedwb->page(), &QWebEnginePage::loadFinished);
    FormMain->show();
    QVERIFY(QTest::qWaitForWindowActive(FormMain));
    QVERIFY(loaded.wait(20000));
}

void tst_FormMain::opensMaximisedToWorkArea() {
    // Maximising goes through the window manager and completes later, hence the retrying checks.
    QTRY_VERIFY(FormMain->isMaximized());
    QTRY_COMPARE(FormMain->frameGeometry(), WorkArea());
    QCOMPARE(FormMain->windowTitle(), QStringLiteral("QuellArdenfall"));
    // Borderless, and a window of its own on the taskbar.
    const QString properties = WindowProperties(
        FormMain->winId(),
        {QStringLiteral("_NET_FRAME_EXTENTS"), QStringLiteral("_NET_WM_STATE"),
         QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("WM_TRANSIENT_FOR")});
    // Zero frame extents mean the window manager draws no border; a NORMAL type, no SKIP_TASKBAR
    // and no transient owner make it a taskbar window of its own.
    QVERIFY2(properties.contains(QStringLiteral("_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0")),
             qPrintable(properties));
    QVERIFY2(properties.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")),
             qPrintable(properties));
    QVERIFY2(!properties.contains(QStringLiteral("SKIP_TASKBAR")), qPrintable(properties));
    QVERIFY2(properties.contains(QStringLiteral("WM_TRANSIENT_FOR:  not found")),
             qPrintable(properties));
    QCOMPARE(FormMain->NewFrame->embeddedwb->url().toString(QUrl::FullyEncoded), GameUrl());

    // The title bar's buttons keep their places from the right edge; the frame fills the rest.
    const int width = FormMain->width();
    QCOMPARE(FormMain->pnlTitle->geometry(), QRect(0, 0, width, 26));
    // For a window 1920 px wide, the settings button starts at x 1779, minimise at 1813, maximise
    // at 1846 and close at 1878.
    const QList<QPair<ClickArea*, QRect>> buttons = {
        {FormMain->imgSetting, QRect(width - 141, 0, 35, 26)},
        {FormMain->imgMin, QRect(width - 107, 0, 34, 26)},
        {FormMain->imgMax, QRect(width - 74, 0, 33, 26)},
        {FormMain->imgClose, QRect(width - 42, 0, 34, 26)}};
    // Buttons are mapped into the window's coordinates, because they may sit inside other
    // title-bar widgets.
    for (const auto& [button, place] : buttons)
        QCOMPARE(QRect(button->mapTo(FormMain, QPoint(0, 0)), button->size()), place);
    // The panel fills everything below the 26 px title bar, and the frame fills the panel.
    QCOMPARE(FormMain->Panel1->geometry(), QRect(0, 26, width, FormMain->height() - 26));
    QCOMPARE(FormMain->NewFrame->geometry(), FormMain->Panel1->rect());
}

// Maximises first if needed, so the next click on imgMax always restores. The expected frame comes
// from RestoredGeometry applied to the screen's full and available geometry.
void tst_FormMain::Restore() {
    if (!FormMain->isMaximized()) {
        QTest::mouseClick(FormMain->imgMax, Qt::LeftButton);
        QTRY_VERIFY(FormMain->isMaximized());
    }
    QTest::mouseClick(FormMain->imgMax, Qt::LeftButton);
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect restored = RestoredGeometry(primary->geometry(), primary->availableGeometry());
    QTRY_COMPARE(FormMain->frameGeometry(), restored);
    QVERIFY(!FormMain->isMaximized());
}

// Goes from restored to maximised and back, leaving the window restored for the tests after it.
void tst_FormMain::maximiseButtonToggles() {
    Restore();
    QTest::mouseClick(FormMain->imgMax, Qt::LeftButton);
    QTRY_VERIFY(FormMain->isMaximized());
    QTRY_COMPARE(FormMain->frameGeometry(), WorkArea());
    Restore();
}

// Button numbers follow X: 1 is the left button and 3 the right.
void tst_FormMain::dragsOnlyWithLeftButtonAlone_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("heldKey");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left button") << QStringLiteral("1") << QString() << true;
    QTest::newRow("right button") << QStringLiteral("3") << QString() << false;
    QTest::newRow("left button with Shift")
        << QStringLiteral("1") << QStringLiteral("shift") << false;
}

void tst_FormMain::dragsOnlyWithLeftButtonAlone() {
    QFETCH(QString, button);
    QFETCH(QString, heldKey);
    QFETCH(bool, moves);
    Restore();
    // Taken after Restore, so a move is measured from the restored place.
    const QPoint start = FormMain->pos();
    // The middle of the title bar, in screen coordinates, because xdotool moves the real pointer.
    const QPoint grip =
        FormMain->imgTitleMiddle->mapToGlobal(FormMain->imgTitleMiddle->rect().center());
    // Installed on the QWindow, so each release is counted as the window system delivers it.
    EventCounter released(QEvent::MouseButtonRelease);
    FormMain->windowHandle()->installEventFilter(&released);
    QVERIFY(RunXdotool(DragArguments(grip, QPoint(80, 60), button, heldKey)));
    if (moves) {
        // The move loop begins a step or so into the drag; the rest of it moves the window.
        QTRY_VERIFY(FormMain->pos().x() - start.x() >= 40 && FormMain->pos().y() - start.y() >= 30);
    } else {
        // The release ends the drag and reaches the window after every move of it; a window move
        // would have been reported before it, and one the window manager ran would have taken
        // the release itself.
        QTRY_COMPARE(released.count, 1);
        QCOMPARE(FormMain->pos(), start);
    }
}

// Only visible actions are listed: eight of them, in menu order. test1 exists but stays hidden.
void tst_FormMain::settingsMenu() {
    QStringList shown;
    for (const QAction* action : FormMain->popmenuSetting->actions()) {
        if (action->isVisible())
            shown << action->text();
    }
    QCOMPARE(shown, (QStringList{QStringLiteral("刷新"), QStringLiteral("清理缓存"),
                                 QStringLiteral("全屏 (F11)"), QStringLiteral("放大"),
                                 QStringLiteral("缩小"), QStringLiteral("实际大小"),
                                 QStringLiteral("静音"), QStringLiteral("退出登录")}));
    QCOMPARE(FormMain->test1->text(), QStringLiteral("test"));
    QVERIFY(!FormMain->test1->isVisible());

    // Under the settings button, restored and maximised alike.
    for (bool maximised : {false, true}) {
        // The restored frame is expected with its top at y 2, and the maximised one at the work
        // area's corner.
        if (maximised != FormMain->isMaximized()) {
            QTest::mouseClick(FormMain->imgMax, Qt::LeftButton);
            QTRY_COMPARE(FormMain->isMaximized(), maximised);
            QTRY_COMPARE(FormMain->frameGeometry().topLeft(),
                         maximised ? WorkArea().topLeft() : QPoint(FormMain->x(), 2));
        }
        QTest::mouseClick(FormMain->imgSetting, Qt::LeftButton);
        QTRY_VERIFY(FormMain->popmenuSetting->isVisible());
        // The menu opens 25 px below the settings button's top-left corner in both states.
        QCOMPARE(FormMain->popmenuSetting->pos(), FormMain->imgSetting->mapToGlobal(QPoint(0, 25)));
        FormMain->popmenuSetting->hide();
    }

    // One Refresh must start exactly one load, and that load must finish.
    QSignalSpy reloading(FormMain->NewFrame->embeddedwb->page(), &QWebEnginePage::loadStarted);
    QSignalSpy reloaded(FormMain->NewFrame->embeddedwb->page(), &QWebEnginePage::loadFinished);
    FormMain->mitemFresh->trigger();
    QVERIFY(reloaded.wait(20000));
    QCOMPARE(reloading.size(), 1);

    // Clearing the cache reports through an information box, which is answered with Ok.
    const auto box = AnswerNextMessageBox(QMessageBox::Ok);
    FormMain->mitemClearCache->trigger();
    QVERIFY(box->seen);
    QCOMPARE(box->text, QStringLiteral("缓存清除完毕！"));
    QCOMPARE(box->icon, QMessageBox::Information);

    // The hidden test action writes the game URL into Label1.
    FormMain->test1->trigger();
    QCOMPARE(FormMain->Label1->text(), GameUrl());
}

// Each row gives a field id, its starting text and caret, the xdotool key names, the keys the page
// logged, and the chat state. For "Delete, Left, Right" on "abc" with the caret at 1: Delete
// leaves "ac", Left moves to 0, x gives "xac", Right moves past a, and y gives "xayc".
void tst_FormMain::typedKeysReachPageField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("pageSaw");
    // The game page's chat box afterwards: say|to|note|sent lines.
    QTest::addColumn<QString>("chat");

    // Keys are split on spaces, so each becomes its own xdotool argument.
    const auto row = [](const char* name, const char* field, const char* text, int caret,
                        const char* keys, const char* pageSaw, const char* chat) {
        QTest::newRow(name) << QString::fromLatin1(field) << QString::fromLatin1(text) << caret
                            << QString::fromLatin1(keys).split(QLatin1Char(' '))
                            << QString::fromLatin1(pageSaw) << QString::fromLatin1(chat);
    };
    row("letters and Backspace", "say", "", 0, "a b c BackSpace", "a,b,c,Backspace", "ab|||");
    row("Delete, Left, Right", "say", "abc", 1, "Delete Left x Right y",
        "Delete,ArrowLeft,x,ArrowRight,y", "xayc|||");
    // The caret starts at 5, the end of "cd". Up goes to column 2 of the first line, and x gives
    // "abx". Down then goes to the end of the shorter second line, and y gives "cdy".
    row("Up, Down", "note", "ab\ncd", 5, "Up x Down y", "ArrowUp,x,ArrowDown,y", "||abx\ncdy|");
    row("number pad Left, Right", "say", "abc", 1, "KP_Left x KP_Right y",
        "ArrowLeft,x,ArrowRight,y", "xaybc|||");
    row("number pad Up, Down", "note", "ab\ncd", 5, "KP_Up x KP_Down y", "ArrowUp,x,ArrowDown,y",
        "||abx\ncdy|");
    row("Enter sends the line", "say", "abc", 3, "Return", "Enter", "|||abc");
    row("Tab moves to the next field", "say", "abc", 3, "Tab y", "Tab,y", "abc|y||");
    // Ctrl+A and Ctrl+C copy "abc", End drops the selection to the end, and Ctrl+V appends, giving
    // "abcabc".
    row("Ctrl+A, Ctrl+C, Ctrl+V", "say", "abc", 3, "ctrl+a ctrl+c End ctrl+v", "C+a,C+c,End,C+v",
        "abcabc|||");
    row("typing a line with a correction", "say", "", 0, "a b c BackSpace Left x Return",
        "a,b,c,Backspace,ArrowLeft,x,Enter", "|||axb");
}

void tst_FormMain::typedKeysReachPageField() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QStringList, keys);
    QFETCH(QString, pageSaw);
    QFETCH(QString, chat);

    QWebEngineView* view = FormMain->NewFrame->embeddedwb;
    // If keyLog is missing, the game page has been replaced (FocusPageField does this), so it is
    // loaded again.
    if (EvaluateScript(view, QStringLiteral("typeof keyLog")).toString() !=
        QLatin1String("object")) {
        QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
        view->load(QUrl(GameUrl()));
        QVERIFY(loaded.wait(20000));
    }
    // xdotool types into whichever X window is active, so this window must be active first.
    FormMain->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FormMain));
    // The player clicks into the chat box, as the keys only go where the focus is.
    if (!view->isAncestorOf(QApplication::focusWidget())) {
        const QPoint inField = ElementCentre(view, QStringLiteral("say"));
        QVERIFY(RunXdotool(PointerTo(inField) << QStringLiteral("click") << QStringLiteral("1")));
        QTRY_VERIFY(view->isAncestorOf(QApplication::focusWidget()));
    }
    // The first arg call fills %1 and %2, and the second fills both %3. The script empties every
    // field and the sent lines, sets the caret, clears keyLog, and returns the focused element's
    // id to prove the focus landed.
    const QString reset =
        QStringLiteral("(function(){for(const id of ['say','to','note'])"
                       "document.getElementById(id).value='';"
                       "document.getElementById('lines').textContent='';"
                       "var f=document.getElementById('%1');f.value=%2;f.focus();"
                       "f.setSelectionRange(%3,%3);keyLog=[];return document.activeElement.id;})()")
            .arg(field, JsonString(text))
            .arg(caret);
    QCOMPARE(ScriptTextOnceItIs(view, reset, field), field);

    // 40 ms between keys, so each keydown is handled before the next one comes.
    QVERIFY(RunXdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} +
        keys));
    QCOMPARE(ScriptTextOnceItIs(view, QStringLiteral("keyLog.join(',')"), pageSaw), pageSaw);
    // Joins the say, to and note values with the sent lines, which are joined by '/'. For "typing
    // a line with a correction": "abc", then Backspace gives "ab", Left then x gives "axb", and
    // Enter sends it, leaving "|||axb".
    QCOMPARE(ScriptTextOnceItIs(
                 view,
                 QStringLiteral("['say','to','note'].map(id=>document.getElementById(id).value)"
                                ".concat([[...document.getElementById('lines').children]"
                                ".map(l=>l.textContent).join('/')]).join('|')"),
                 chat),
             chat);
}

// Swaps the page for two inputs and a keydown logger that skips Control itself and prefixes Ctrl
// combinations with "C+". The caret goes to the end of "abc", so a Backspace leaves "ab". Returns
// the engine's render widget, or nullptr if the load times out or there is no focus proxy.
QWidget* tst_FormMain::FocusPageField() {
    QWebEngineView* view = FormMain->NewFrame->embeddedwb;
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    view->setHtml(
        QStringLiteral("<html><body><input id=a value=abc><input id=b><script>window.keys=[];"
                       "addEventListener('keydown',function(e){"
                       "if(e.key!=='Control')keys.push((e.ctrlKey?'C+':'')+e.key)});"
                       "</script></body></html>"));
    if (!loaded.wait(20000))
        return nullptr;
    QWidget* renderWidget = view->focusProxy();
    if (!renderWidget)
        return nullptr;
    FormMain->activateWindow();
    renderWidget->setFocus();
    EvaluateScript(view, QStringLiteral("var a=document.getElementById('a');a.focus();"
                                        "a.setSelectionRange(3,3);keys=[];"));
    return renderWidget;
}

void tst_FormMain::routedKeysGoToPage() {
    QWidget* renderWidget = FocusPageField();
    QVERIFY(renderWidget);
    QVERIFY(QTest::qWaitForWindowActive(FormMain));
    QWebEngineView* view = FormMain->NewFrame->embeddedwb;
    // Keys come in through the window system's side of the window, as a player's do.
    QWindow* window = FormMain->windowHandle();

    // The window's own shortcuts stand for the application's.
    QMap<QString, int> fired;
    for (const QKeySequence& sequence :
         {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_Tab),
          QKeySequence(Qt::Key_X), QKeySequence(Qt::KeypadModifier | Qt::Key_Left)}) {
        // Each shortcut stands for an application shortcut that a routed key must not set off.
        // `fired` counts each by its text.
        auto* shortcut = new QShortcut(sequence, FormMain);
        connect(shortcut, &QShortcut::activated, this,
                [&fired, sequence] { ++fired[sequence.toString()]; });
    }
    // Keys the page does not use come back to the window; routed ones must stop there.
    EventCounter routedKeysBack(QEvent::KeyPress, [](const QEvent* event) {
        // Only a KeyPress that comes back to the window for a key that should have stayed in the
        // page is counted. Keypad Left is meant to come back, so Left counts only without the
        // keypad modifier.
        const auto* key = static_cast<const QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Tab:
        case Qt::Key_S:
        case Qt::Key_Return:
            return true;
        case Qt::Key_Left:
            return !key->modifiers().testFlag(Qt::KeypadModifier);
        default:
            return false;
        }
    });
    FormMain->installEventFilter(&routedKeysBack);
    const auto page = [&](const QString& script) {
        return EvaluateScript(view, script).toString();
    };

    // In a text field: Backspace edits it, Tab moves to the next field of the page.
    QTest::keyClick(window, Qt::Key_Backspace);
    QTest::keyClick(window, Qt::Key_Tab);
    QTRY_COMPARE(page(QStringLiteral("keys.join(',')")), QStringLiteral("Backspace,Tab"));
    QCOMPARE(page(QStringLiteral("document.getElementById('a').value")), QStringLiteral("ab"));
    QCOMPARE(page(QStringLiteral("document.activeElement.id")), QStringLiteral("b"));
    QVERIFY(view->isAncestorOf(QApplication::focusWidget()));

    // Outside a field the engine claims nothing itself: Ctrl and the separate arrows still
    // reach the page alone, while letters and the number pad's arrows take the normal path.
    page(QStringLiteral("document.activeElement.blur();keys=[]"));
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Left);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(page(QStringLiteral("keys.join(',')")), QStringLiteral("C+s,ArrowLeft,Enter"));
    QTest::keyClick(window, Qt::Key_X);
    QTest::keyClick(window, Qt::Key_Left, Qt::KeypadModifier);
    QTRY_COMPARE(fired.value(QKeySequence(Qt::Key_X).toString()), 1);
    QTRY_COMPARE(fired.value(QKeySequence(Qt::KeypadModifier | Qt::Key_Left).toString()), 1);
    // Exactly two entries, X and keypad Left: Ctrl+S, Left and Tab never reached their shortcuts.
    QCOMPARE(fired.size(), 2);
    // The engine hands keys back in the order they came: the routed ones, typed first, would
    // have come back before these two did.
    QCOMPARE(routedKeysBack.count, 0);
    fired.clear();

    // Outside the game browser nothing is routed.
    FormMain->Panel1->setFocus();
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(fired.value(QKeySequence(Qt::CTRL | Qt::Key_S).toString()), 1);
    fired.clear();

    // Nor while the page loads.
    renderWidget->setFocus();
    QSignalSpy started(view->page(), &QWebEnginePage::loadStarted);
    // The /hang route never answers, so the page stays loading and Busy() stays true.
    view->load(m_simulator.url(QStringLiteral("/hang")));
    QVERIFY(started.wait(10000));
    QVERIFY(FormMain->NewFrame->Busy());
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(fired.value(QKeySequence(Qt::CTRL | Qt::Key_S).toString()), 1);
    // Stopping the load clears Busy() before the shortcuts are removed.
    view->stop();
    QTRY_VERIFY(!FormMain->NewFrame->Busy());
    // Removes the shortcuts added above, so later tests see only the window's own.
    qDeleteAll(FormMain->findChildren<QShortcut*>());
}

// Zoom moves in steps of 10 %, and zoomFactor follows ZoomPercent divided by 100: 100 → 110, back
// to 100 when the page keeps Ctrl+=, then 90 and back to 100 with Ctrl+0.
void tst_FormMain::zoomKeysReachThePageFirst() {
    QWidget* renderWidget = FocusPageField();
    QVERIFY(renderWidget);
    QVERIFY(QTest::qWaitForWindowActive(FormMain));
    QWebEngineView* view = FormMain->NewFrame->embeddedwb;
    QWindow* window = FormMain->windowHandle();
    const auto page = [&](const QString& script) {
        return EvaluateScript(view, script).toString();
    };
    QCOMPARE(FormMain->ZoomPercent(), 100);

    // A page that leaves Ctrl+= alone: it sees the key, then the window zooms.
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    // The page logs the key first, then the window zooms, so 110 and the logged "C+=" both hold.
    QTRY_COMPARE(FormMain->ZoomPercent(), 110);
    QCOMPARE(page(QStringLiteral("keys.join(',')")), QStringLiteral("C+="));
    QTRY_VERIFY(qAbs(view->zoomFactor() - 1.1) < 0.001);

    // A page that takes Ctrl+= itself keeps it; Ctrl+-, which it leaves, still zooms out after.
    page(QStringLiteral("keys=[];addEventListener('keydown',function(e){"
                        "if(e.ctrlKey&&e.key==='=')e.preventDefault();},true)"));
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
    QTRY_COMPARE(page(QStringLiteral("keys.join(',')")), QStringLiteral("C+=,C+-"));
    // Still 100: the page's preventDefault kept Ctrl+= from zooming, and Ctrl+- undid the earlier
    // 110.
    QTRY_COMPARE(FormMain->ZoomPercent(), 100);
    QTRY_VERIFY(qAbs(view->zoomFactor() - 1.0) < 0.001);

    // Outside the page the keys act at once.
    FormMain->Panel1->setFocus();
    QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
    QTRY_COMPARE(FormMain->ZoomPercent(), 90);
    QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
    QTRY_COMPARE(FormMain->ZoomPercent(), 100);
}

void tst_FormMain::muteIsRemembered() {
    QWebEnginePage* page = FormMain->NewFrame->embeddedwb->page();
    const QString settings = GameSettingsFileName();
    // Each trigger flips the mute, so starting unmuted it goes on and then off, ending where it
    // began. The settings file is read back with retries, because the save may come after the
    // check.
    for (const bool muted : {true, false}) {
        FormMain->mitemMute->trigger();
        QCOMPARE(FormMain->mitemMute->isChecked(), muted);
        QCOMPARE(page->isAudioMuted(), muted);
        QTRY_COMPARE(LoadGameSettings(settings).Muted, muted);
    }
}

void tst_FormMain::minimiseButton() {
    QTest::mouseClick(FormMain->imgMin, Qt::LeftButton);
    QTRY_VERIFY(FormMain->isMinimized());
    // Only the minimised bit is cleared and the window re-activated, so later input reaches it.
    FormMain->setWindowState(FormMain->windowState() & ~Qt::WindowMinimized);
    FormMain->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FormMain));
}

void tst_FormMain::pageScriptDialogsShow() {
    const auto box = AnswerNextMessageBox(QMessageBox::Ok);
    // A page alert is shown as a message box, which is answered with Ok.
    FormMain->NewFrame->embeddedwb->page()->runJavaScript(QStringLiteral("alert('Server 12')"));
    QTRY_VERIFY(box->seen);
    QVERIFY(box->text.contains(QStringLiteral("Server 12")));
}

// Must run before the confirmed close, which destroys the shared window.
void tst_FormMain::closeCancelledKeepsRunning() {
    const auto box = AnswerNextMessageBox(QMessageBox::Cancel);
    QTest::mouseClick(FormMain->imgClose, Qt::LeftButton);
    QVERIFY(box->seen);
    QCOMPARE(box->text, QStringLiteral("确定要关闭客户端吗？"));
    QCOMPARE(box->caption, QStringLiteral("关闭窗口"));
    QCOMPARE(box->icon, QMessageBox::Question);
    QCOMPARE(box->defaultButton, QMessageBox::Ok);
    // Whatever the answer set off has been posted by now: a close or a deletion of the window.
    QVERIFY(WaitForPostedEvents());
    QVERIFY(FormMain);
    QVERIFY(FormMain->isVisible());
    QCOMPARE(m_endRequests, 0);
    QVERIFY(!Application::Terminated());
}

// Ok on the question box sends one EndRequested. The launcher then ends the program, and the
// window is deleted.
void tst_FormMain::closeConfirmedStopsAnnouncementsAndEnds() {
    const auto box = AnswerNextMessageBox(QMessageBox::Ok);
    // A close asked by the window system takes the same road as the close button.
    FormMain->close();
    QVERIFY(box->seen);
    QCOMPARE(m_endRequests, 1);
    QVERIFY(Application::Terminated());
    QTRY_VERIFY(FormMain.isNull());
}

QTEST_MAIN(tst_FormMain)
#include "tst_FormMain.moc"
