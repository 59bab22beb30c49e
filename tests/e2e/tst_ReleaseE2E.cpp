#include "tests/support/MessageBoxes.h"
#include "tests/support/OwnProcesses.h"
#include "tests/support/SignedBuilds.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// scripts/release as an operator runs it, and what it writes as a player and the download host
// get it. The Release build itself is made before this test (tests/CMakeLists.txt).

namespace {

// Both paths are fixed at build time: the script is run from the source tree, and every release
// build goes into one folder inside the build tree.
const QString ReleaseScript = QStringLiteral(QUELL_SOURCE_DIR "/scripts/release");
const QString ReleaseBuild = QStringLiteral(QUELL_BUILD_DIR "/release-build");
const QString Title = QStringLiteral("QuellArdenfall");
const QString ServerFolder = QStringLiteral("server/Quell/vyrn/");
// The update's exact file name on the download host, not ASCII; the tree comparison in
// releaseWritesServerTreeAndPackage fails if the script writes any other name.
const QString UpdateName = QStringLiteral("Quell《Ardenfall》快速登陆器.exe");
// Relative to the test home; the package's command installs the player's copy here and runs it.
const QString PlayersCopy = QStringLiteral(".local/share/Quell/vyrn/vyrn.exe");
const QString PackageCommand = QStringLiteral("usr/games/quell-launcher");

// exitCode stays -1 for a process that did not start, did not end in time or did not exit
// normally, so a check for 0 or 1 fails in each of these cases.
struct Outcome {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Output is read only after the process ends, stdout and stderr apart; on a time-out the process
// is killed and waited for again so that it does not outlive the QProcess.
Outcome run(const QString& program, const QStringList& arguments, int timeoutMs = 30000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, QStringLiteral("%1 did not end in time").arg(program)};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A release takes a build check, packaging and lintian: minutes on a loaded machine.
Outcome release(QStringList arguments) {
    // The build folder is appended after the caller's arguments, and the time limit is ten minutes
    // (600000 ms).
    arguments << QStringLiteral("--build-dir") << ReleaseBuild;
    return run(ReleaseScript, arguments, 600000);
}

// The simulator's download server holding what a release wrote into server/, as it is.
QStringList servingTree(const QString& releaseFolder) {
    // The simulator serves the folder as written, so a request for /Quell/vyrn/app.ini reads
    // server/Quell/vyrn/app.ini of that release.
    return {QStringLiteral("--serve"), releaseFolder + QStringLiteral("/server")};
}

} // namespace

class tst_ReleaseE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void releaseWritesServerTreeAndPackage_data();
    void releaseWritesServerTreeAndPackage();
    void releasedLauncherUpdatesThroughTheServerTree();
    void packageCommandRunsPlayersCopy_data();
    void packageCommandRunsPlayersCopy();
    void packageCommandTellsWhyItCannotInstall();
    void refusals_data();
    void refusals();

private:
    QString releaseFolder(const QString& version) const { return m_dir.filePath(version); }
    QString serverFile(const QString& version, const QString& name) const {
        return releaseFolder(version) + QLatin1Char('/') + ServerFolder + name;
    }
    QString package(const QString& version) const {
        return releaseFolder(version) + QStringLiteral("/quell-launcher_%1_amd64.deb").arg(version);
    }
    // The package of `version` unpacked into a root of its own, as dpkg would install it.
    QString packageRoot(const QString& version) const {
        return m_dir.filePath(QStringLiteral("root-") + version);
    }
    // Carries this test's pid, so the kill by name in cleanup reaches only launchers of this run
    // and their _update.exe copies.
    QString exeName() const {
        return QStringLiteral("vyrn-release-e2e-%1.exe").arg(QCoreApplication::applicationPid());
    }

    // Lives for the whole run and holds the keys, both releases, the unpacked roots, the second
    // key pair of refusals and their refused output.
    QTemporaryDir m_dir;
    QString m_secret;
    QString m_public;
    // Kept as a member so cleanup can end the launcher even when a check leaves the test early.
    std::unique_ptr<QProcess> m_launcher;
};

void tst_ReleaseE2E::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_secret = m_dir.filePath(QStringLiteral("keys/release.key"));
    m_public = m_dir.filePath(QStringLiteral("keys/release.pub"));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("keys"))));
    // keygen writes the secret key the script signs with and the public key the tests verify
    // against.
    QCOMPARE(RunSignTool({QStringLiteral("keygen"), m_secret, m_public}).exitCode, 0);

    for (const QString& version : {QStringLiteral("1.4.0.0"), QStringLiteral("1.5.0.0")}) {
        // Served by the simulator, which speaks plain HTTP by default.
        QStringList arguments{version,
                              QStringLiteral("--key"),
                              m_secret,
                              QStringLiteral("--out"),
                              releaseFolder(version),
                              QStringLiteral("--allow-http")};
        if (version == QLatin1String("1.5.0.0"))
            arguments << QStringLiteral("--previous") << releaseFolder(QStringLiteral("1.4.0.0"));
        const Outcome made = release(arguments);
        QVERIFY2(made.exitCode == 0, qPrintable(made.output + made.errors));
        // dpkg -x only extracts the files; it runs no maintainer scripts and leaves the system's
        // package database alone.
        QVERIFY(QDir().mkpath(packageRoot(version)));
        const Outcome unpacked = run(
            QStringLiteral("dpkg"), {QStringLiteral("-x"), package(version), packageRoot(version)});
        QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.errors));
    }
}

void tst_ReleaseE2E::cleanup() {
    if (m_launcher) {
        // This launcher is killed first, then any process by name, which also catches a process
        // this test did not start itself, such as the one an update hands over to.
        m_launcher->kill();
        m_launcher->waitForFinished(10000);
        m_launcher.reset();
    }
    KillProcessesRunning({exeName(), exeName() + QStringLiteral("_update.exe")});
}

void tst_ReleaseE2E::releaseWritesServerTreeAndPackage_data() {
    QTest::addColumn<QString>("version");
    QTest::newRow("1.4.0.0") << QStringLiteral("1.4.0.0");
    QTest::newRow("1.5.0.0") << QStringLiteral("1.5.0.0");
}

// The download host's two files under their exact names, the version inside the update the one
// app.ini announces, signed with the release key; the package carries that very file.
void tst_ReleaseE2E::releaseWritesServerTreeAndPackage() {
    QFETCH(QString, version);
    // An exact list: any extra or missing file in the release folder fails the row.
    QCOMPARE(fileTree(releaseFolder(version)),
             (QStringList{QStringLiteral("quell-launcher_%1_amd64.deb").arg(version),
                          QStringLiteral("server/"), QStringLiteral("server/Quell/"),
                          QStringLiteral("server/Quell/vyrn/"),
                          QStringLiteral("server/Quell/vyrn/") + UpdateName,
                          QStringLiteral("server/Quell/vyrn/app.ini")}));
    QCOMPARE(readFile(serverFile(version, QStringLiteral("app.ini"))),
             QByteArray("[version]\ncurrentversion=") + version.toUtf8() + '\n');
    const QString update = serverFile(version, UpdateName);
    QCOMPARE(FileVersionOf(update), version);
    QCOMPARE(RunSignTool({QStringLiteral("verify"), update, m_public}).exitCode, 0);
    // Stripped before it was signed: no symbol table left.
    QVERIFY(!run(QStringLiteral("readelf"), {QStringLiteral("-S"), update})
                 .output.contains(QLatin1String(".symtab")));

    const QString root = packageRoot(version);
    // The packaged executable must be byte for byte the signed update on the host.
    QCOMPARE(readFile(root + QStringLiteral("/usr/lib/quell-launcher/vyrn.exe")), readFile(update));
    QVERIFY(QFileInfo(root + QLatin1Char('/') + PackageCommand).isExecutable());
    QVERIFY(QFile::exists(root + QStringLiteral("/usr/share/applications/QuellArdenfall.desktop")));
    // Each size gives a path such as usr/share/icons/hicolor/48x48/apps/QuellArdenfall.png.
    for (const int size : {24, 32, 48, 64, 256})
        QVERIFY(QFile::exists(
            root +
            QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(Title)));
    // Depends comes from the libraries the executables link, and names what is loaded by name:
    // a font with Chinese glyphs and Qt's translations.
    const QString depends = run(QStringLiteral("dpkg-deb"),
                                {QStringLiteral("-f"), package(version), QStringLiteral("Depends")})
                                .output;
    // The font and translation package names come from build-time macros, so they differ by the
    // build's target system.
    for (const QString& library :
         {QStringLiteral("libqt6webenginecore6"), QStringLiteral("libqt6widgets6"),
          QStringLiteral("libsodium23"), QStringLiteral(QUELL_PACKAGE_FONTS),
          QStringLiteral(QUELL_PACKAGE_TRANSLATIONS)})
        QVERIFY2(depends.contains(library), qPrintable(depends));
}

// The 1.4.0.0 launcher, as released, meets the 1.5.0.0 server tree and hands over to it.
void tst_ReleaseE2E::releasedLauncherUpdatesThroughTheServerTree() {
    TestHome home;
    const QString running = home.file(QStringLiteral("games/") + exeName());
    QVERIFY(QDir().mkpath(QFileInfo(running).absolutePath()));
    QVERIFY(QFile::copy(serverFile(QStringLiteral("1.4.0.0"), UpdateName), running));
    Simulator sim;
    QVERIFY2(sim.start(servingTree(releaseFolder(QStringLiteral("1.5.0.0")))),
             qPrintable(sim.errorString()));
    sim.pointHostsHere();

    m_launcher = std::make_unique<QProcess>();
    m_launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    m_launcher->start(running, {});
    QVERIFY(m_launcher->waitForStarted(10000));
    const QString message = WaitForDialog(m_launcher->processId(), Title);
    QVERIFY2(!message.isEmpty(), "no update message from the 1.4.0.0 launcher");
    // Accepting the update message lets the old launcher end and hand over to the new one.
    PressDefaultButton(message);
    QVERIFY(m_launcher->waitForFinished(60000));

    const QByteArray published = readFile(serverFile(QStringLiteral("1.5.0.0"), UpdateName));
    QTRY_VERIFY_WITH_TIMEOUT(readFile(running) == published &&
                                 !QFile::exists(running + QStringLiteral("_update.exe")),
                             60000);
    // Exactly one process by this name: the updated launcher runs, and no second one is left.
    QCOMPARE(ProcessesRunning(exeName()).size(), 1);
    QCOMPARE(FileVersionOf(home.file(PlayersCopy)), QStringLiteral("1.5.0.0"));
    // The update is downloaded once, not retried.
    QCOMPARE(sim.requests(QStringLiteral("/Quell/vyrn/Quell")).size(), 1);
}

void tst_ReleaseE2E::packageCommandRunsPlayersCopy_data() {
    QTest::addColumn<QString>("packaged");
    QTest::addColumn<QString>("copyBefore"); // the player's copy before the start; empty: none
    QTest::addColumn<QString>("copyAfter");
    // No copy at all: the first start installs the packaged version.
    QTest::newRow("first start installs the player's copy")
        << QStringLiteral("1.5.0.0") << QString() << QStringLiteral("1.5.0.0");
    QTest::newRow("a newer package refreshes the copy")
        << QStringLiteral("1.5.0.0") << QStringLiteral("1.4.0.0") << QStringLiteral("1.5.0.0");
    // The package is older than the copy, so the copy stays as it is.
    QTest::newRow("a copy an update made newer is kept")
        << QStringLiteral("1.4.0.0") << QStringLiteral("1.5.0.0") << QStringLiteral("1.5.0.0");
}

// The package's command, unpacked as dpkg installs it, runs the player's own copy to the login
// page against a download server offering 1.5.0.0: nothing is written into the package's folder,
// no message shows, and no update is needed.
void tst_ReleaseE2E::packageCommandRunsPlayersCopy() {
    QFETCH(QString, packaged);
    QFETCH(QString, copyBefore);
    QFETCH(QString, copyAfter);
    TestHome home;
    QTemporaryDir runtime;
    // An empty copyBefore means the home starts with no player's copy.
    if (!copyBefore.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(home.file(PlayersCopy)).absolutePath()));
        QVERIFY(QFile::copy(serverFile(copyBefore, UpdateName), home.file(PlayersCopy)));
    }
    Simulator sim;
    QVERIFY2(sim.start(servingTree(releaseFolder(QStringLiteral("1.5.0.0")))),
             qPrintable(sim.errorString()));
    sim.pointHostsHere();
    const QString root = packageRoot(packaged);
    // A snapshot of the unpacked package, compared after the start to show that nothing was
    // written into it.
    const QStringList packageFiles = fileTree(root);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The launcher's runtime files go to a folder of this test's own.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    m_launcher = std::make_unique<QProcess>();
    m_launcher->setProcessEnvironment(environment);
    m_launcher->start(root + QLatin1Char('/') + PackageCommand, {});
    QVERIFY(m_launcher->waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/Quell/vyrn/app.ini")).isEmpty() &&
                                 !sim.requests(QStringLiteral("/gameQuell/")).isEmpty() &&
                                 !VisibleWindows(m_launcher->processId(), Title).isEmpty(),
                             60000);

    // The command handed over to the player's copy, which is the expected version.
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(m_launcher->processId())).symLinkTarget(),
             home.file(PlayersCopy));
    QCOMPARE(readFile(home.file(PlayersCopy)), readFile(serverFile(copyAfter, UpdateName)));
    QVERIFY(QFileInfo(home.file(PlayersCopy)).isExecutable());
    // An empty list: no message box stopped the start.
    QCOMPARE(VisibleDialogs(m_launcher->processId()), QStringList());
    QVERIFY(sim.requests(QStringLiteral("/Quell/vyrn/Quell")).isEmpty());
    QCOMPARE(fileTree(root), packageFiles);
    // The menu entry starts the package's command, so the next package upgrade reaches the copy.
    const QByteArray menu = readFile(home.file(QStringLiteral(".local/share/applications/") +
                                               Title + QStringLiteral(".desktop")));
    // The whole Exec line, quotes included, so a quoted path that is only a prefix of the line
    // does not pass.
    const QByteArray exec =
        QByteArray("\nExec=\"") + (root + QLatin1Char('/') + PackageCommand).toUtf8() + "\"\n";
    QVERIFY2(menu.contains(exec), menu.constData());
    QVERIFY(m_launcher->state() == QProcess::Running);
}

// A home where the player's copy cannot go (a file where its folder belongs): the command says
// so and starts nothing, the file untouched.
void tst_ReleaseE2E::packageCommandTellsWhyItCannotInstall() {
    TestHome home;
    // A file where the folder of the player's copy must go blocks the install.
    writeFile(home.file(QStringLiteral(".local/share/Quell")), "mine");
    const Outcome refused =
        run(packageRoot(QStringLiteral("1.5.0.0")) + QLatin1Char('/') + PackageCommand, {});
    // The command fails with exit code 1 and names the path it could not write.
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.errors.contains(QStringLiteral("cannot write ") + home.file(PlayersCopy)),
             qPrintable(refused.errors));
    QCOMPARE(readFile(home.file(QStringLiteral(".local/share/Quell"))), QByteArray("mine"));
}

void tst_ReleaseE2E::refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Placeholders, since the key paths and release folders are known only at run time; refusals
    // replaces them in each argument.
    const QString secret = QStringLiteral("{secret}");
    const QString otherSecret = QStringLiteral("{other-secret}");
    const QString otherPublic = QStringLiteral("{other-public}");
    const QString r140 = QStringLiteral("{1.4.0.0}");
    const QString r150 = QStringLiteral("{1.5.0.0}");
    const auto row = [](const char* name, const QStringList& arguments, const char* message) {
        QTest::newRow(name) << arguments << QString::fromUtf8(message);
    };
    const QString key = QStringLiteral("--key");
    row("no key", {QStringLiteral("1.6.0.0")}, "no release key given");
    row("key file missing", {QStringLiteral("1.6.0.0"), key, QStringLiteral("/nonexistent/key")},
        "cannot read the release key /nonexistent/key");
    row("three numbers", {QStringLiteral("1.6.0"), key, secret}, "'1.6.0' is not a version");
    row("five numbers", {QStringLiteral("1.6.0.0.0"), key, secret}, "is not a version");
    row("not a number", {QStringLiteral("1.6.0.x"), key, secret}, "is not a version");
    row("above the note's range", {QStringLiteral("1.65536.0.0"), key, secret}, "is not a version");
    row("leading zero", {QStringLiteral("1.06.0.0"), key, secret}, "is not a version");
    row("same as the previous version",
        {QStringLiteral("1.5.0.0"), key, secret, QStringLiteral("--previous"),
         QStringLiteral("1.5.0.0")},
        "1.5.0.0 is not newer than the previous release 1.5.0.0");
    row("older than the previous release's folder",
        {QStringLiteral("1.4.1.0"), key, secret, QStringLiteral("--previous"), r150},
        "1.4.1.0 is not newer than the previous release 1.5.0.0");
    row("output folder holds a release",
        {QStringLiteral("1.6.0.0"), key, secret, QStringLiteral("--out"), r140},
        "already exists and is not empty");
    row("signed launcher does not verify against the public key",
        {QStringLiteral("1.6.0.0"), key, secret, QStringLiteral("--public"), otherPublic},
        "does not verify against");
    row("previous release signed with another key",
        {QStringLiteral("1.6.0.0"), key, otherSecret, QStringLiteral("--previous"), r150},
        "the previous release's update is not signed with");
    // Rows that name hosts are not given --allow-http.
    const QStringList httpsElsewhere{
        QStringLiteral("-DQUELL_GAME_SITE_HOST=https://g.example.com"),
        QStringLiteral("-DQUELL_PAY_SITE_HOST=https://g.example.com"),
        QStringLiteral("-DQUELL_FORUM_HOST=https://g.example.com"),
        QStringLiteral("-DQUELL_SERVICE_SITE_HOST=https://g.example.com")};
    // Only the forum host is given, so the built-in game site host is the first one the script
    // rejects.
    row("built-in hosts are plain HTTP",
        {QStringLiteral("1.6.0.0"), key, secret,
         QStringLiteral("-DQUELL_FORUM_HOST=https://f.example.com")},
        "QUELL_GAME_SITE_HOST=127.0.0.1:18080 is not an https:// address");
    // httpsElsewhere makes the other four hosts valid, so the only fault is the one host named in
    // the message.
    row("one host given with http://",
        QStringList{QStringLiteral("1.6.0.0"), key, secret,
                    QStringLiteral("-DQUELL_DOWNLOAD_HOST=https://d.example.com"),
                    QStringLiteral("-DQUELL_POPUP_SERVICE_HOST=http://p.example.com")} +
            httpsElsewhere,
        "QUELL_POPUP_SERVICE_HOST=http://p.example.com is not an https:// address");
    row("one host without a scheme",
        QStringList{QStringLiteral("1.6.0.0"), key, secret,
                    QStringLiteral("-DQUELL_DOWNLOAD_HOST=d.example.com:443"),
                    QStringLiteral("-DQUELL_POPUP_SERVICE_HOST=https://p.example.com")} +
            httpsElsewhere,
        "QUELL_DOWNLOAD_HOST=d.example.com:443 is not an https:// address");
}

// Each refusal says why and writes nothing where the release would go.
void tst_ReleaseE2E::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString otherSecret = m_dir.filePath(QStringLiteral("keys/other.key"));
    const QString otherPublic = m_dir.filePath(QStringLiteral("keys/other.pub"));
    // The second key pair is made by the first row that gets here and reused by the later rows.
    if (!QFile::exists(otherSecret))
        QCOMPARE(RunSignTool({QStringLiteral("keygen"), otherSecret, otherPublic}).exitCode, 0);
    for (QString& argument : arguments) {
        argument.replace(QStringLiteral("{secret}"), m_secret)
            .replace(QStringLiteral("{other-secret}"), otherSecret)
            .replace(QStringLiteral("{other-public}"), otherPublic)
            .replace(QStringLiteral("{1.4.0.0}"), releaseFolder(QStringLiteral("1.4.0.0")))
            .replace(QStringLiteral("{1.5.0.0}"), releaseFolder(QStringLiteral("1.5.0.0")));
    }
    if (!arguments.join(QLatin1Char(' ')).contains(QLatin1String("-DQUELL_")))
        arguments << QStringLiteral("--allow-http");
    const QString out = m_dir.filePath(QStringLiteral("refused"));
    // By default the output goes to m_dir/refused, which must never come into being.
    if (!arguments.contains(QStringLiteral("--out")))
        arguments << QStringLiteral("--out") << out;
    const QStringList before = fileTree(releaseFolder(QStringLiteral("1.4.0.0")));

    const Outcome refused = release(arguments);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.errors.contains(message), qPrintable(refused.errors));
    // Each refusal must also say that nothing was written, beside its reason.
    QVERIFY2(refused.errors.contains(QLatin1String("nothing written")), qPrintable(refused.errors));
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(fileTree(releaseFolder(QStringLiteral("1.4.0.0"))), before);
}

QTEST_MAIN(tst_ReleaseE2E)
#include "tst_ReleaseE2E.moc"
