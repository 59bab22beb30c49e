/*
 * Tests the shell script that removes the program once it has exited, both as text from
 * platform::selfRemovalScript and end to end through DeleteSelfByBatch. selfRemovalScript is given
 * the executable, its install folder, extra files and empty folders to remove, and the script's
 * own path. runScript then runs the result with /bin/sh under a chosen HOME and working folder.
 * fileTree snapshots taken before and after show exactly what went. The data rows use names with
 * quotes, shell operators, globs, tildes and line breaks to check that each path stays a literal
 * path. The remaining tests cover where the script is written and what happens when that fails.
 */
#include "common/uPublicUnit.h"
#include "platform/SelfRemoval.h"
#include "uninstall/uUnInstall.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixed file name of the script, as DeleteSelfByBatch places it in a temporary folder.
const QString scriptName = QStringLiteral("~wzuninstmyself.sh");

// fileTree entries are relative paths with folders ending in a slash. So the prefix "a/" drops
// folder a and everything under it, but not "a sibling/".
QStringList without(QStringList entries, const QString& prefix) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const QString& entry) { return entry.startsWith(prefix); }),
                  entries.end());
    return entries;
}

// Runs the script as the system would, with `home` as HOME and `base` as the current folder.
void runScript(const QString& script, const QString& base, const QString& home) {
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(base);
    // The script path goes to the shell as one argument, not through a command line, so only the
    // script's own text is under test.
    shell.start(QStringLiteral("/bin/sh"), {script});
    // The run must end within 30 s with a normal exit; its exit code is not checked.
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
}

} // namespace

class tst_UnInstallScript : public QObject {
    Q_OBJECT
private slots:
    void hostilePathsStayPaths_data();
    void hostilePathsStayPaths();
    void withoutFolderOnlyTheExecutableGoes();
    void retriesAreBounded();
    void selfRemovalIsConfinedToTheInstallFolder_data();
    void selfRemovalIsConfinedToTheInstallFolder();
    void scriptThatCannotBeWrittenIsReported();
};

void tst_UnInstallScript::hostilePathsStayPaths_data() {
    QTest::addColumn<QString>("name");

    const char* const names[] = {"plain",
                                 "with  blanks",
                                 "it's",
                                 "'",
                                 "''",
                                 "say \"hi\"",
                                 "$HOME",
                                 "${HOME}",
                                 "$(touch pwned)",
                                 "`touch pwned`",
                                 "a;touch pwned",
                                 "a && touch pwned || b",
                                 "a|b>c<d",
                                 "line\nbreak",
                                 "tab\there",
                                 "*",
                                 "?",
                                 "~",
                                 "-rf",
                                 "back\\slash\\",
                                 "'$(touch pwned)'",
                                 "\"'\"'\"",
                                 "$'\\n'",
                                 "!"};
    for (const char* name : names)
        QTest::newRow(name) << QString::fromUtf8(name);
    QTest::newRow("non-ASCII") << QStringLiteral("游戏 ünï");
}

void tst_UnInstallScript::hostilePathsStayPaths() {
    QFETCH(QString, name);

    QTemporaryDir base;
    const QDir dir(base.path());
    // The odd name is the install folder itself, so the script has to quote it everywhere it uses
    // it.
    const QString folder = dir.filePath(name);
    const QString exe = folder + QStringLiteral("/vyrn.exe");
    // The script sits in a folder named "tmp " plus the odd name, so the script's own path carries
    // the same characters.
    const QString script =
        dir.filePath(QStringLiteral("tmp ") + name + QLatin1Char('/') + scriptName);
    writeFile(exe);
    writeFile(folder + QStringLiteral("/data/file"));
    // A sibling whose name starts with the install folder's name must survive, which catches a
    // removal that matches by prefix or pattern instead of exact path.
    writeFile(dir.filePath(name + QStringLiteral(" sibling/keep")));
    // Files at the base and under HOME catch expansions such as *, ? or ~ that would reach past
    // the named paths.
    writeFile(dir.filePath(QStringLiteral("keep")));
    writeFile(dir.filePath(QStringLiteral("home/keep")));
    const QString own = dir.filePath(name + QStringLiteral(" own"));
    const QString empty = dir.filePath(name + QStringLiteral(" empty"));
    writeFile(own);
    QVERIFY(QDir().mkpath(empty));
    // The script is told its own path as well, so it can remove itself and then its emptied
    // folder.
    writeFile(script, platform::selfRemovalScript({exe, folder, {own}, {empty}}, script));
    const QStringList before = fileTree(base.path());

    // The base is the working folder, so a glob expanded by the shell would land on the keep files
    // there.
    runScript(script, base.path(), dir.filePath(QStringLiteral("home")));

    // The script's folder, left empty, goes with it.
    QStringList expected = without(before, name + QLatin1Char('/'))
                               .filter(QRegularExpression(QStringLiteral("^(?!tmp )")));
    // Expected is the snapshot without the install folder and the "tmp " folder, minus the extra
    // file and empty folder. removeOne also proves each of those was present beforehand.
    QVERIFY(expected.removeOne(name + QStringLiteral(" own")));
    QVERIFY(expected.removeOne(name + QStringLiteral(" empty/")));
    // For the name "plain", what remains is home/, home/keep, keep, "plain sibling/" and "plain
    // sibling/keep".
    QCOMPARE(fileTree(base.path()), expected);
}

// With an empty folder argument, nothing but the executable itself is removed, and its neighbour
// in the same folder stays.
void tst_UnInstallScript::withoutFolderOnlyTheExecutableGoes() {
    QTemporaryDir base;
    const QDir dir(base.path());
    const QString exe = dir.filePath(QStringLiteral("Downloads/vyrn.exe"));
    const QString script = dir.filePath(scriptName);
    writeFile(exe);
    writeFile(dir.filePath(QStringLiteral("Downloads/photo.jpg")));
    writeFile(script, platform::selfRemovalScript({exe, {}, {}, {}}, script));

    // HOME is the base here too, so the surviving neighbour also shows nothing under HOME was
    // touched.
    runScript(script, base.path(), base.path());

    QCOMPARE(fileTree(base.path()),
             QStringList({QStringLiteral("Downloads/"), QStringLiteral("Downloads/photo.jpg")}));
}

void tst_UnInstallScript::retriesAreBounded() {
    // A non-empty folder under the executable's name cannot be deleted as a file.
    QTemporaryDir base;
    const QDir dir(base.path());
    const QString exe = dir.filePath(QStringLiteral("vyrn.exe"));
    const QString script = dir.filePath(scriptName);
    // The executable's path is a folder holding a file, so every attempt to remove it as a file
    // fails.
    writeFile(exe + QStringLiteral("/inside"));
    // The extra argument 2 bounds the retries. The script has to give up and exit normally, or
    // runScript's 30-second wait fails.
    writeFile(script, platform::selfRemovalScript({exe, {}, {}, {}}, script, 2));

    runScript(script, base.path(), base.path());

    // The folder stays untouched, while the script is gone from the tree, so it still removes
    // itself after giving up.
    QCOMPARE(fileTree(base.path()),
             QStringList({QStringLiteral("vyrn.exe/"), QStringLiteral("vyrn.exe/inside")}));
}

void tst_UnInstallScript::selfRemovalIsConfinedToTheInstallFolder_data() {
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("taken"); // what holds the script's name in the temporary folder
    // Whether another folder sits beside the install folder under their shared parent, which must
    // keep that parent.
    QTest::addColumn<bool>("othersInQuell");
    // Relative paths, as fileTree lists them, that must be gone once the script has run.
    QTest::addColumn<QStringList>("removed");

    const QString install = QStringLiteral(".local/share/Quell/vyrn/");
    // Every entry of the install folder, the folder itself included, which a removal of the folder
    // takes.
    const QStringList installFolder{
        install, install + QStringLiteral("vyrn.exe"), install + QStringLiteral("_update.exe"),
        install + QStringLiteral("sub/"), install + QStringLiteral("sub/x")};
    QTest::newRow("installed copy: its folder goes")
        << install + QStringLiteral("vyrn.exe") << QString() << true << installFolder;
    // With no other folder beside it, the parent left empty is removed as well, but nothing above
    // it.
    QTest::newRow("installed copy alone: the emptied folder above goes too")
        << install + QStringLiteral("vyrn.exe") << QString() << false
        << installFolder + QStringList{QStringLiteral(".local/share/Quell/")};
    QTest::newRow("copy elsewhere: only itself goes")
        << QStringLiteral("Downloads/vyrn.exe") << QString() << false
        << QStringList{QStringLiteral("Downloads/vyrn.exe")};
    // Anyone can put something under a fixed name in a shared temporary folder.
    QTest::newRow("script name taken by a link: left alone, not written through")
        << QStringLiteral("Downloads/vyrn.exe") << QStringLiteral("link") << true
        << QStringList{QStringLiteral("Downloads/vyrn.exe")};
    // The install folder still goes although the fixed name is occupied, so removal does not
    // depend on that name being free.
    QTest::newRow("script name taken by a folder: left alone")
        << install + QStringLiteral("vyrn.exe") << QStringLiteral("folder") << true
        << installFolder;
}

void tst_UnInstallScript::selfRemovalIsConfinedToTheInstallFolder() {
    QFETCH(QString, exe);
    QFETCH(QString, taken);
    QFETCH(bool, othersInQuell);
    QFETCH(QStringList, removed);

    // TestHome gives a temporary home; its file() builds paths inside it and temp() gives the
    // temporary folder the script is written to.
    TestHome home;
    writeFile(home.file(QStringLiteral(".local/share/Quell/vyrn/vyrn.exe")));
    writeFile(home.file(QStringLiteral(".local/share/Quell/vyrn/_update.exe")));
    writeFile(home.file(QStringLiteral(".local/share/Quell/vyrn/sub/x")));
    if (othersInQuell)
        writeFile(home.file(QStringLiteral(".local/share/Quell/other/keep")));
    writeFile(home.file(QStringLiteral("Downloads/vyrn.exe")));
    writeFile(home.file(QStringLiteral("Downloads/photo.jpg")));
    // victim holds known bytes, so any write through a link at the script's name would show.
    writeFile(home.file(QStringLiteral("victim")), "keep");
    const QString fixedName = home.temp() + QLatin1Char('/') + scriptName;
    if (taken == QLatin1String("link"))
        QVERIFY(QFile::link(home.file(QStringLiteral("victim")), fixedName));
    if (taken == QLatin1String("folder"))
        writeFile(fixedName + QStringLiteral("/keep"));
    // The snapshot includes the link or folder of the taken row, which must survive the removal.
    QStringList expected = fileTree(home.path());
    for (const QString& entry : removed)
        QVERIFY2(expected.removeOne(entry), qPrintable(entry));

    // Started means the script was written and launched; it runs on its own, so the tree is polled
    // for up to 20 s.
    QCOMPARE(DeleteSelfByBatch(home.file(exe), InstallFolderPath(), home.temp()),
             TSelfRemoval::Started);

    QTRY_COMPARE_WITH_TIMEOUT(fileTree(home.path()), expected, 20000);
    QCOMPARE(readFile(home.file(QStringLiteral("victim"))), QByteArray("keep"));
    if (taken == QLatin1String("link"))
        QCOMPARE(QFileInfo(fixedName).symLinkTarget(), home.file(QStringLiteral("victim")));
}

void tst_UnInstallScript::scriptThatCannotBeWrittenIsReported() {
    TestHome home;
    // The executable lies in the install folder, so any removal that did start would take it with
    // the folder.
    const QString exe = InstallFolderPath() + QStringLiteral("/vyrn.exe");
    writeFile(exe);
    // A file where the temporary folder should be.
    writeFile(home.file(QStringLiteral("notafolder")));
    const QStringList before = fileTree(home.path());

    // A file where the folder should be and a missing folder must both be reported as
    // ScriptNotWritten.
    QCOMPARE(DeleteSelfByBatch(exe, InstallFolderPath(), home.file(QStringLiteral("notafolder"))),
             TSelfRemoval::ScriptNotWritten);
    QCOMPARE(DeleteSelfByBatch(exe, InstallFolderPath(), home.file(QStringLiteral("missing"))),
             TSelfRemoval::ScriptNotWritten);
    // What the system reports when the temporary folder's variable names a missing folder.
    const QString previous = QDir::currentPath();
    // The working folder becomes the test home, so anything written relative to it would show in
    // the final tree comparison.
    QVERIFY(QDir::setCurrent(home.path()));
    QCOMPARE(DeleteSelfByBatch(exe, InstallFolderPath(), QString()),
             TSelfRemoval::ScriptNotWritten);
    // Restores the working folder so later tests do not run inside the test home.
    QDir::setCurrent(previous);

    // A removal started after them: once it has run, a script the calls above had started
    // would have had its turn as well.
    const QString later = home.file(QStringLiteral("later.exe"));
    writeFile(later);
    // later.exe lies outside the install folder, so only it and its script go. The tree returning
    // to the snapshot taken before the failed calls shows that they removed nothing and left no
    // script behind.
    QCOMPARE(DeleteSelfByBatch(later, InstallFolderPath(), home.temp()), TSelfRemoval::Started);
    QTRY_COMPARE_WITH_TIMEOUT(fileTree(home.path()), before, 20000);
}

QTEST_GUILESS_MAIN(tst_UnInstallScript)
#include "tst_UnInstallScript.moc"
