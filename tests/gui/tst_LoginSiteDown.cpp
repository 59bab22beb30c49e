#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "tests/support/LauncherSite.h"
#include "tests/support/LauncherWindows.h"
#include "tests/support/PageScript.h"
#include "tests/support/XInput.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

namespace {

const QString Unreachable = QStringLiteral("无法连接到游戏服务器");

// The program's own message about the site, as the login window shows it.
bool UnreachableShown() {
    if (!FormLogin)
        return false;
    const auto labels = FormLogin->findChildren<QLabel*>();
    return std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
        return label->isVisible() && label->text() == Unreachable;
    });
}

} // namespace

class tst_LoginSiteDown : public QObject {
    Q_OBJECT
private slots:
    void loginPageComesBackWithTheSite();
};

void tst_LoginSiteDown::loginPageComesBackWithTheSite() {
    LauncherSite site;
    Simulator& sim = site.sim;
    QVERIFY2(site.start({}), qPrintable(sim.errorString()));
    // The game site is down: nothing listens where the hosts point.
    const quint16 port = sim.port();
    sim.stop();

    QVERIFY(ShowLauncher());
    QWebEngineView* browser = LoginBrowser(FormLogin);
    QVERIFY(browser);
    QTRY_VERIFY_WITH_TIMEOUT(UnreachableShown(), 20000);

    // The site comes back: the window asks again by itself, and the login page shows.
    QVERIFY2(sim.start({}, 10000, port), qPrintable(sim.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/gameQuell/")).isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!UnreachableShown() && !browser->page()->isLoading(), 20000);
    QCOMPARE(
        EvaluateScript(browser, QStringLiteral("document.getElementsByName('username').length"))
            .toInt(),
        1);

    // The player's F5 and Ctrl+R reload the login page.
    QTRY_VERIFY(QApplication::activeWindow() == FormLogin->window());
    for (const QString& keys : {QStringLiteral("F5"), QStringLiteral("ctrl+r")}) {
        const qsizetype before = sim.requests(QStringLiteral("/gameQuell/")).size();
        QVERIFY(RunXdotool({QStringLiteral("key"), keys}));
        QTRY_VERIFY_WITH_TIMEOUT(sim.requests(QStringLiteral("/gameQuell/")).size() > before,
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!browser->page()->isLoading(), 20000);
    }

    QVERIFY(CloseLauncher());
}

QTEST_MAIN(tst_LoginSiteDown)
#include "tst_LoginSiteDown.moc"
