/*
 * Checks TFrameWeb and TFormMain against the simulator's pages: the login state taken from each
 * finished document, the page title shown in the form's label with "Zorbel" swapped for "Quell",
 * swallowed Ctrl+N and context menus, and titles reaching the frame's own window. initTestCase
 * starts the simulator once for every test, and cleanup clears the global form and login state
 * after each one. Tests that build a bare TFrameWeb parent it to a stack widget, so the frame goes
 * when that widget leaves scope.
 */
#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "game/uFrameWeb.h"
#include "tests/support/PageScript.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <memory>

namespace {

// Returns true only if loadFinished arrives within 20 s and its ok argument is true; a failed load
// counts as false.
bool LoadAndWait(TFrameWeb* frame, const QUrl& url) {
    // The spy is attached before load() so a fast finish is still recorded.
    QSignalSpy finished(frame->embeddedwb->page(), &QWebEnginePage::loadFinished);
    frame->embeddedwb->load(url);
    return finished.wait(20000) && finished.first().first().toBool();
}

} // namespace

class tst_FrameWeb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void loginStateFromEachCompletedDocument();
    void pageTitleShownInTitleLabel();
    void ctrlNAndContextMenuDoNothing();
    void titleGoesToTheFramesOwnWindow();

private:
    TestHome m_home;
    Simulator m_simulator;
};

void tst_FrameWeb::initTestCase() {
    QVERIFY2(m_simulator.start(), qPrintable(m_simulator.errorString()));
}

// Runs after every test: the forms created with new are deleted through the global, and user name
// and server id are emptied so no test sees another's login.
void tst_FrameWeb::cleanup() {
    delete FormMain;
    SetUserName({});
    SetServerId({});
}

// The server id is stored upper-cased ("s12" gives "S12"), while the user name is kept as it
// appears in the URL, still percent-encoded ("a%20b").
void tst_FrameWeb::loginStateFromEachCompletedDocument() {
    QWidget host;
    auto* frame = new TFrameWeb(&host);
    host.resize(800, 600);
    host.show();

    QVERIFY(LoadAndWait(
        frame, m_simulator.url(QStringLiteral(
                   "/game/enter?server_id=s12&platform=Zorbel&user=a%20b&time=1700000000"))));
    QCOMPARE(ServerId(), QStringLiteral("S12"));
    QCOMPARE(UserName(), QStringLiteral("a%20b"));

    // A page without the fields: the user name follows it, the server id stays.
    QVERIFY(LoadAndWait(frame, m_simulator.url(QStringLiteral("/"))));
    QCOMPARE(UserName(), QString());
    QCOMPARE(ServerId(), QStringLiteral("S12"));

    // A later document with both fields overwrites both values.
    QVERIFY(LoadAndWait(
        frame, m_simulator.url(QStringLiteral(
                   "/game/enter?server_id=x7q&platform=Zorbel&user=bob&time=1700000001"))));
    QCOMPARE(ServerId(), QStringLiteral("X7Q"));
    QCOMPARE(UserName(), QStringLiteral("bob"));
}

void tst_FrameWeb::pageTitleShownInTitleLabel() {
    // The game URL must be set before TFormMain is built, since the form loads it from there.
    SetGameUrl(
        m_simulator.url(QStringLiteral("/game/enter?server_id=s12&platform=Zorbel")).toString());
    FormMain = new TFormMain();
    FormMain->show();
    // The game page's own title names the game.
    QTRY_VERIFY_WITH_TIMEOUT(FormMain->Label1->text().contains(QStringLiteral("Quell Online")),
                             20000);
    QVERIFY(!FormMain->Label1->text().contains(QStringLiteral("Zorbel")));

    // Changing document.title from script must reach the label without a new load.
    QWebEngineView* view = FormMain->NewFrame->embeddedwb;
    EvaluateScript(view, QStringLiteral("document.title = 'ZORBEL only in capitals'"));
    // The swap is case-sensitive: "ZORBEL" in capitals is left as it is.
    QTRY_COMPARE(FormMain->Label1->text(), QStringLiteral("ZORBEL only in capitals"));

    // Markup in a title is text: the tags are drawn, nothing turns bold.
    EvaluateScript(view, QStringLiteral("document.title = '<b>x</b>'"));
    QTRY_COMPARE(FormMain->Label1->text(), QStringLiteral("<b>x</b>"));
    QVERIFY(FormMain->Label1->sizeHint().width() >=
            FormMain->Label1->fontMetrics().horizontalAdvance(QStringLiteral("<b>x</b>")));

    // "Zorbel " plus 80 'W' is expected back as "Quell " plus 80 'W', yet the label stays 200
    // pixels wide at (116, 3) in the form.
    const QString longTitle = QStringLiteral("Zorbel ") + QString(80, QLatin1Char('W'));
    EvaluateScript(view, QStringLiteral("document.title = '%1'").arg(longTitle));
    QTRY_COMPARE(FormMain->Label1->text(),
                 QStringLiteral("Quell ") + QString(80, QLatin1Char('W')));
    QTRY_COMPARE(FormMain->Label1->width(), 200);
    QCOMPARE(FormMain->Label1->mapTo(FormMain, QPoint(0, 0)), QPoint(116, 3));
}

void tst_FrameWeb::ctrlNAndContextMenuDoNothing() {
    QWidget host;
    auto* frame = new TFrameWeb(&host);
    host.resize(800, 600);
    host.show();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    QSignalSpy finished(frame->embeddedwb->page(), &QWebEnginePage::loadFinished);
    // The page records each non-Control keydown as "C+" plus the key when Ctrl is held, so "C+s"
    // alone shows Ctrl+S reached the page and Ctrl+N did not.
    frame->embeddedwb->setHtml(
        QStringLiteral("<html><body><input id=f autofocus><script>window.keys=[];"
                       "addEventListener('keydown',function(e){if(e.key!=='Control')keys.push((e."
                       "ctrlKey?'C+':'')+e.key)});"
                       "</script></body></html>"));
    QVERIFY(finished.wait(20000));
    // The focus proxy appears only once the engine has made its render widget.
    QTRY_VERIFY(frame->embeddedwb->focusProxy());
    QWidget* renderWidget = frame->embeddedwb->focusProxy();
    renderWidget->setFocus();

    // Keys and clicks come in through the window system's side of the window.
    QWindow* window = host.windowHandle();
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(EvaluateScript(frame->embeddedwb, QStringLiteral("keys.join(',')")).toString(),
                 QStringLiteral("C+s"));

    // A right-click 50 pixels into the render widget; after half a second no top-level QMenu may
    // be visible.
    QTest::mouseClick(window, Qt::RightButton, {}, renderWidget->mapTo(&host, QPoint(50, 50)));
    QTest::qWait(500);
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<QMenu*>(window) && window->isVisible()));
}

// Each game window shows its own frame's title, whichever window the global names.
void tst_FrameWeb::titleGoesToTheFramesOwnWindow() {
    // With no game URL, and the form on the stack rather than in the global, the label must still
    // get this frame's title.
    SetGameUrl({});
    TFormMain window;
    window.show();
    QSignalSpy finished(window.NewFrame->embeddedwb->page(), &QWebEnginePage::loadFinished);
    window.NewFrame->embeddedwb->setHtml(QStringLiteral("<title>Zorbel here</title>"));
    QVERIFY(finished.wait(20000));
    QVERIFY(FormMain.isNull());
    QTRY_COMPARE(window.Label1->text(), QStringLiteral("Quell here"));
}

QTEST_MAIN(tst_FrameWeb)
#include "tst_FrameWeb.moc"
