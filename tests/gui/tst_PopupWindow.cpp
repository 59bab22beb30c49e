#include "common/uPublicUnit.h"
#include "popup/PopupFeed.h"
#include "popup/PopupHistory.h"
#include "popup/uFormWebPopup.h"

#include "tests/support/EventCounter.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"
#include "tests/support/XInput.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <memory>

namespace {

constexpr int LoadTimeoutMs = 20000;

// A property of the window as the X server holds it, in xprop's words.
QString windowProperty(const QWidget* window, const QString& property) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), property});
    if (!xprop.waitForFinished(5000))
        return {};
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

// The window's _NET_WM_STATE as the window manager keeps it.
QString netWmState(const QWidget* window) {
    return windowProperty(window, QStringLiteral("_NET_WM_STATE"));
}

QPoint corner() {
    return PopupCornerPosition(QGuiApplication::primaryScreen()->availableGeometry(), {258, 160});
}

// Counts the loads of `page` that end, told after the announcement window's own handler, which
// was connected when the window was made.
std::shared_ptr<int> CountEndedLoads(QWebEnginePage* page) {
    auto ended = std::make_shared<int>(0);
    QObject::connect(page, &QWebEnginePage::loadingChanged, page,
                     [ended](const QWebEngineLoadingInfo& info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                             info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                             ++*ended;
                     });
    return ended;
}

} // namespace

class tst_PopupWindow : public QObject {
    Q_OBJECT
public:
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private slots:
    void initTestCase();
    void cleanup();
    void cornerPosition_data();
    void cornerPosition();
    void loadsOutOfSightThenComesIntoTheCorner();
    void recordsAndPlacesOnce();
    void staysWhenOtherWindowsAreMinimised();
    void hidesOnCloseMarkOnly();
    void hidesOnTimerAndComesBackOnLateLoad();
    void hidesOnLoadError_data();
    void hidesOnLoadError();
    void quietBrowser();
    void delayRules_data();
    void delayRules();

private:
    std::unique_ptr<TFormWebPopup> showPopup(int id, int delay = 0);
    QString pageUrl(int id) const;
    bool shown(int id) const { return IsPopupShown(GetIniFileName(), id); }

    TestHome m_home;
    Simulator m_simulator;
};

void tst_PopupWindow::initTestCase() {
    // Announcement 9 loads slowly, so the loading state can be watched; 500 fails.
    QVERIFY2(
        m_simulator.start({QStringLiteral("--route-delay"), QStringLiteral("/notice/9=2500"),
                           QStringLiteral("--route-status"), QStringLiteral("/notice/500=500")}),
        qPrintable(m_simulator.errorString()));
}

void tst_PopupWindow::cleanup() {
    QFile::remove(GetIniFileName());
}

QString tst_PopupWindow::pageUrl(int id) const {
    return PopupPageUrl(m_simulator.baseUrl() + QStringLiteral("/notice/%1.html?").arg(id),
                        QStringLiteral("alice"), QStringLiteral("S12"));
}

// A window showing announcement `id`, once it has come into view.
std::unique_ptr<TFormWebPopup> tst_PopupWindow::showPopup(int id, int delay) {
    auto popup = std::make_unique<TFormWebPopup>();
    popup->InitPopupParam(pageUrl(id), id, delay, 0, 0);
    if (!QTest::qWaitFor([&] { return popup->isVisible(); }, LoadTimeoutMs))
        return nullptr;
    return popup;
}

void tst_PopupWindow::cornerPosition_data() {
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("taskbar at the bottom") << QRect(0, 0, 1920, 1040) << QPoint(1662, 880);
    QTest::newRow("taskbar on the right") << QRect(0, 0, 1860, 1080) << QPoint(1602, 920);
    QTest::newRow("taskbar on the left") << QRect(60, 0, 1860, 1080) << QPoint(1662, 920);
}

void tst_PopupWindow::cornerPosition() {
    QFETCH(QRect, workArea);
    QFETCH(QPoint, position);
    QCOMPARE(PopupCornerPosition(workArea, {258, 160}), position);
}

void tst_PopupWindow::loadsOutOfSightThenComesIntoTheCorner() {
    QWidget other;
    other.setWindowTitle(QStringLiteral("other window of the program"));
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    TFormWebPopup popup;
    auto* view = popup.findChild<QWebEngineView*>(QStringLiteral("embdwbComment"));
    QVERIFY(view);
    // The page's title arrives with its document (held back 2.5 s by the server), before its
    // load ends: a show without it came before the page was there.
    const QString title = QStringLiteral("公告 Notice 9");
    EventCounter earlyShows(QEvent::Show, [&](const QEvent*) { return view->title() != title; });
    EventCounter shows(QEvent::Show);
    popup.installEventFilter(&earlyShows);
    popup.installEventFilter(&shows);
    popup.InitPopupParam(pageUrl(9), 9, 0, 999, 999);

    QTRY_VERIFY_WITH_TIMEOUT(shows.count > 0, LoadTimeoutMs);
    QVERIFY2(earlyShows.count == 0, "in sight before its page has loaded");
    QVERIFY(popup.isVisible());
    QVERIFY(shown(9));
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QTRY_COMPARE(popup.frameGeometry().topLeft(), corner());
    QCOMPARE(popup.frameGeometry().size(), QSize(258, 160));

    // The page got the login query and comes from the announcement address.
    const QList<SimRequest> requests = m_simulator.requests(QStringLiteral("/notice/9.html"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().target,
             QStringLiteral("/notice/9.html?login_account=alice&serverid=S12"));

    // Topmost, out of the taskbar and the switcher, and the user's window keeps the focus.
    QTRY_VERIFY(netWmState(&popup).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    const QString state = netWmState(&popup);
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state));
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")), qPrintable(state));
    const QString owner = windowProperty(&popup, QStringLiteral("WM_TRANSIENT_FOR"));
    QVERIFY2(owner.contains(QStringLiteral("not found")), qPrintable(owner));
    QCOMPARE(QApplication::activeWindow(), &other);
    // The window manager handles windows in the order they come: once a window shown after the
    // announcement is active, an activation of the announcement would have come before.
    EventCounter activations(QEvent::WindowActivate);
    popup.installEventFilter(&activations);
    QWidget later;
    later.show();
    later.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&later));
    QCOMPARE(activations.count, 0);
}

void tst_PopupWindow::recordsAndPlacesOnce() {
    const auto popup = showPopup(21);
    QVERIFY(popup);
    auto* view = popup->findChild<QWebEngineView*>(QStringLiteral("embdwbComment"));
    QVERIFY(view);

    // Moved away by the user (or anything else): a later navigation must not place it again.
    popup->move(100, 100);
    QTRY_COMPARE(popup->pos(), QPoint(100, 100));
    // The window places itself when a load ends; the count is told after it.
    const auto loadsEnded = CountEndedLoads(view->page());
    view->page()->runJavaScript(QStringLiteral("location.href = '/notice/22.html?'"));
    QTRY_VERIFY_WITH_TIMEOUT(*loadsEnded > 0, LoadTimeoutMs);
    QCOMPARE(view->url().path(), QStringLiteral("/notice/22.html"));
    QVERIFY(WaitForPostedEvents());
    QCOMPARE(popup->pos(), QPoint(100, 100));
    QVERIFY(popup->isVisible());
    QVERIFY(shown(21));
    QVERIFY(!shown(22));
}

void tst_PopupWindow::staysWhenOtherWindowsAreMinimised() {
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    const auto popup = showPopup(31);
    QVERIFY(popup);
    QVERIFY(QTest::qWaitForWindowExposed(popup.get()));

    EventCounter hides(QEvent::Hide);
    EventCounter stateChanges(QEvent::WindowStateChange);
    popup->installEventFilter(&hides);
    popup->installEventFilter(&stateChanges);
    other.showMinimized();
    QTRY_VERIFY(other.isMinimized());
    // A window minimised after it: once the window manager has done that, it has done all it
    // would do to the announcement for the first.
    QWidget later;
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    later.showMinimized();
    QTRY_VERIFY(later.isMinimized());
    QVERIFY(WaitForPostedEvents());
    QCOMPARE(hides.count, 0);
    QCOMPARE(stateChanges.count, 0);
    QVERIFY(popup->isVisible());
    QVERIFY(popup->windowHandle()->isExposed());
    QVERIFY(!netWmState(popup.get()).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
}

void tst_PopupWindow::hidesOnCloseMarkOnly() {
    const auto popup = showPopup(41);
    QVERIFY(popup);
    QVERIFY(QTest::qWaitForWindowExposed(popup.get()));

    auto* background = popup->findChild<QWidget*>(QStringLiteral("imgBack"));
    QVERIFY(background);
    auto* closeMark = popup->findChild<QWidget*>(QStringLiteral("imgClose"));
    QVERIFY(closeMark);
    QCOMPARE(closeMark->geometry(), QRect(230, 3, 26, 25));
    QCOMPARE(closeMark->cursor().shape(), Qt::PointingHandCursor);

    // The window system hands the clicks over in order; the releases that reached the window
    // when it hid tell which click hid it.
    EventCounter releases(QEvent::MouseButtonRelease);
    popup->windowHandle()->installEventFilter(&releases);
    int releasesAtHide = -1;
    EventCounter hides(QEvent::Hide, [&](const QEvent*) {
        releasesAtHide = releases.count;
        return true;
    });
    popup->installEventFilter(&hides);
    for (const QPoint point :
         {background->mapToGlobal(QPoint(100, 12)), background->mapToGlobal(QPoint(3, 100)),
          closeMark->mapToGlobal(QPoint(13, 12))})
        QVERIFY(RunXdotool(PointerTo(point) << QStringLiteral("click") << QStringLiteral("1")));
    QTRY_VERIFY_WITH_TIMEOUT(hides.count > 0, 10000);
    QCOMPARE(releasesAtHide, 3);
    QVERIFY(!popup->isVisible());
    QVERIFY(shown(41));
}

void tst_PopupWindow::hidesOnTimerAndComesBackOnLateLoad() {
    // The timer runs from InitPopupParam: it fires while the slow page still loads, the late
    // first completion brings the window into view anyway, and the next tick hides it again.
    TFormWebPopup popup;
    // Shows are counted: on a loaded machine the show and the next hide can come in one pass of
    // the event loop, which a poll of isVisible() never sees.
    EventCounter shows(QEvent::Show);
    popup.installEventFilter(&shows);
    popup.InitPopupParam(pageUrl(9), 9, 700, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(shows.count > 0, LoadTimeoutMs);
    QVERIFY(shown(9));
    // Generous bounds: a loaded machine can hold the timer's ticks back for seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!popup.isVisible(), 10000);

    const auto quick = showPopup(51, 1500);
    QVERIFY(quick);
    QTRY_VERIFY_WITH_TIMEOUT(!quick->isVisible(), 12000);
}

void tst_PopupWindow::hidesOnLoadError_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("page not found") << QStringLiteral("/notice/none.html");
    QTest::newRow("server error") << QStringLiteral("/notice/500.html");
}

void tst_PopupWindow::hidesOnLoadError() {
    QFETCH(QString, address);
    // An error before the page has ever loaded: never in view, nothing recorded.
    TFormWebPopup failing;
    auto* failingView = failing.findChild<QWebEngineView*>(QStringLiteral("embdwbComment"));
    QVERIFY(failingView);
    const auto loadsEnded = CountEndedLoads(failingView->page());
    failing.InitPopupParam(m_simulator.baseUrl() + address, 61, 0, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(*loadsEnded > 0, LoadTimeoutMs);
    QVERIFY(!m_simulator.requests(address).isEmpty());
    QVERIFY(WaitForPostedEvents());
    QVERIFY(!failing.isVisible());
    QVERIFY(!shown(61));

    // An error after it came into view hides it.
    const auto popup = showPopup(62);
    QVERIFY(popup);
    auto* view = popup->findChild<QWebEngineView*>(QStringLiteral("embdwbComment"));
    view->page()->runJavaScript(QStringLiteral("location.href = '%1'").arg(address));
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), LoadTimeoutMs);
    QVERIFY(shown(62));
}

void tst_PopupWindow::quietBrowser() {
    const auto popup = showPopup(81);
    QVERIFY(popup);
    auto* view = popup->findChild<QWebEngineView*>(QStringLiteral("embdwbComment"));
    QCOMPARE(view->geometry(), QRect(6, 26, 246, 128));

    // A script dialog would hold the script until someone closed it; close any that opens.
    bool sawDialog = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&sawDialog] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            sawDialog = true;
            dialog->close();
        }
    });
    closer.start(100);
    view->page()->runJavaScript(
        QStringLiteral("alert('a'); confirm('b'); document.title = 'after dialogs';"));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("after dialogs"), 5000);
    QVERIFY(!sawDialog);

    QString userSelect;
    view->page()->runJavaScript(QStringLiteral("getComputedStyle(document.body).userSelect"),
                                [&](const QVariant& value) { userSelect = value.toString(); });
    QTRY_COMPARE(userSelect, QStringLiteral("none"));

    const int windows = QApplication::topLevelWidgets().size();
    // The page's call returns once the program has refused or made the window.
    QVariant refused;
    view->page()->runJavaScript(QStringLiteral("window.open('/notice/82.html?') === null"),
                                [&](const QVariant& value) { refused = value; });
    QTRY_VERIFY(refused.isValid());
    QVERIFY(refused.toBool());
    QVERIFY(WaitForPostedEvents());
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QVERIFY(m_simulator.requests(QStringLiteral("/notice/82.html")).isEmpty());
}

void tst_PopupWindow::delayRules_data() {
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("interval");
    QTest::newRow("positive") << 5000 << true << 5000;
    QTest::newRow("zero never closes") << 0 << false << 120000;
    QTest::newRow("negative takes the default") << -1 << true << 120000;
    QTest::newRow("any negative") << -30000 << true << 120000;
}

void tst_PopupWindow::delayRules() {
    QFETCH(int, delay);
    QFETCH(bool, running);
    QFETCH(int, interval);
    TFormWebPopup popup;
    popup.InitPopupParam(pageUrl(71), 71, delay, 0, 0);
    const auto* timer = popup.findChild<QTimer*>(QStringLiteral("tmrAutoClose"));
    QVERIFY(timer);
    QCOMPARE(timer->isActive(), running);
    QCOMPARE(timer->interval(), interval);
}

QTEST_MAIN(tst_PopupWindow)
#include "tst_PopupWindow.moc"
