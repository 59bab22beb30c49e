#include "common/uPublicUnit.h"
#include "launcher/uFormLogin.h"
#include "platform/Shell.h"
#include "platform/linux/DesktopEntry.h"
#include "uninstall/uUnInstall.h"

#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

#include <memory>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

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
    void shortcutTargetReadsBack_data();
    void shortcutTargetReadsBack();

private:
    QString installed() const { return m_home->data() + QStringLiteral("/Quell/vyrn/vyrn.exe"); }
    QString shortcut() const {
        return m_home->desktop() + QStringLiteral("/QuellArdenfall.desktop");
    }

    std::unique_ptr<TestHome> m_home;
    QString m_program;
};

void tst_Install::init() {
    m_home = std::make_unique<TestHome>();
    m_program = m_home->file(QStringLiteral("downloads/my launcher/vyrn.exe"));
    QVERIFY(writeAll(m_program, QByteArray(300 * 1024, 'p') + "end"));
    QVERIFY(
        QFile::setPermissions(m_program, QFile::permissions(m_program) | QFileDevice::ExeOwner));
}

void tst_Install::cleanup() {
    m_home.reset();
}

void tst_Install::firstStartInstallsCopyAndShortcut() {
    QCOMPARE(InstallFolderPath(), m_home->data() + QStringLiteral("/Quell/vyrn"));
    QCOMPARE(InstallCopy(m_program), installed());
    QCOMPARE(readAll(installed()), readAll(m_program));
    QVERIFY(isExecutable(installed()));

    CreateDesktopShortCut(installed());
    const QString entry = QString::fromUtf8(readAll(shortcut()));
    QVERIFY(isExecutable(shortcut()));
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

void tst_Install::startFromInstalledCopyLeavesItAlone() {
    InstallCopy(m_program);
    const QString neighbour = InstallFolderPath() + QStringLiteral("/notes.txt");
    QVERIFY(writeAll(neighbour, "mine"));
    const ino_t inode = inodeOf(installed());
    const QByteArray bytes = readAll(installed());

    QCOMPARE(InstallCopy(installed()), installed());
    QCOMPARE(inodeOf(installed()), inode);
    QCOMPARE(readAll(installed()), bytes);
    QCOMPARE(readAll(neighbour), QByteArray("mine"));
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
    QCOMPARE(QFileInfo(installed()).permissions(), QFileInfo(m_program).permissions());
}

void tst_Install::otherCopyReplacesInstalledOne() {
    QVERIFY(writeAll(installed(), "an older launcher"));
    const ino_t inode = inodeOf(installed());
    InstallCopy(m_program);
    QCOMPARE(readAll(installed()), readAll(m_program));
    // Replaced by rename, not rewritten in place: a process running the old file keeps it.
    QVERIFY(inodeOf(installed()) != inode);
    QCOMPARE(QDir(InstallFolderPath()).entryList(QDir::Files | QDir::Hidden),
             QStringList(QStringLiteral("vyrn.exe")));
}

void tst_Install::failedCopyKeepsInstalledOne_data() {
    QTest::addColumn<bool>("sourceMissing");
    QTest::newRow("running file unreadable") << true;
    QTest::newRow("install folder blocked by a file") << false;
}

void tst_Install::failedCopyKeepsInstalledOne() {
    QFETCH(bool, sourceMissing);
    if (sourceMissing) {
        QVERIFY(writeAll(installed(), "installed"));
        QVERIFY(QFile::remove(m_program));
    } else {
        QVERIFY(writeAll(m_home->data() + QStringLiteral("/Quell"), "a file, not a folder"));
    }
    QCOMPARE(InstallCopy(m_program), installed());
    if (sourceMissing) {
        QCOMPARE(readAll(installed()), QByteArray("installed"));
        QCOMPARE(QDir(InstallFolderPath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("vyrn.exe")));
    } else {
        QCOMPARE(readAll(m_home->data() + QStringLiteral("/Quell")),
                 QByteArray("a file, not a folder"));
    }
}

void tst_Install::shortcutReplacesOldAndFormerName() {
    const QString former = m_home->desktop() + QStringLiteral("/ZorbelArdenfall.desktop");
    const QString unrelated = m_home->desktop() + QStringLiteral("/Other.desktop");
    QVERIFY(writeAll(former, "[Desktop Entry]\nExec=/old/vyrn.exe\n"));
    QVERIFY(writeAll(unrelated, "[Desktop Entry]\nExec=/usr/bin/other\n"));
    QVERIFY(writeAll(shortcut(), "[Desktop Entry]\nExec=/somewhere/else.exe\nIcon=x\n"));

    CreateDesktopShortCut(installed());
    QVERIFY(!QFile::exists(former));
    QCOMPARE(readAll(unrelated), QByteArray("[Desktop Entry]\nExec=/usr/bin/other\n"));
    QCOMPARE(platform::desktopEntryProgram(readAll(shortcut())), installed());
    const QByteArray first = readAll(shortcut());
    CreateDesktopShortCut(installed());
    QCOMPARE(readAll(shortcut()), first);
}

void tst_Install::unwritableShortcutIsLoggedNotRaised() {
    QVERIFY(QDir().mkpath(shortcut()));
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
    const QByteArray menu = readAll(menuEntry);
    QCOMPARE(platform::desktopEntryProgram(menu), installed());
    const QString uninstall = QStringLiteral("\n[Desktop Action uninstall]\n"
                                             "Name=Uninstall\n"
                                             "Name[zh]=卸载\n"
                                             "Exec=\"%1\" \"/uninst\"\n")
                                  .arg(installed());
    for (const QString& entry : {shortcut(), menuEntry}) {
        const QString text = QString::fromUtf8(readAll(entry));
        QVERIFY2(text.contains(QStringLiteral("\nActions=uninstall;\n")), qPrintable(text));
        QVERIFY2(text.contains(uninstall), qPrintable(text));
    }
    QVERIFY(menu.contains("\nCategories=Game;\n"));
    QVERIFY(!readAll(shortcut()).contains("Categories="));
}

void tst_Install::shortcutTargetReadsBack_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("plain") << QStringLiteral("/opt/q/vyrn.exe");
    QTest::newRow("blanks") << QStringLiteral("/home/a b/ c /vyrn.exe");
    QTest::newRow("shell characters") << QStringLiteral("/x/$HOME/`id`/\"q\"/'s';&|*/vyrn.exe");
    QTest::newRow("field code") << QStringLiteral("/x/100%/%f %u/vyrn.exe");
    QTest::newRow("backslashes") << QStringLiteral("/x/a\\b\\\\c\\/vyrn.exe");
    QTest::newRow("line breaks") << QStringLiteral("/x/a\nExec=/bin/evil\r\t/vyrn.exe");
    QTest::newRow("non-ASCII") << QStringLiteral("/x/快速登陆器/vyrn.exe");
}

void tst_Install::shortcutTargetReadsBack() {
    QFETCH(QString, target);
    platform::ShellLink link{
        target, QStringLiteral("/x/a\nIcon=evil/"), QStringLiteral("T"), {}, {}, {}};
    link.actions = {{QStringLiteral("remove"),
                     QStringLiteral("R\n[Desktop Entry]\nExec=/bin/evil"),
                     {{QStringLiteral("zh"), QStringLiteral("\nIcon=evil")}},
                     {target}}};
    const QByteArray text = platform::shortcutText(link);
    QCOMPARE(platform::desktopEntryProgram(text), target);
    QCOMPARE(text.count("\nExec="), 2);
    QCOMPARE(text.count("\n["), 1);
    QVERIFY(!text.contains("\nIcon="));
}

QTEST_GUILESS_MAIN(tst_Install)
#include "tst_Install.moc"
