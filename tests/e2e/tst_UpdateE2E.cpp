/*
 * End-to-end tests of the launcher's signing tool and of its self-update, each run in a fresh
 * TestHome with a newly generated key pair. init creates the home and keys before every test, and
 * cleanup kills any process still running under this test's executable name or its update name
 * before dropping the home. signingTool checks version reading, verification and refusal of
 * tampering or key overwrite. oldProcessHandsOverToNewVersion starts an old signed build against
 * the Simulator, which offers a newer one, and follows the handover until the new build runs under
 * the old name.
 */
#include "tests/support/MessageBoxes.h"
#include "tests/support/OwnProcesses.h"
#include "tests/support/SignedBuilds.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

class tst_UpdateE2E : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void signingTool();
    void oldProcessHandsOverToNewVersion();

private:
    // Runs from a name of its own, so no other launcher is confused with it.
    QString exeName() const {
        // Process id 4120 gives vyrn-update-e2e-4120.exe; cleanup and the process counts in the
        // update test find their processes by this same name.
        return QStringLiteral("vyrn-update-e2e-%1.exe").arg(QCoreApplication::applicationPid());
    }
    QString launcherBuild(const QString& name, const QString& version);

    std::unique_ptr<TestHome> m_home;
    QString m_secret;
    QString m_public;
};

void tst_UpdateE2E::init() {
    m_home = std::make_unique<TestHome>();
    m_secret = m_home->file(QStringLiteral("keys/release.key"));
    m_public = m_home->file(QStringLiteral("keys/release.pub"));
    QVERIFY(QDir().mkpath(m_home->file(QStringLiteral("keys"))));
    // The key pair must exist before any build is made, since launcherBuild signs with m_secret.
    QCOMPARE(RunSignTool({QStringLiteral("keygen"), m_secret, m_public}).exitCode, 0);
}

void tst_UpdateE2E::cleanup() {
    // The update copy is the running executable's path with _update.exe appended, the same name
    // the update test waits to disappear.
    KillProcessesRunning({exeName(), exeName() + QStringLiteral("_update.exe")});
    m_home.reset();
}

// A copy of the built launcher carrying `version`, signed with the test key.
QString tst_UpdateE2E::launcherBuild(const QString& name, const QString& version) {
    const QString path = m_home->file(name);
    // An empty path means signing failed; every caller checks isEmpty before using it.
    return MakeSignedLauncher(path, version, m_secret) ? path : QString();
}

void tst_UpdateE2E::signingTool() {
    const QString build = launcherBuild(QStringLiteral("out/vyrn.exe"), QStringLiteral("2.0.3.4"));
    QVERIFY(!build.isEmpty());
    QCOMPARE(RunSignTool({QStringLiteral("version"), build}).output, QStringLiteral("2.0.3.4"));
    QCOMPARE(RunSignTool({QStringLiteral("verify"), build, m_public}).exitCode, 0);
    // The version note lies inside the signed bytes: changing it afterwards is refused.
    QCOMPARE(
        RunSignTool({QStringLiteral("set-version"), build, QStringLiteral("9.0.0.0")}).exitCode, 1);
    // Reading the version again shows the refused set-version left the file as it was.
    QCOMPARE(RunSignTool({QStringLiteral("version"), build}).output, QStringLiteral("2.0.3.4"));

    const QString otherSecret = m_home->file(QStringLiteral("keys/other.key"));
    const QString otherPublic = m_home->file(QStringLiteral("keys/other.pub"));
    QCOMPARE(RunSignTool({QStringLiteral("keygen"), otherSecret, otherPublic}).exitCode, 0);
    // A build signed with the test key must fail verification against an unrelated public key.
    QCOMPARE(RunSignTool({QStringLiteral("verify"), build, otherPublic}).exitCode, 1);
    // A snapshot of the secret key's bytes, compared after keygen is asked to write over it.
    const QByteArray secret = [this] {
        QFile file(m_secret);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Asking keygen to write over the existing secret key must fail with exit code 1.
    QCOMPARE(RunSignTool({QStringLiteral("keygen"), m_secret, otherPublic}).exitCode, 1);
    QFile kept(m_secret);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), secret);
    // Neither group nor others may read the secret key.
    QCOMPARE(kept.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
}

void tst_UpdateE2E::oldProcessHandsOverToNewVersion() {
    const QString running = launcherBuild(QStringLiteral("Program Files/Quell/") + exeName(),
                                          QStringLiteral("1.4.0.0"));
    const QString offered =
        launcherBuild(QStringLiteral("server/new.exe"), QStringLiteral("1.5.0.0"));
    QVERIFY(!running.isEmpty() && !offered.isEmpty());
    const QString update = running + QStringLiteral("_update.exe");

    Simulator sim;
    QVERIFY2(sim.start({QStringLiteral("--current-version"), QStringLiteral("1.5.0.0"),
                        QStringLiteral("--update-file"), offered}),
             qPrintable(sim.errorString()));
    sim.pointHostsHere();

    QProcess old;
    old.setProcessChannelMode(QProcess::ForwardedChannels);
    old.start(running, {});
    QVERIFY(old.waitForStarted(10000));
    // WaitForDialog returns empty when no QuellArdenfall window of the old process appears. The
    // helpers are listed before the dialog is confirmed, while the old process still has them.
    const QString message = WaitForDialog(old.processId(), QStringLiteral("QuellArdenfall"));
    QVERIFY2(!message.isEmpty(), "no update message from the old process");
    // The old instance's web-engine helpers, started with its login page.
    const QList<StartedProcess> oldHelpers = ProcessTreeBelow(old.processId());
    QVERIFY(!oldHelpers.isEmpty());
    // Accepting the default button starts the update, after which the old process must exit
    // normally within 60 s.
    QVERIFY(PressDefaultButton(message));
    QVERIFY(old.waitForFinished(60000));
    QCOMPARE(old.exitStatus(), QProcess::NormalExit);

    // The new process takes the old name and runs on under it.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() &&
           (QFile::exists(update) || FileVersionOf(running) != QStringLiteral("1.5.0.0")))
        QTest::qWait(100);
    QCOMPARE(FileVersionOf(running), QStringLiteral("1.5.0.0"));
    QVERIFY(!QFile::exists(update));
    QVERIFY(!QFile::exists(running + QStringLiteral(".ini")));
    // Exactly one process runs under the old name, and none runs under the update name.
    QCOMPARE(ProcessesRunning(exeName()).size(), 1);
    QVERIFY(ProcessesRunning(exeName() + QStringLiteral("_update.exe")).isEmpty());
    // Nothing of the old instance outlives it: no helper is kept by a descriptor the new one
    // inherited.
    QTRY_COMPARE_WITH_TIMEOUT(StillRunning(oldHelpers), QList<qint64>(), 30000);

    // Both processes installed themselves; the new one last.
    const QString installed = m_home->data() + QStringLiteral("/Quell/vyrn/vyrn.exe");
    QCOMPARE(FileVersionOf(installed), QStringLiteral("1.5.0.0"));
    QVERIFY(QFile::exists(m_home->desktop() + QStringLiteral("/QuellArdenfall.desktop")));

    const QList<SimRequest> downloads = sim.requests(QStringLiteral("/Quell/vyrn/Quell"));
    // The update file is downloaded exactly once.
    QCOMPARE(downloads.size(), 1);
    // The new process asked for the version as well and found itself current.
    QTRY_COMPARE_WITH_TIMEOUT(sim.requests(QStringLiteral("/Quell/vyrn/app.ini")).size(), 2, 30000);
}

QTEST_MAIN(tst_UpdateE2E)
#include "tst_UpdateE2E.moc"
