#include "tests/support/LauncherLayout.h"
#include "tests/support/LauncherProcess.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/PidNamespace.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString DesktopShortcut = QStringLiteral("Desktop/QuellArdenfall.desktop");
const QString MenuEntry = QStringLiteral(".local/share/applications/QuellArdenfall.desktop");
const QString Installed = QStringLiteral(".local/share/Quell/vyrn/vyrn.exe");

// The value of `key` in `group` of a desktop entry, as written in the file.
QString entryValue(const QByteArray& entry, const QString& group, const QString& key) {
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(entry).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
        else if (inGroup && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

// The errors desktop-file-validate finds in the entry; empty when it accepts it. Its warnings
// are advice (it finds a comment that repeats the name redundant) and pass.
QString validationErrors(const QString& path) {
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validator.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not run");
    const QString output = QString::fromUtf8(validator.readAll()).trimmed();
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0 ||
        output.contains(QLatin1String("error:")))
        return output.isEmpty() ? QStringLiteral("exit code %1").arg(validator.exitCode()) : output;
    return {};
}

// Every entry below the home but the caches of the system's libraries, which are the user's
// and not the program's (fonts, shaders, the browser engine's shared certificate store).
QStringList homeTree(const TestHome& home) {
    QStringList entries = fileTree(home.path());
    static const QRegularExpression shared(QStringLiteral(
        "^(\\.cache/(fontconfig|mesa_shader_cache[^/]*|qtshadercache-[^/]*)/|\\.pki/)"));
    entries.removeIf([](const QString& entry) {
        return shared.match(entry).hasMatch() || entry == QLatin1String(".pki/");
    });
    return entries;
}

// The system package laid out under `root` as dpkg installs it: its command (the one in this
// source tree), the built launcher and the tool the command reads versions with. The command's
// path; empty when it could not be laid out.
QString packageInstalledUnder(const QString& root) {
    const QString command = root + QStringLiteral("/usr/games/quell-launcher");
    const QString lib = root + QStringLiteral("/usr/lib/quell-launcher/");
    if (!QDir().mkpath(lib) || !QDir().mkpath(QFileInfo(command).absolutePath()) ||
        !QFile::copy(QStringLiteral(QUELL_SOURCE_DIR "/packaging/quell-launcher"), command) ||
        !QFile::copy(BuiltLauncher(), lib + QStringLiteral("vyrn.exe")) ||
        !QFile::copy(QStringLiteral(QUELL_BUILD_DIR "/tools/sign/quell-sign"),
                     lib + QStringLiteral("quell-sign")))
        return {};
    return command;
}

// What `actual` holds beyond `expected` ("+entry") and lacks ("-entry"); empty when they agree.
QString difference(const QStringList& actual, const QStringList& expected) {
    QStringList lines;
    for (const QString& entry : actual) {
        if (!expected.contains(entry))
            lines << QLatin1Char('+') + entry;
    }
    for (const QString& entry : expected) {
        if (!actual.contains(entry))
            lines << QLatin1Char('-') + entry;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class tst_InstallE2E : public QObject {
    Q_OBJECT
private slots:
    void startGoesOnWhenTheShortcutCannotBeWritten();
    void installRunUninstallLeavesOnlyTheHistory_data();
    void installRunUninstallLeavesOnlyTheHistory();
};

// A desktop shortcut that cannot be written costs only the shortcut: the update check and, in a
// process started by an update, the completion still run, and no box stops the start.
void tst_InstallE2E::startGoesOnWhenTheShortcutCannotBeWritten() {
    TestHome home;
    Simulator sim;
    QVERIFY2(sim.start({QStringLiteral("--current-version"), QStringLiteral("0.0.0.0")}),
             qPrintable(sim.errorString()));
    sim.pointHostsHere();
    // A folder where the shortcut goes.
    writeFile(home.file(DesktopShortcut + QStringLiteral("/keep")));
    const QString name =
        QStringLiteral("vyrn-install-e2e-%1.exe").arg(QCoreApplication::applicationPid());
    const QString update = CopyOfBuiltLauncher(
        home.file(QStringLiteral("Downloads/") + name + QStringLiteral("_update.exe")));
    QVERIFY(!update.isEmpty());

    QProcess launcher;
    launcher.start(update, {QStringLiteral("updateversion")});
    QVERIFY(launcher.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.file(QStringLiteral("Downloads/") + name)), 60000);
    QVERIFY(!QFile::exists(update));
    QCOMPARE(sim.requests(QStringLiteral("/Quell/vyrn/app.ini")).size(), 1);
    QVERIFY(QFileInfo(home.file(DesktopShortcut)).isDir());
    QCOMPARE(readFile(home.file(DesktopShortcut + QStringLiteral("/keep"))), QByteArray("x"));
    QVERIFY(QFile::exists(home.file(MenuEntry)));
    QVERIFY(!launcher.waitForFinished(500));
    QVERIFY2(
        QString::fromUtf8(launcher.readAllStandardError()).contains(home.file(DesktopShortcut)),
        "the reason is not logged");

    launcher.kill();
    launcher.waitForFinished(10000);
}

void tst_InstallE2E::installRunUninstallLeavesOnlyTheHistory_data() {
    QTest::addColumn<bool>("profileIsLink");
    QTest::addColumn<bool>("fromPackage");
    QTest::newRow("plain home") << false << false;
    QTest::newRow("link where the web profile goes") << true << false;
    QTest::newRow("started by the system package's command") << false << true;
}

// A player installs by starting a download (or the system package's command), starts the
// uninstall from the menu entry's action while the game runs, and agrees to both questions.
void tst_InstallE2E::installRunUninstallLeavesOnlyTheHistory() {
    if (!InOwnPidNamespace())
        QSKIP("no process-id namespace here: the uninstall would end every vyrn.exe of this user");
    QFETCH(bool, profileIsLink);
    QFETCH(bool, fromPackage);

    // The system's folders, outside the home.
    QTemporaryDir system;
    TestHome home;
    QTemporaryDir runtime;
    Simulator sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    sim.pointHostsHere();
    // The folders a desktop session gives every user.
    for (const QString& folder :
         {QStringLiteral("Desktop"), QStringLiteral(".config"), QStringLiteral(".cache"),
          QStringLiteral(".local/share/applications"),
          QStringLiteral(".local/share/icons/hicolor")})
        QVERIFY(QDir().mkpath(home.file(folder)));
    const QString started =
        fromPackage ? packageInstalledUnder(system.path())
                    : CopyOfBuiltLauncher(home.file(QStringLiteral("Downloads/vyrn.exe")));
    QVERIFY(!started.isEmpty());
    // What the entries start: the package's command, so a package upgrade reaches the player,
    // or else the player's copy.
    const QString entriesStart = fromPackage ? started : home.file(Installed);
    const QString profile = QStringLiteral(".local/share/QuellArdenfall/QtWebEngine/quell");
    if (profileIsLink) {
        writeFile(home.file(QStringLiteral("elsewhere/profile/keep")), "mine");
        QDir().mkpath(QFileInfo(home.file(profile)).absolutePath());
        QVERIFY(QFile::link(home.file(QStringLiteral("elsewhere/profile")), home.file(profile)));
    }
    const QStringList before = homeTree(home);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess launcher;
    launcher.setProcessEnvironment(environment);
    launcher.start(started, {});
    QVERIFY(launcher.waitForStarted(10000));
    // Installed, the login page shown and kept by the web engine, the background drawn.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.file(Installed)) &&
                                 QFile::exists(home.file(MenuEntry)) &&
                                 !sim.requests(QStringLiteral("/gameQuell/")).isEmpty() &&
                                 QFileInfo(home.file(profile)).isDir() &&
                                 QFile::exists(home.file(QStringLiteral("tmp/~vyrn.png"))),
                             60000);
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo(home.file(QStringLiteral(".cache/QuellArdenfall/QtWebEngine/quell"))).isDir(),
        30000);
    // Announcements seen meanwhile.
    writeFile(home.file(QStringLiteral(".config/Quell/VYRN/vyrn.ini")),
              "[History]\nPopupList=7,\n");

    for (const QString& entry : {DesktopShortcut, MenuEntry}) {
        const QString errors = validationErrors(home.file(entry));
        QVERIFY2(errors.isEmpty(), qPrintable(entry + QLatin1String(": ") + errors));
        const QByteArray text = readFile(home.file(entry));
        QCOMPARE(entryValue(text, QStringLiteral("Desktop Entry"), QStringLiteral("Actions")),
                 QStringLiteral("uninstall;"));
        QCOMPARE(entryValue(text, QStringLiteral("Desktop Action uninstall"),
                            QStringLiteral("Name[zh]")),
                 QStringLiteral("卸载"));
        QCOMPARE(entryValue(text, QStringLiteral("Desktop Entry"), QStringLiteral("Exec")),
                 QLatin1Char('"') + entriesStart + QLatin1Char('"'));
    }
    const QByteArray menu = readFile(home.file(MenuEntry));
    QCOMPARE(entryValue(menu, QStringLiteral("Desktop Entry"), QStringLiteral("Categories")),
             QStringLiteral("Game;"));
    QCOMPARE(entryValue(menu, QStringLiteral("Desktop Entry"), QStringLiteral("Icon")),
             LauncherTitle);

    // The action's command as a desktop starts it: its quoting is the shell's, its only string
    // escape here a doubled backslash.
    const QString command =
        entryValue(menu, QStringLiteral("Desktop Action uninstall"), QStringLiteral("Exec"))
            .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    QProcess uninstaller;
    uninstaller.setProcessEnvironment(environment);
    uninstaller.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec ") + command});
    QVERIFY(uninstaller.waitForStarted(10000));
    QString box;
    for (int question = 0; question < 2; ++question) {
        box = WaitForWindow(uninstaller.processId(), QStringLiteral("卸载提示"), box);
        QVERIFY2(!box.isEmpty(), "no question shown");
        QVERIFY(AnswerQuestion(box, true));
    }
    QVERIFY(uninstaller.waitForFinished(30000));
    QCOMPARE(uninstaller.exitCode(), 0);
    QVERIFY(launcher.waitForFinished(10000));

    QStringList expected = before;
    expected << QStringLiteral(".config/Quell/") << QStringLiteral(".config/Quell/VYRN/")
             << QStringLiteral(".config/Quell/VYRN/vyrn.ini");
    QString left;
    if (profileIsLink) {
        // The link and what it leads to stay, whatever the engine put there.
        const QRegularExpression outsideTarget(QStringLiteral("^(?!elsewhere/profile/)"));
        expected = expected.filter(outsideTarget);
        QTRY_VERIFY2_WITH_TIMEOUT(
            (left = difference(homeTree(home).filter(outsideTarget), expected)).isEmpty(),
            qPrintable(left), 20000);
        QCOMPARE(readFile(home.file(QStringLiteral("elsewhere/profile/keep"))), QByteArray("mine"));
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT((left = difference(homeTree(home), expected)).isEmpty(),
                                  qPrintable(left), 20000);
    }
    QCOMPARE(readFile(home.file(QStringLiteral(".config/Quell/VYRN/vyrn.ini"))),
             QByteArray("[History]\nPopupList=7,\n"));
}

int main(int argc, char** argv) {
    if (const auto exitCode = RerunInOwnPidNamespace(argc, argv))
        return *exitCode;
    QCoreApplication app(argc, argv);
    tst_InstallE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_InstallE2E.moc"
