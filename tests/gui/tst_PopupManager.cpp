/*
 * Tests the announcement manager against a local simulator started with routing options, with
 * login state set before each test and the profile file removed after it. Each test makes a
 * TPopupManager with the profile file and timing arguments, then waits on the simulator's request
 * log, the recorded history or the windows seen. It ends the manager with Terminate or by quitting
 * the event loop, and waits for its QPointer to go null, which shows the manager deleted itself.
 * PopupWatcher counts every announcement window made and destroyed, even one that exists only
 * briefly.
 */
#include "common/uPublicUnit.h"
#include "platform/Profile.h"
#include "popup/PopupFeed.h"
#include "popup/PopupHistory.h"
#include "popup/uFormWebPopup.h"
#include "popup/uPopupManager.h"

#include "tests/support/ForeignWindow.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// Upper bound in milliseconds for waits that need a poll answered and an announcement page loaded.
constexpr int LoadTimeoutMs = 20000;

// Sees every announcement window the program creates, also one that lives only a moment.
class PopupWatcher : public QObject {
public:
    // The filter is on the application, so it sees events of every object; the destructor removes
    // it before a stack-local watcher goes away.
    PopupWatcher() { qApp->installEventFilter(this); }
    ~PopupWatcher() override { qApp->removeEventFilter(this); }

    // Entries go null when their window is deleted, so created.size() counts every window ever
    // seen while alive() returns only the living ones.
    QList<QPointer<TFormWebPopup>> created;
    // Raised once per recorded window by its destroyed signal; tests compare it against
    // created.size().
    int destroyed = 0;

    QList<TFormWebPopup*> alive() const {
        QList<TFormWebPopup*> windows;
        for (const auto& window : created)
            if (window)
                windows.append(window);
        return windows;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window names itself while it is constructed.
        if (event->type() == QEvent::WindowTitleChange) {
            auto* popup = qobject_cast<TFormWebPopup*>(watched);
            // A window whose title changes more than once is recorded and connected only once, so
            // its destruction is never counted twice.
            if (popup && !created.contains(popup)) {
                created.append(popup);
                connect(popup, &QObject::destroyed, this, [this] { ++destroyed; });
            }
        }
        // Returning false lets every event through unchanged; the watcher only observes.
        return false;
    }
};

} // namespace

class tst_PopupManager : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it makes the application, which is when WebEngine needs
    // shared OpenGL contexts set.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private slots:
    void init();
    void cleanup();
    void stopDuringTheFirstWaitMakesNoRequest();
    void noPollWithoutLoginState();
    void showsEachAnnouncementOnceAndFreesOnStop();
    void stopDuringAPollCreatesAndDestroysTheWindow();
    void nothingShownOverAFullScreenWindow();
    void endOfTheEventLoopTakesTheWindowDown();
    void endOfTheEventLoopEndsTheThreadInAHangingPoll();

private:
    bool startSimulator(const QStringList& arguments = {});
    // User name, server id and cookie together; noPollWithoutLoginState clears the server id to
    // show the manager waits for it.
    static void setLoginState() {
        SetUserName(QStringLiteral("alice"));
        SetServerId(QStringLiteral("S12"));
        SetUserCookie(QStringLiteral("quell_sid=abc"));
    }

    TestHome m_home;
    Simulator m_simulator;
};

bool tst_PopupManager::startSimulator(const QStringList& arguments) {
    // On failure nothing is pointed at the simulator, and the caller reports errorString.
    if (!m_simulator.start(arguments))
        return false;
    m_simulator.pointHostsHere();
    return true;
}

void tst_PopupManager::init() {
    setLoginState();
}

void tst_PopupManager::cleanup() {
    m_simulator.stop();
    QFile::remove(GetIniFileName());
}

void tst_PopupManager::stopDuringTheFirstWaitMakesNoRequest() {
    QVERIFY2(startSimulator(), qPrintable(m_simulator.errorString()));
    PopupWatcher watcher;
    QPointer<TPopupManager> manager = new TPopupManager(GetIniFileName(), 700, 300);
    QTest::qWait(100);
    manager->Terminate();
    // The repeated call checks that a second stop still ends in one deletion of the manager.
    manager->Terminate();
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
    // The control: the thread is gone, and a request made now is the first the simulator logs.
    SetUserName(QStringLiteral("control"));
    QVERIFY(RequestPopupFeed());
    const QList<SimRequest> requests = m_simulator.requests();
    // Exactly one logged request, the control's, means the stopped manager never polled.
    QCOMPARE(requests.size(), 1);
    QVERIFY(requests.first().target.contains(QStringLiteral("userName=control")));
    QVERIFY(watcher.created.isEmpty());
}

void tst_PopupManager::noPollWithoutLoginState() {
    QVERIFY2(startSimulator(), qPrintable(m_simulator.errorString()));
    // Without a server id the manager must not poll until the id is set again.
    SetServerId(QString());
    QPointer<TPopupManager> manager = new TPopupManager(GetIniFileName(), 50, 100);
    // Some rounds without a server; the thread polls one request at a time, so a request made
    // in any of them is logged before the first one with the server.
    QTest::qWait(600);
    SetServerId(QStringLiteral("S12"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_simulator.requests(QStringLiteral("/api/user.php")).isEmpty(),
                             5000);
    // The first logged request already carries the server, so none went out during the 600 ms
    // without it.
    QVERIFY(m_simulator.requests().first().target.contains(QStringLiteral("serverId=S12")));
    manager->Terminate();
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
}

void tst_PopupManager::showsEachAnnouncementOnceAndFreesOnStop() {
    QVERIFY2(startSimulator({QStringLiteral("--feed-file"),
                             QStringLiteral(QUELL_FIXTURES_DIR "/popup/two-notices.xml")}),
             qPrintable(m_simulator.errorString()));
    PopupWatcher watcher;
    const auto history = [] {
        return platform::readProfileString(GetIniFileName(), QStringLiteral("History"),
                                           QStringLiteral("PopupList"));
    };
    // The long third argument leaves time to watch each poll's windows before the next one.
    QPointer<TPopupManager> manager = new TPopupManager(GetIniFileName(), 100, 3000);

    // History lists the ids shown, each followed by a comma: "1," once the first announcement is
    // recorded.
    QTRY_COMPARE_WITH_TIMEOUT(history(), QStringLiteral("1,"), LoadTimeoutMs);
    QCOMPARE(m_simulator.requests(QStringLiteral("/notice/1.html")).first().target,
             QStringLiteral("/notice/1.html?login_account=alice&serverid=S12"));

    // A later poll passes over the first and shows the second in a new window, the only one.
    QTRY_COMPARE_WITH_TIMEOUT(history(), QStringLiteral("1,2,"), LoadTimeoutMs);
    QCOMPARE(watcher.alive().size(), 1);
    QVERIFY(watcher.alive().first()->isVisible());
    // Every window but the living one has been destroyed, so each earlier window was freed when
    // the next was made.
    QCOMPARE(watcher.destroyed, watcher.created.size() - 1);

    // Both shown: later polls change nothing.
    const int created = watcher.created.size();
    const int polls = m_simulator.requests(QStringLiteral("/api/")).size();
    // The thread shows what a poll brought before it polls again: two polls on, the first one's
    // windows would be there.
    QTRY_VERIFY_WITH_TIMEOUT(m_simulator.requests(QStringLiteral("/api/")).size() > polls + 1,
                             LoadTimeoutMs);
    QCOMPARE(watcher.created.size(), created);
    QCOMPARE(history(), QStringLiteral("1,2,"));

    manager->Terminate();
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
    // After Terminate, every window created during the test has been destroyed.
    QCOMPARE(watcher.destroyed, created);
}

void tst_PopupManager::stopDuringAPollCreatesAndDestroysTheWindow() {
    // Each /api/ answer is held 1500 ms, so Terminate comes while the first poll is still waiting.
    QVERIFY2(startSimulator({QStringLiteral("--route-delay"), QStringLiteral("/api/=1500")}),
             qPrintable(m_simulator.errorString()));
    PopupWatcher watcher;
    QPointer<TPopupManager> manager = new TPopupManager(GetIniFileName(), 50, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_simulator.requests(QStringLiteral("/api/")).isEmpty(), 5000);
    manager->Terminate();

    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 10000);
    // One window is made for the delayed poll and destroyed with the manager; no second poll goes
    // out and nothing is recorded.
    QCOMPARE(watcher.created.size(), 1);
    QCOMPARE(watcher.destroyed, 1);
    QCOMPARE(m_simulator.requests(QStringLiteral("/api/")).size(), 1);
    QVERIFY(!IsPopupShown(GetIniFileName(), 1));
}

void tst_PopupManager::nothingShownOverAFullScreenWindow() {
    QVERIFY2(startSimulator(), qPrintable(m_simulator.errorString()));
    ForeignWindow film;
    QVERIFY(film.show(QStringLiteral("fullscreen"), QGuiApplication::primaryScreen()->geometry()));
    // Waiting until the program itself sees the full-screen window in front means every poll below
    // runs under that condition.
    QTRY_VERIFY(IsFullScreenForeground());

    PopupWatcher watcher;
    QPointer<TPopupManager> manager = new TPopupManager(GetIniFileName(), 50, 200);
    // Three polls with no window made show the manager skips announcements while the full-screen
    // window is in front.
    QTRY_VERIFY_WITH_TIMEOUT(m_simulator.requests(QStringLiteral("/api/")).size() >= 3, 5000);
    QVERIFY(watcher.created.isEmpty());
    QVERIFY(!IsPopupShown(GetIniFileName(), 1));

    // Offered again once the full-screen window is gone.
    film.close();
    QTRY_VERIFY_WITH_TIMEOUT(!watcher.created.isEmpty(), 5000);
    manager->Terminate();
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
}

void tst_PopupManager::endOfTheEventLoopTakesTheWindowDown() {
    QVERIFY2(startSimulator(), qPrintable(m_simulator.errorString()));
    PopupWatcher watcher;
    QPointer<TPopupManager> manager = new TPopupManager(GetIniFileName(), 50, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(IsPopupShown(GetIniFileName(), 1), LoadTimeoutMs);

    // The program ends by quitting its event loop; the window must not outlive it.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
    QCOMPARE(watcher.destroyed, 1);
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
}

void tst_PopupManager::endOfTheEventLoopEndsTheThreadInAHangingPoll() {
    QVERIFY2(startSimulator({QStringLiteral("--route-hang"), QStringLiteral("/api/")}),
             qPrintable(m_simulator.errorString()));
    // The hung route never answers, so the poll would block for this read timeout unless ending
    // the loop stops the thread.
    const int readTimeoutMs = 30000;
    QPointer<TPopupManager> manager = new TPopupManager(GetIniFileName(), 50, 60000, readTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_simulator.requests(QStringLiteral("/api/")).isEmpty(), 5000);
    // Held in a QPointer because the thread may be deleted with the manager once the loop ends.
    const QPointer<QThread> thread = manager->findChild<QThread*>();
    QVERIFY(thread);

    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
    // Ended before the application could go, without waiting for the answer (the manager may
    // already have deleted itself with its thread).
    QVERIFY(!thread || thread->isFinished());
    // Finishing well under the read timeout shows the thread was ended, not left to wait out its
    // read.
    QVERIFY(clock.elapsed() < readTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
}

QTEST_MAIN(tst_PopupManager)
#include "tst_PopupManager.moc"
