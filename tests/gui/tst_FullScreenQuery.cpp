#include "common/uPublicUnit.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

QRect screenRect() {
    return QGuiApplication::primaryScreen()->geometry();
}

// The window the window manager reports as active; 0 when there is none.
WId activeWindow() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    if (!xprop.waitForFinished(5000))
        return 0;
    const QString printed = QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
    const qsizetype at = printed.lastIndexOf(QLatin1String("0x"));
    bool ok = false;
    const WId id = at < 0 ? 0 : printed.mid(at + 2).toULongLong(&ok, 16);
    return ok ? id : 0;
}

// Shows the window and waits until the window manager has made it the active one (Qt may see
// the activation before the window manager has announced it, right after the manager starts).
bool bringToFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, 5000) &&
           QTest::qWaitFor([&] { return activeWindow() == window.winId(); }, 5000);
}

std::unique_ptr<QWidget> borderless(const QRect& geometry) {
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    window->setGeometry(geometry);
    return window;
}

} // namespace

class tst_FullScreenQuery : public QObject {
    Q_OBJECT
private slots:
    void windowInFront_data();
    void windowInFront();
    void smallWindowOwnedByFullScreenOne();
    void smallWindowOwnedByOrdinaryOne();
};

void tst_FullScreenQuery::windowInFront_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("borderless covering the screen") << QStringLiteral("cover") << true;
    QTest::newRow("borderless beyond every edge") << QStringLiteral("beyond") << true;
    QTest::newRow("borderless one pixel short") << QStringLiteral("short") << false;
    QTest::newRow("maximised with a title bar") << QStringLiteral("maximised") << false;
    QTest::newRow("small window") << QStringLiteral("small") << false;
}

void tst_FullScreenQuery::windowInFront() {
    QFETCH(QString, kind);
    QFETCH(bool, fullScreen);
    const QRect screen = screenRect();
    std::unique_ptr<QWidget> window;
    if (kind == QLatin1String("cover"))
        window = borderless(screen);
    else if (kind == QLatin1String("beyond"))
        window = borderless(screen.adjusted(-8, -8, 8, 8));
    else if (kind == QLatin1String("short"))
        window = borderless(screen.adjusted(0, 0, 0, -1));
    else if (kind == QLatin1String("small"))
        window = borderless(QRect(100, 100, 300, 200));
    else {
        window = std::make_unique<QWidget>();
        window->setWindowState(Qt::WindowMaximized);
    }
    QVERIFY(bringToFront(*window));
    if (kind == QLatin1String("maximised"))
        QTRY_VERIFY(window->isMaximized());
    QTRY_COMPARE_WITH_TIMEOUT(IsFullScreenForeground(), fullScreen, 5000);
    // Asked again, the answer stays: the query keeps no state and changes nothing.
    QCOMPARE(IsFullScreenForeground(), fullScreen);
}

void tst_FullScreenQuery::smallWindowOwnedByFullScreenOne() {
    const auto owner = borderless(screenRect());
    QVERIFY(bringToFront(*owner));
    QDialog popup(owner.get(), Qt::FramelessWindowHint);
    popup.setGeometry(200, 200, 240, 120);
    QVERIFY(bringToFront(popup));
    QTRY_COMPARE_WITH_TIMEOUT(IsFullScreenForeground(), true, 5000);
}

void tst_FullScreenQuery::smallWindowOwnedByOrdinaryOne() {
    const auto owner = borderless(QRect(50, 50, 600, 400));
    QVERIFY(bringToFront(*owner));
    QDialog popup(owner.get(), Qt::FramelessWindowHint);
    popup.setGeometry(200, 200, 240, 120);
    QVERIFY(bringToFront(popup));
    QTRY_COMPARE_WITH_TIMEOUT(IsFullScreenForeground(), false, 5000);
}

QTEST_MAIN(tst_FullScreenQuery)
#include "tst_FullScreenQuery.moc"
