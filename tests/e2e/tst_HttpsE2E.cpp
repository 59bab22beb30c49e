#include "tests/support/LauncherLayout.h"
#include "tests/support/LauncherProcess.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/OwnProcesses.h"
#include "tests/support/SignedBuilds.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

QStringList Tls(const TestCertificates::Server& server) {
    return {QStringLiteral("--tls-cert"), server.cert, QStringLiteral("--tls-key"), server.key};
}

} // namespace

// The built launcher against an operator whose every host is https://: the simulator speaks
// only TLS, with a test authority the machine trusts as a player's trusts a company's own (the
// web engine's store in HOME, the system's store in a mount namespace of this test's own). A
// request in the simulator's log therefore came over a verified connection.
class tst_HttpsE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wholeFlowOverHttps();
    void refusedCertificateLetsNothingThrough_data();
    void refusedCertificateLetsNothingThrough();

private:
    QString exeName() const {
        return QStringLiteral("vyrn-https-e2e-%1.exe").arg(QCoreApplication::applicationPid());
    }

    TestCertificates m_certificates;
    std::unique_ptr<TestHome> m_home;
};

void tst_HttpsE2E::initTestCase() {
    QString why;
    QVERIFY2(m_certificates.make(&why), qPrintable(why));
    if (!m_certificates.trustForSystemInThisProcess(&why))
        QSKIP(qPrintable(QStringLiteral("no certificate store of this test's own: ") + why));
}

void tst_HttpsE2E::init() {
    m_home = std::make_unique<TestHome>();
    QString why;
    QVERIFY2(m_certificates.trustForWebEngine(m_home->path(), &why), qPrintable(why));
}

void tst_HttpsE2E::cleanup() {
    KillProcessesRunning({exeName(), exeName() + QStringLiteral("_update.exe")});
    m_home.reset();
}

// Login page, game, version file, a signed update and its handshake, the announcement feed and
// its page: each reaches the operator over HTTPS.
void tst_HttpsE2E::wholeFlowOverHttps() {
    const QString secret = m_home->file(QStringLiteral("keys/release.key"));
    QVERIFY(QDir().mkpath(m_home->file(QStringLiteral("keys"))));
    QCOMPARE(RunSignTool({QStringLiteral("keygen"), secret,
                          m_home->file(QStringLiteral("keys/release.pub"))})
                 .exitCode,
             0);
    const QString running = m_home->file(QStringLiteral("Games/") + exeName());
    const QString offered = m_home->file(QStringLiteral("server/new.exe"));
    QVERIFY(MakeSignedLauncher(running, QStringLiteral("1.4.0.0"), secret));
    QVERIFY(MakeSignedLauncher(offered, QStringLiteral("1.5.0.0"), secret));

    Simulator sim;
    QVERIFY2(sim.start(Tls(m_certificates.good()) +
                       QStringList{QStringLiteral("--current-version"), QStringLiteral("1.5.0.0"),
                                   QStringLiteral("--update-file"), offered,
                                   QStringLiteral("--auto-enter-ms"), QStringLiteral("300")}),
             qPrintable(sim.errorString()));
    QVERIFY(sim.baseUrl().startsWith(QLatin1String("https://")));
    sim.pointHostsHere();

    QProcess old;
    old.setProcessChannelMode(QProcess::ForwardedChannels);
    old.start(running, {});
    QVERIFY(old.waitForStarted(10000));
    const QString message = WaitForDialog(old.processId(), LauncherTitle);
    QVERIFY2(!message.isEmpty(), "no update message from the old process");
    QVERIFY(PressDefaultButton(message));
    QVERIFY(old.waitForFinished(60000));

    // The new version runs under the old name and goes on to the game and its announcement.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && FileVersionOf(running) != QStringLiteral("1.5.0.0"))
        QTest::qWait(100);
    QCOMPARE(FileVersionOf(running), QStringLiteral("1.5.0.0"));
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/game/enter")).isEmpty(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/notice/")).isEmpty(), 90000);

    QCOMPARE(sim.requests(QStringLiteral("/Quell/vyrn/Quell")).size(), 1);
    QVERIFY(sim.requests(QStringLiteral("/Quell/vyrn/app.ini")).size() >= 2);
    QVERIFY(!sim.requests(QStringLiteral("/gameQuell/")).isEmpty());
    QVERIFY(!sim.requests(QStringLiteral("/api/user.php")).isEmpty());
    QVERIFY2(!sim.errorOutput().contains(QStringLiteral("handshake failed")),
             qPrintable(sim.errorOutput()));
    QCOMPARE(ProcessesRunning(exeName()).size(), 1);
}

void tst_HttpsE2E::refusedCertificateLetsNothingThrough_data() {
    QTest::addColumn<QString>("cert");
    QTest::newRow("untrusted authority") << m_certificates.untrusted().cert;
    QTest::newRow("another host's") << m_certificates.otherHost().cert;
    QTest::newRow("expired") << m_certificates.expired().cert;
}

// Nothing gets through a certificate the system refuses; the player is told (the update
// check's message, the login window's own page); the launcher runs on and reaches the site
// once its certificate is good.
void tst_HttpsE2E::refusedCertificateLetsNothingThrough() {
    QFETCH(QString, cert);
    const QString launcherFile =
        CopyOfBuiltLauncher(m_home->file(QStringLiteral("Games/") + exeName()));
    QVERIFY(!launcherFile.isEmpty());
    Simulator sim;
    const QStringList flags =
        NoUpdate + QStringList{QStringLiteral("--auto-enter-ms"), QStringLiteral("300")};
    QVERIFY2(sim.start(Tls({cert, m_certificates.good().key}) + flags),
             qPrintable(sim.errorString()));
    sim.pointHostsHere();

    LauncherProcess launcher;
    launcher.process().setProcessChannelMode(QProcess::ForwardedChannels);
    QVERIFY(launcher.start(launcherFile));
    const QString message = WaitForDialog(launcher.pid(), LauncherTitle);
    QVERIFY2(!message.isEmpty(), "the update check did not name the certificate");
    QVERIFY(!VisibleWindows(launcher.pid(), LauncherTitle).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(sim.errorOutput().contains(QStringLiteral("handshake failed")), 10000);
    QVERIFY(PressDefaultButton(message));
    QVERIFY(sim.requests().isEmpty());
    QVERIFY(launcher.running());

    QVERIFY2(sim.start(Tls(m_certificates.good()) + flags, 10000, sim.port()),
             qPrintable(sim.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(launcher.showsLoginWindow(sim), 90000);
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/game/enter")).isEmpty(), 60000);
    QVERIFY(launcher.running());
}

QTEST_MAIN(tst_HttpsE2E)
#include "tst_HttpsE2E.moc"
