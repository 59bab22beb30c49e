#include "tests/support/LauncherLayout.h"
#include "tests/support/LauncherProcess.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"
#include "tests/support/XInput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The session cookie a request carried; empty when none.
QByteArray sessionOf(const SimRequest& request) {
    static const QRegularExpression session(QStringLiteral("(?:^|;\\s*)quell_sid=([^;]+)"));
    const auto match = session.match(QString::fromLatin1(request.header("Cookie")));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

} // namespace

// A player runs two accounts side by side: two launchers with the same home.
class tst_InstancesE2E : public QObject {
    Q_OBJECT
private slots:
    void twoInstancesKeepTheirOwnLogins();
};

void tst_InstancesE2E::twoInstancesKeepTheirOwnLogins() {
    TestHome home;
    QTemporaryDir runtime;
    Simulator sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    sim.pointHostsHere();
    const QString exe = home.file(QStringLiteral("Downloads/vyrn-instances-e2e-%1.exe")
                                      .arg(QCoreApplication::applicationPid()));
    QVERIFY(!CopyOfBuiltLauncher(exe).isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    // Two rounds: each login page sets a new session cookie; the second round's requests carry
    // what each instance's store kept from the first.
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<QProcess> instances[2];
        QRect backgrounds[2];
        for (int i = 0; i < 2; ++i) {
            instances[i] = std::make_unique<QProcess>();
            instances[i]->setProcessEnvironment(environment);
            instances[i]->start(exe, {});
            QVERIFY(instances[i]->waitForStarted(10000));
            QTRY_COMPARE_WITH_TIMEOUT(sim.requests(QStringLiteral("/gameQuell/")).size(),
                                      round * 2 + i + 1, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(!MainWindowOf(instances[i]->processId()).isEmpty(), 30000);
            backgrounds[i] = MainWindowOf(instances[i]->processId());
        }
        // Both show; the second where the player sees it is a new one.
        QVERIFY(!MainWindowOf(instances[0]->processId()).isEmpty());
        QVERIFY2(
            backgrounds[1].topLeft() != backgrounds[0].topLeft(),
            qPrintable(
                QStringLiteral("both at %1,%2").arg(backgrounds[0].x()).arg(backgrounds[0].y())));
        // Only the first asks for an update.
        QTRY_COMPARE_WITH_TIMEOUT(sim.requests(QStringLiteral("/Quell/vyrn/app.ini")).size(),
                                  round + 1, 20000);

        // The player closes both launchers (Alt+F4 to the window manager), later one first.
        for (int i = 1; i >= 0; --i) {
            const QString window =
                VisibleWindows(instances[i]->processId(), LauncherTitle).value(0);
            XdotoolOutput({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
            XdotoolOutput({QStringLiteral("key"), QStringLiteral("alt+F4")});
            QVERIFY2(instances[i]->waitForFinished(30000), "a launcher did not end");
            QCOMPARE(instances[i]->exitCode(), 0);
            const QString errors = QString::fromUtf8(instances[i]->readAllStandardError());
            QVERIFY2(!errors.contains(QLatin1String("LOCK")), qPrintable(errors));
        }
    }

    const QList<SimRequest> logins = sim.requests(QStringLiteral("/gameQuell/"));
    QCOMPARE(logins.size(), 4);
    QVERIFY(sessionOf(logins[0]).isEmpty());
    QVERIFY(!sessionOf(logins[2]).isEmpty());
    QVERIFY(!sessionOf(logins[3]).isEmpty());
    QVERIFY2(sessionOf(logins[2]) != sessionOf(logins[3]), "both kept the same session");
    for (const QString& profile : {QStringLiteral("quell"), QStringLiteral("quell-2")})
        QVERIFY(QFileInfo(home.data() + QStringLiteral("/QuellArdenfall/QtWebEngine/") + profile)
                    .isDir());
}

QTEST_GUILESS_MAIN(tst_InstancesE2E)
#include "tst_InstancesE2E.moc"
