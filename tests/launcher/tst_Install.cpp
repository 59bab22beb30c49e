/*
 * Tests the launcher's self-install on Linux against a throwaway home made fresh for each test:
 * copying the running program into the install folder, the desktop shortcut, and the menu entry.
 * Each test builds its files under that home, calls InstallCopy, CreateDesktopShortCut or
 * CreateMenuEntry, then reads the files back. Inode numbers tell a file replaced by rename from
 * one left alone or rewritten in place. Folder listings show that no temporary file is left
 * behind.
 */
#include "common/uPublicUnit.h"
#include "launcher/Installation.h"
#include "platform/linux/DesktopEntry.h"
#include "uninstall/uUnInstall.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

#include <memory>

namespace {

// Returns 0 when stat fails, so a missing file never matches a real inode taken earlier.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

bool isExecutable(const QString& path) {
    return QFileInfo(path).permission(QFileDevice::ExeOwner);
}

} // namespace

class tst_Install : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartInstallsCopyAndShortcut();
    void startFromInstalledCopyLeavesItAlone();
    void identicalCopyIsNotWrittenAgain();
    void otherCopyReplacesInstalledOne();
    void failedCopyKeepsInstalledOne_data();
    void failedCopyKeepsInstalledOne();
    void shortcutReplacesOldAndFormerName();
    void unwritableShortcutIsLoggedNotRaised();
    void menuEntryAndShortcutOfferTheUninstall();

private:
    // The path InstallCopy is expected to return, inside InstallFolderPath() under the test home.
    QString installed() const { return m_home->data() + QStringLiteral("/Quell/vyrn/vyrn.exe"); }
    QString shortcut() const {
        return m_home->desktop() + QStringLiteral("/QuellArdenfall.desktop");
    }

    std::unique_ptr<TestHome> m_home;
    QString m_program;
};

// The source sits in a folder whose name has a space, so the shortcut's quoting is exercised. Its
// 300 KiB of 'p' plus "end" is large enough that a copy is not trivial.
void tst_Install::init() {
    m_home = std::make_unique<TestHome>();
    m_program = m_home->file(QStringLiteral("downloads/my launcher/vyrn.exe"));
    QVERIFY(writeFile(m_program, QByteArray(300 * 1024, 'p') + "end"));
    QVERIFY(
        QFile::setPermissions(m_program, QFile::permissions(m_program) | QFileDevice::ExeOwner));
}

// Dropping the home before the next init gives every test an empty one.
void tst_Install::cleanup() {
    m_home.reset();
}

void tst_Install::firstStartInstallsCopyAndShortcut() {
    QCOMPARE(InstallFolderPath(), m_home->data() + QStringLiteral("/Quell/vyrn"));
    QCOMPARE(InstallCopy(m_program), installed());
    QCOMPARE(readFile(installed()), readFile(m_program));
    QVERIFY(isExecutable(installed()));

    CreateDesktopShortCut(installed());
    const QString entry = QString::fromUtf8(readFile(shortcut()));
    QVERIFY(isExecutable(shortcut()));
    // Exec quotes the installed path, and Path ends with a slash; each expected line must appear
    // whole among the entry's lines.
    for (const QString& line : QStringList{
             QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
             QStringLiteral("Name=QuellArdenfall"), QStringLiteral("Comment=QuellArdenfall"),
             QStringLiteral("Exec=\"") + installed() + QLatin1Char('"'),
             QStringLiteral("Path=") + InstallFolderPath() + QLatin1Char('/'),
             QStringLiteral("Icon=QuellArdenfall")})
        QVERIFY2(entry.split(QLatin1Char('\n')).contains(line),
                 qPrintable(QString(line + QLatin1Char('\n') + entry)));
    QVERIFY(QFile::exists(m_home->data() +
                          QStringLiteral("/icons/hicolor/64x64/apps/QuellArdenfall.png")));
}

// Started from the installed copy itself: same inode and bytes, and the folder's other files are
// untouched.
void tst_Install::startFromInstalledCopyLeavesItAlone() {
    InstallCopy(m_program);
    const QString neighbour = InstallFolderPath() + QStringLiteral("/notes.txt");
    QVERIFY(writeFile(neighbour, "mine"));
    const ino_t inode = inodeOf(installed());
    const QByteArray bytes = readFile(installed());

    QCOMPARE(InstallCopy(installed()), installed());
    QCOMPARE(inodeOf(installed()), inode);
    QCOMPARE(readFile(installed()), bytes);
    QCOMPARE(readFile(neighbour), QByteArray("mine"));
    // Exactly these two names: no temporary or backup file is left in the folder.
    QCOMPARE(QDir(InstallFolderPath()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("notes.txt"), QStringLiteral("vyrn.exe")}));
}

void tst_Install::identicalCopyIsNotWrittenAgain() {
    InstallCopy(m_program);
    const ino_t inode = inodeOf(installed());
    QCOMPARE(InstallCopy(m_program), installed());
    QCOMPARE(inodeOf(installed()), inode);
    // Same bytes but not executable: replaced.
    QVERIFY(QFile::setPermissions(installed(), QFile::ReadOwner | QFile::WriteOwner));
    InstallCopy(m_program);
    QVERIFY(inodeOf(installed()) != inode);
    // The new copy carries the source's permissions, including the execute bit.
    QCOMPARE(QFileInfo(installed()).permissions(), QFileInfo(m_program).permissions());
}

void tst_Install::otherCopyReplacesInstalledOne() {
    QVERIFY(writeFile(installed(), "an older launcher"));
    const ino_t inode = inodeOf(installed());
    InstallCopy(m_program);
    QCOMPARE(readFile(installed()), readFile(m_program));
    // Replaced by rename, not rewritten in place: a process running the old file keeps it.
    QVERIFY(inodeOf(installed()) != inode);
    // Only vyrn.exe remains, so the temporary file used for the rename is gone.
    QCOMPARE(QDir(InstallFolderPath()).entryList(QDir::Files | QDir::Hidden),
             QStringList(QStringLiteral("vyrn.exe")));
}

// Two failures: the source is gone while an older copy exists, or a plain file stands where the
// Quell folder must be created.
void tst_Install::failedCopyKeepsInstalledOne_data() {
    QTest::addColumn<bool>("sourceMissing");
    QTest::newRow("running file unreadable") << true;
    QTest::newRow("install folder blocked by a file") << false;
}

void tst_Install::failedCopyKeepsInstalledOne() {
    QFETCH(bool, sourceMissing);
    if (sourceMissing) {
        QVERIFY(writeFile(installed(), "installed"));
        QVERIFY(QFile::remove(m_program));
    } else {
        QVERIFY(writeFile(m_home->data() + QStringLiteral("/Quell"), "a file, not a folder"));
    }
    // Even on failure InstallCopy returns the installed path rather than an error. In the second
    // row that file does not exist.
    QCOMPARE(InstallCopy(m_program), installed());
    if (sourceMissing) {
        QCOMPARE(readFile(installed()), QByteArray("installed"));
        QCOMPARE(QDir(InstallFolderPath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("vyrn.exe")));
    } else {
        // The file blocking the folder is neither removed nor overwritten.
        QCOMPARE(readFile(m_home->data() + QStringLiteral("/Quell")),
                 QByteArray("a file, not a folder"));
    }
}

// A desktop entry under the former name is removed, an unrelated one is kept, and a stale
// QuellArdenfall entry is rewritten to run the installed copy.
void tst_Install::shortcutReplacesOldAndFormerName() {
    const QString former = m_home->desktop() + QStringLiteral("/ZorbelArdenfall.desktop");
    const QString unrelated = m_home->desktop() + QStringLiteral("/Other.desktop");
    QVERIFY(writeFile(former, "[Desktop Entry]\nExec=/old/vyrn.exe\n"));
    QVERIFY(writeFile(unrelated, "[Desktop Entry]\nExec=/usr/bin/other\n"));
    QVERIFY(writeFile(shortcut(), "[Desktop Entry]\nExec=/somewhere/else.exe\nIcon=x\n"));

    CreateDesktopShortCut(installed());
    QVERIFY(!QFile::exists(former));
    QCOMPARE(readFile(unrelated), QByteArray("[Desktop Entry]\nExec=/usr/bin/other\n"));
    QCOMPARE(platform::desktopEntryProgram(readFile(shortcut())), installed());
    const QByteArray first = readFile(shortcut());
    // A second call writes byte-for-byte the same entry, so the output has no varying parts.
    CreateDesktopShortCut(installed());
    QCOMPARE(readFile(shortcut()), first);
}

void tst_Install::unwritableShortcutIsLoggedNotRaised() {
    // A directory at the shortcut's path makes writing the entry fail.
    QVERIFY(QDir().mkpath(shortcut()));
    // The failure must be reported as a warning naming the path; ignoreMessage also fails the test
    // if that warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(shortcut())));
    QVERIFY(!CreateDesktopShortCut(installed()));
    QVERIFY(QFileInfo(shortcut()).isDir());
    // The menu entry does not depend on the desktop.
    QVERIFY(CreateMenuEntry(installed()));
}

void tst_Install::menuEntryAndShortcutOfferTheUninstall() {
    QVERIFY(CreateDesktopShortCut(installed()));
    QVERIFY(CreateMenuEntry(installed()));
    const QString menuEntry =
        m_home->data() + QStringLiteral("/applications/QuellArdenfall.desktop");
    const QByteArray menu = readFile(menuEntry);
    QCOMPARE(platform::desktopEntryProgram(menu), installed());
    const QString uninstall = QStringLiteral("\n[Desktop Action uninstall]\n"
                                             "Name=Uninstall\n"
                                             "Name[zh]=卸载\n"
                                             "Exec=\"%1\" \"/uninst\"\n")
                                  .arg(installed());
    // Both entries offer an uninstall action that runs the installed copy with "/uninst".
    for (const QString& entry : {shortcut(), menuEntry}) {
        const QString text = QString::fromUtf8(readFile(entry));
        QVERIFY2(text.contains(QStringLiteral("\nActions=uninstall;\n")), qPrintable(text));
        QVERIFY2(text.contains(uninstall), qPrintable(text));
    }
    // Only the menu entry is given a category; the desktop shortcut has none.
    QVERIFY(menu.contains("\nCategories=Game;\n"));
    QVERIFY(!readFile(shortcut()).contains("Categories="));
}

QTEST_GUILESS_MAIN(tst_Install)
#include "tst_Install.moc"
