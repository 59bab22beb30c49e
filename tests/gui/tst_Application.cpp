#include "common/Application.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// Like the game window: a close from outside is answered by asking the player, here with no.
class AskingWindow : public QWidget {
public:
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeRequests;
        event->ignore();
    }
};

// Ends the loop with 1 if nothing else has ended it by then.
class Guard {
public:
    Guard() {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [] { QCoreApplication::exit(1); });
        m_timer.start(10000);
    }

private:
    QTimer m_timer;
};

} // namespace

class tst_Application : public QObject {
    Q_OBJECT
private slots:
    // In this order: the first Terminate is for good.
    void terminateEndsTheLoopWithoutClosingWindows();
    void terminateOutsideTheLoopLeavesOtherLoopsAlone();
};

void tst_Application::terminateEndsTheLoopWithoutClosingWindows() {
    AskingWindow window;
    QSignalSpy endOfLoop(qApp, &QCoreApplication::aboutToQuit);
    const Guard guard;
    const int result = Application::Run([&window] {
        // Once the window is on the screen.
        QTimer::singleShot(0, [] { Application::Terminate(); });
        return &window;
    });
    QCOMPARE(result, 0);
    QVERIFY(window.isVisible());
    QCOMPARE(window.closeRequests, 0);
    // What waits for the end of the loop (the announcement thread) sees it.
    QCOMPARE(endOfLoop.count(), 1);
}

void tst_Application::terminateOutsideTheLoopLeavesOtherLoopsAlone() {
    Application::Terminate();
    // A message box shown meanwhile runs a loop of its own: it is not cut short.
    QEventLoop nested;
    QTimer::singleShot(100, &nested, [&nested] { nested.exit(7); });
    QCOMPARE(nested.exec(), 7);
    QVERIFY(Application::Terminated());
}

QTEST_MAIN(tst_Application)
#include "tst_Application.moc"
