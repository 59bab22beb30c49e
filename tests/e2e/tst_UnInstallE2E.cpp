/*
 * Runs the built launcher with /uninst in a throwaway home and checks what it removes. Each row of
 * uninstall_data gives the answers to the question boxes in the order they appear, whether a copy
 * of /bin/sleep runs as another instance, and whether the temporary folder is missing or the
 * install folder is a link. After the answers, the home's file tree is compared with the one taken
 * before the run, less what the row expects to be removed.
 */
#include "common/Application.h"

#include "tests/support/LauncherProcess.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString caption = QStringLiteral("卸载提示");

// A minimal launcher entry; only its Exec target differs, so entries naming `exe` or `other` can
// be told apart from those naming /bin/true, which must survive.
QByteArray desktopEntry(const QString& program) {
    return "[Desktop Entry]\nType=Application\nName=QuellArdenfall\nExec=\"" + program.toUtf8() +
           "\"\n";
}

// Every entry below `root` but the caches the web engine writes.
QStringList treeWithoutCaches(const QString& root) {
    // Entries are relative to `root`, so the prefix test drops only the top-level .cache tree.
    QStringList entries = fileTree(root);
    entries.removeIf(
        [](const QString& entry) { return entry.startsWith(QLatin1String(".cache")); });
    return entries;
}

} // namespace

class tst_UnInstallE2E : public QObject {
    Q_OBJECT
private slots:
    void uninstall_data();
    void uninstall();
};

void tst_UnInstallE2E::uninstall_data() {
    QTest::addColumn<bool>("otherRunning");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("removes");
    QTest::addColumn<bool>("noTempFolder");
    QTest::addColumn<bool>("linkedFolder");

    // Rows where the uninstaller ends before any removal expect the home to stay exactly as it
    // was.
    QTest::newRow("cancel") << false << QList<bool>{false} << false << false << false;
    QTest::newRow("ok, another instance, cancel")
        << true << QList<bool>{true, false} << false << false << false;
    QTest::newRow("ok, nothing else running")
        << false << QList<bool>{true} << true << false << false;
    QTest::newRow("ok, another instance, ok")
        << true << QList<bool>{true, true} << true << false << false;
    // The last box is the message that the program files stay.
    QTest::newRow("ok, no temporary folder")
        << false << QList<bool>{true, false} << true << true << false;
    // The player moved the game to another disk and linked the install folder to it.
    QTest::newRow("ok, install folder a link")
        << false << QList<bool>{true} << true << false << true;
}

void tst_UnInstallE2E::uninstall() {
    QFETCH(bool, otherRunning);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, removes);
    QFETCH(bool, noTempFolder);
    QFETCH(bool, linkedFolder);

    TestHome home;
    QTemporaryDir runtime;
    const QString title = Application::Title();
    // A name of its own, so that no launcher the user runs meanwhile counts as another
    // instance and is ended by this test.
    const QString name = QStringLiteral("vyrn-e2e-%1.exe").arg(QCoreApplication::applicationPid());
    // Relative to the home, so the same string serves both to write the file and as an expected
    // entry of the tree.
    const QString installed = QStringLiteral(".local/share/Quell/vyrn/") + name;
    const QString exe = home.file(installed);
    const QString moved = QStringLiteral("Moved/vyrn/");
    if (linkedFolder) {
        writeFile(home.file(moved + QStringLiteral("save.dat")));
        writeFile(home.file(moved + QStringLiteral("mods/big.pak")));
        QVERIFY(QDir().mkpath(home.file(QStringLiteral(".local/share/Quell"))));
        // The install folder is a link to Moved/vyrn, so the launcher copied below lands in
        // Moved/vyrn as well; save.dat and mods/big.pak are expected to remain there.
        QVERIFY(
            QFile::link(home.file(moved), home.file(QStringLiteral(".local/share/Quell/vyrn"))));
    }
    QVERIFY(!CopyOfBuiltLauncher(exe).isEmpty());
    const QString other = home.file(QStringLiteral("Games/") + name.toUpper());
    QDir().mkpath(QFileInfo(other).absolutePath());
    // A different program under the launcher's name in upper case; started with 120 it sleeps long
    // enough to still be running when the uninstaller checks for other instances.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), other));

    // A leftover update file beside the launcher, expected to go with the install folder.
    writeFile(home.file(installed + QStringLiteral("_update.exe")));
    writeFile(home.file(QStringLiteral(".local/share/Quell/other/keep")));
    writeFile(home.file(QStringLiteral(".config/Quell/vyrn.ini")), "[History]\nPopupList=1\n");
    writeFile(home.file(QStringLiteral("Desktop/") + title + QStringLiteral(".desktop")),
              desktopEntry(exe));
    writeFile(home.file(QStringLiteral("Desktop/Second.desktop")), desktopEntry(other));
    writeFile(home.file(QStringLiteral("Desktop/Other.desktop")),
              desktopEntry(QStringLiteral("/bin/true")));
    // Shortcuts in a subfolder of Desktop, and a non-.desktop file naming the launcher, are
    // expected to stay.
    writeFile(home.file(QStringLiteral("Desktop/Sub/") + title + QStringLiteral(".desktop")),
              desktopEntry(exe));
    writeFile(home.file(QStringLiteral("Desktop/notes.txt")), desktopEntry(exe));
    writeFile(home.file(QStringLiteral(".local/share/applications/") + title +
                        QStringLiteral(".desktop")),
              desktopEntry(exe));
    writeFile(home.file(QStringLiteral(".local/share/applications/") + title +
                        QStringLiteral("/Uninstall.desktop")),
              desktopEntry(exe));
    writeFile(home.file(QStringLiteral(".local/share/applications/") + title +
                        QStringLiteral("/readme.txt")));
    writeFile(home.file(QStringLiteral(".local/share/applications/other.desktop")),
              desktopEntry(QStringLiteral("/bin/true")));
    writeFile(home.file(QStringLiteral(".config/autostart/") + title + QStringLiteral(".desktop")),
              desktopEntry(exe));
    writeFile(home.file(QStringLiteral(".config/autostart/Other.desktop")),
              desktopEntry(QStringLiteral("/bin/true")));
    // Taken after every file is written and before any process starts, so the rows that remove
    // nothing can compare against it directly.
    const QStringList before = treeWithoutCaches(home.path());

    QProcess otherInstance;
    if (otherRunning) {
        otherInstance.start(other, {QStringLiteral("120")});
        QVERIFY(otherInstance.waitForStarted(5000));
    }

    QProcess uninstaller;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (noTempFolder)
        environment.insert(QStringLiteral("TMPDIR"), home.file(QStringLiteral("missing")));
    uninstaller.setProcessEnvironment(environment);
    uninstaller.setProcessChannelMode(QProcess::ForwardedChannels);
    uninstaller.start(exe, {QStringLiteral("/uninst")});
    QVERIFY(uninstaller.waitForStarted(10000));

    QString window;
    for (const bool ok : answers) {
        // Every box must carry the caption; a row expects as many boxes as it has answers.
        window = WaitForWindow(uninstaller.processId(), caption, window);
        QVERIFY2(!window.isEmpty(), "no question shown");
        // No window of the launcher, only the box.
        QCOMPARE(VisibleWindows(uninstaller.processId()), QStringList{window});
        QVERIFY(AnswerQuestion(window, ok));
    }
    // A box beyond the row's answers stays unanswered, so the uninstaller never ends and this wait
    // fails.
    QVERIFY2(uninstaller.waitForFinished(30000), "more questions than expected, or no end");
    QCOMPARE(uninstaller.exitStatus(), QProcess::NormalExit);
    QCOMPARE(uninstaller.exitCode(), 0);

    if (!removes) {
        // What the program removes it removes before it ends; what it leaves to a script shows
        // in the home at once, the script in the home's temporary folder until it has run and
        // the removals afterwards.
        QCOMPARE(treeWithoutCaches(home.path()), before);
        // Cancelling must also leave the other instance running; it is then ended here so it does
        // not outlive the test.
        if (otherRunning) {
            QCOMPARE(otherInstance.state(), QProcess::Running);
            otherInstance.kill();
            otherInstance.waitForFinished(5000);
        }
        return;
    }

    // Confirming with another instance running must end that instance too.
    if (otherRunning)
        QVERIFY(otherInstance.waitForFinished(10000));
    QStringList expected = before;
    QStringList removed{
        QStringLiteral("Desktop/") + title + QStringLiteral(".desktop"),
        QStringLiteral("Desktop/Second.desktop"),
        QStringLiteral(".local/share/applications/") + title + QStringLiteral(".desktop"),
        QStringLiteral(".local/share/applications/") + title + QLatin1Char('/'),
        QStringLiteral(".local/share/applications/") + title + QStringLiteral("/Uninstall.desktop"),
        QStringLiteral(".local/share/applications/") + title + QStringLiteral("/readme.txt"),
        QStringLiteral(".config/autostart/") + title + QStringLiteral(".desktop")};
    // With a linked folder the link is removed, without the trailing slash a folder has in the
    // tree, along with the launcher files behind it. With no temporary folder, the install folder
    // and its files stay.
    if (linkedFolder)
        removed << QStringLiteral(".local/share/Quell/vyrn") << moved + name
                << moved + name + QStringLiteral("_update.exe");
    else if (!noTempFolder)
        removed << QStringLiteral(".local/share/Quell/vyrn/") << installed
                << installed + QStringLiteral("_update.exe");
    // Each removal must have been in the tree before, which also catches a wrong expected path.
    for (const QString& gone : removed)
        QVERIFY2(expected.removeOne(gone), qPrintable(gone));
    // The script finishes after the program has ended, and removes itself too.
    QTRY_COMPARE_WITH_TIMEOUT(treeWithoutCaches(home.path()), expected, 20000);
}

QTEST_GUILESS_MAIN(tst_UnInstallE2E)
#include "tst_UnInstallE2E.moc"
