#include "tests/support/LauncherProcess.h"
#include "tests/support/LauncherSite.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/XInput.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace {

const QString CloseQuestion = QStringLiteral("关闭窗口");

// The widest visible window of `pid` titled `title`: the maximised game window.
QString WidestWindow(qint64 pid, const QString& title) {
    QString widest;
    int widestWidth = -1;
    for (const QString& window : VisibleWindows(pid, title)) {
        const QString geometry =
            XdotoolOutput({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        const int width =
            geometry.section(QStringLiteral("WIDTH="), 1).section(QLatin1Char('\n'), 0, 0).toInt();
        if (width > widestWidth) {
            widest = window;
            widestWidth = width;
        }
    }
    return widest;
}

} // namespace

class tst_QuitE2E : public QObject {
    Q_OBJECT
private slots:
    void quitsWhileTheAnnouncementServiceHangs();
};

void tst_QuitE2E::quitsWhileTheAnnouncementServiceHangs() {
    LauncherSite site;
    const Simulator& sim = site.sim;
    QVERIFY2(site.start({QStringLiteral("--auto-enter-ms"), QStringLiteral("300"),
                         QStringLiteral("--route-hang"), QStringLiteral("/api/")}),
             qPrintable(sim.errorString()));

    LauncherProcess launcher;
    launcher.process().setProcessChannelMode(QProcess::ForwardedChannels);
    QVERIFY(launcher.start());

    // In the game, with an announcement poll under way that gets no answer. The first poll
    // comes 5 s after the start, or 50 s later when the game was not entered by then.
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/game/enter")).isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/api/user.php")).isEmpty(), 90000);

    // The player closes the game window from the window manager and confirms. On a loaded
    // machine the game window may still be settling when the key comes: the player tries again.
    QString question;
    for (int attempt = 0; attempt < 3 && question.isEmpty(); ++attempt) {
        const QString window = WidestWindow(launcher.pid(), LauncherTitle);
        QVERIFY(!window.isEmpty());
        launcher.closeFromWindowManager(window);
        question = WaitForDialog(launcher.pid(), CloseQuestion, 10000);
    }
    QVERIFY(!question.isEmpty());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(PressDefaultButton(question));

    // Well before the poll's own 10 s read time-out, and cleanly.
    const bool ended = launcher.process().waitForFinished(8000);
    QVERIFY2(ended, qPrintable(QStringLiteral("still running after %1 ms").arg(clock.elapsed())));
    QCOMPARE(launcher.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(launcher.process().exitCode(), 0);
}

QTEST_MAIN(tst_QuitE2E)
#include "tst_QuitE2E.moc"
