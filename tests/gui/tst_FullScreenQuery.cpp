// Desktops: dual dual-right
#include "common/uPublicUnit.h"

#include "tests/support/ForeignWindow.h"
#include "tests/support/XInput.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {

// Geometry of the primary screen, in virtual desktop coordinates.
QRect primaryMonitor() {
    return QGuiApplication::primaryScreen()->geometry();
}

// The first screen other than the primary, or an empty rectangle on a single-monitor setup; the
// secondary-monitor row is added only when this is not empty.
QRect secondaryMonitor() {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            return screen->geometry();
    return {};
}

} // namespace

class tst_FullScreenQuery : public QObject {
    Q_OBJECT
private slots:
    void windowInFront_data();
    void windowInFront();
    void ownWindowCoveringTheScreen();
};

// Windows of another program; the query is about them.
void tst_FullScreenQuery::windowInFront_data() {
    // owned is the geometry of a small window owned by the main one, empty for none; fullScreen is
    // the answer IsFullScreenForeground() should give.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QRect>("owned");
    QTest::addColumn<bool>("fullScreen");
    const QRect primary = primaryMonitor();
    const QRect dialog(primary.topLeft() + QPoint(200, 200), QSize(240, 120));
    const QString frameless = QStringLiteral("frameless");
    // Any borderless window covering the whole primary monitor counts, even past its edges, but
    // one pixel short does not.
    QTest::newRow("borderless covering the primary monitor")
        << frameless << primary << QRect() << true;
    QTest::newRow("borderless beyond every edge")
        << frameless << primary.adjusted(-8, -8, 8, 8) << QRect() << true;
    QTest::newRow("borderless one pixel short")
        << frameless << primary.adjusted(0, 0, 0, -1) << QRect() << false;
    QTest::newRow("full screen on the primary monitor")
        << QStringLiteral("fullscreen") << primary << QRect() << true;
    QTest::newRow("maximised with a title bar")
        << QStringLiteral("maximised") << QRect() << QRect() << false;
    QTest::newRow("small window") << frameless
                                  << QRect(primary.topLeft() + QPoint(100, 100), QSize(300, 200))
                                  << QRect() << false;
    // A small dialog in front of a full-screen owner still counts as full-screen.
    QTest::newRow("small window owned by a full-screen one")
        << frameless << primary << dialog << true;
    QTest::newRow("small window owned by an ordinary one")
        << frameless << QRect(primary.topLeft() + QPoint(50, 50), QSize(600, 400)) << dialog
        << false;
    if (!secondaryMonitor().isNull())
        QTest::newRow("full screen on the secondary monitor")
            << QStringLiteral("fullscreen") << secondaryMonitor() << QRect() << false;
}

void tst_FullScreenQuery::windowInFront() {
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QRect, owned);
    QFETCH(bool, fullScreen);
    ForeignWindow window;
    QVERIFY(window.show(kind, geometry, owned));
    // Retried for up to 5 s, as the window manager needs time to map and raise the window.
    QTRY_COMPARE_WITH_TIMEOUT(IsFullScreenForeground(), fullScreen, 5000);
    // Asked again, the answer stays: the query keeps no state and changes nothing.
    QCOMPARE(IsFullScreenForeground(), fullScreen);
}

// The program's own window, such as the game window maximised where there is no panel, is not
// another program's full-screen window.
void tst_FullScreenQuery::ownWindowCoveringTheScreen() {
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(primaryMonitor());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, 5000));
    // Waiting until ActiveWindow() names this window makes sure the false answer is about it, not
    // about another window still in front.
    QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), window.winId(), 5000);
    QCOMPARE(IsFullScreenForeground(), false);
}

QTEST_MAIN(tst_FullScreenQuery)
#include "tst_FullScreenQuery.moc"
