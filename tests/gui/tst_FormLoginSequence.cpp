#include "common/Application.h"
#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <functional>
#include <memory>

// While the start-up sequence waits for the download server, window events keep being handled:
// the game may be entered, or the window closed, before the login window's creation returns.
class tst_FormLoginSequence : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void gameEnteredWhileTheSequenceWaits();
    void moreEnterGameNavigationsWhileTheSequenceWaits();
    void closedWhileTheSequenceWaits();

private:
    // Shows the launcher; `duringCreation` runs every 50 ms with the login window being created
    // until it returns true.
    void ShowLauncher(const std::function<bool(TFormLogin*)>& duringCreation = {});

    std::unique_ptr<TestHome> m_home;
    Simulator m_sim;
};

namespace {

const int VersionFileDelayMs = 4000;

QList<TFormMain*> GameWindows() {
    QList<TFormMain*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* game = qobject_cast<TFormMain*>(window))
            windows.append(game);
    }
    return windows;
}

bool LoginPageLoaded(TFormLogin* login) {
    auto* browser = login->findChild<QWebEngineView*>(QStringLiteral("browser"));
    return browser->url().path() == QStringLiteral("/gameQuell/") && !browser->page()->isLoading();
}

} // namespace

void tst_FormLoginSequence::initTestCase() {
    m_home = std::make_unique<TestHome>();
    QVERIFY2(m_sim.start({QStringLiteral("--current-version"), QStringLiteral("0.0.0.0"),
                          QStringLiteral("--route-delay"),
                          QStringLiteral("/Quell/vyrn/app.ini=%1").arg(VersionFileDelayMs)}),
             qPrintable(m_sim.errorString()));
    m_sim.pointHostsHere();
}

void tst_FormLoginSequence::cleanup() {
    for (TFormMain* game : GameWindows())
        delete game;
    delete FormBack.data();
    QTRY_VERIFY(!FormLogin);
}

void tst_FormLoginSequence::ShowLauncher(const std::function<bool(TFormLogin*)>& duringCreation) {
    FormBack = new TFormBack();
    QTimer probe;
    if (duringCreation) {
        connect(&probe, &QTimer::timeout, this, [&] {
            auto* login = FormBack->findChild<TFormLogin*>();
            if (login && duringCreation(login))
                probe.stop();
        });
        probe.start(50);
    }
    const qint64 before = m_sim.requests(QStringLiteral("/Quell/vyrn/app.ini")).size();
    FormBack->show();
    // The sequence did wait for the version file.
    QCOMPARE(m_sim.requests(QStringLiteral("/Quell/vyrn/app.ini")).size(), before + 1);
}

void tst_FormLoginSequence::gameEnteredWhileTheSequenceWaits() {
    ShowLauncher([](TFormLogin* login) {
        if (!LoginPageLoaded(login))
            return false;
        login->findChild<QWebEngineView*>(QStringLiteral("browser"))
            ->page()
            ->runJavaScript(QStringLiteral("document.getElementById('login').click()"));
        return true;
    });

    // The game window came up during the wait; the launcher's windows never showed.
    QVERIFY(FormMain);
    QVERIFY(GameUrl().contains(QStringLiteral("wd_entergame=1")));
    QVERIFY(!FormBack->isVisible());
    QTRY_VERIFY(!FormLogin);
    QVERIFY(FormMain->isVisible());
    QCOMPARE(GameWindows().size(), 1);
    QVERIFY(!Application::Terminated());
}

void tst_FormLoginSequence::moreEnterGameNavigationsWhileTheSequenceWaits() {
    int round = 0;
    ShowLauncher([&round](TFormLogin* login) {
        if (!LoginPageLoaded(login) && round == 0)
            return false;
        // Frames and the page head for the game again and again, also after the first has
        // closed the window.
        login->findChild<QWebEngineView*>(QStringLiteral("browser"))
            ->page()
            ->runJavaScript(QStringLiteral(
                "var f = document.createElement('iframe');"
                "f.src = '/game/enter?wd_entergame=1&server_id=s3&platform=Zorbel';"
                "document.body.appendChild(f);"
                "location.href = '/game/enter?wd_entergame=1&server_id=s3&platform=Zorbel';"));
        return ++round == 6;
    });

    QVERIFY(FormMain);
    QVERIFY(!FormBack->isVisible());
    QTRY_VERIFY(!FormLogin);
    QTest::qWait(300);
    QCOMPARE(GameWindows().size(), 1);
}

void tst_FormLoginSequence::closedWhileTheSequenceWaits() {
    ShowLauncher([](TFormLogin* login) {
        login->close();
        return true;
    });

    QVERIFY(Application::Terminated());
    QTRY_VERIFY(!FormLogin);
    QVERIFY(!FormMain);
}

QTEST_MAIN(tst_FormLoginSequence)
#include "tst_FormLoginSequence.moc"
