/*
 * Tests path helpers from uPublicUnit inside a throwaway TestHome. The desktop, common app-data
 * and start-menu folders are worked out from XDG variables and a user-dirs.dirs file.
 * GetIniFileName yields the ini path under the config folder and prepares its folders. Each test
 * writes its files and sets its variables before calling a helper, so the checks rely on the
 * helpers reading that state at the time of the call.
 */
#include "common/uPublicUnit.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class tst_Paths : public QObject {
    Q_OBJECT
private slots:
    void foldersEndWithOneDelimiter_data();
    void foldersEndWithOneDelimiter();
    void iniFileCreatesItsFolders();
    void iniFileFolderThatCannotBeCreated();
};

// Each row adds nothing, one or two delimiters to both the user-dirs entry and the XDG variables,
// and every row still expects exactly one trailing '/'. For example, "Desk top" with "//" is
// written as "$HOME/Desk top//" and must come back as home's "Desk top/".
void tst_Paths::foldersEndWithOneDelimiter_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("plain") << QStringLiteral("Desktop") << QString();
    QTest::newRow("system answer ends with a delimiter")
        << QStringLiteral("Desktop") << QStringLiteral("/");
    QTest::newRow("several delimiters") << QStringLiteral("Desk top") << QStringLiteral("//");
}

void tst_Paths::foldersEndWithOneDelimiter() {
    QFETCH(QString, relative);
    QFETCH(QString, suffix);
    TestHome home;
    const QString desktop = home.file(relative);
    QVERIFY(QDir().mkpath(home.config()));
    QFile userDirs(home.config() + QStringLiteral("/user-dirs.dirs"));
    QVERIFY(userDirs.open(QIODevice::WriteOnly));
    // The value is quoted, so the third row's name with a space stays one value.
    userDirs.write("XDG_DESKTOP_DIR=\"$HOME/" + (relative + suffix).toUtf8() + "\"\n");
    userDirs.close();
    // XDG_CONFIG_HOME carries the suffix too, and user-dirs.dirs must still be found under it.
    qputenv("XDG_CONFIG_HOME", (home.config() + suffix).toUtf8());
    qputenv("XDG_DATA_HOME", (home.data() + suffix).toUtf8());

    QCOMPARE(GetDesktopPath(), desktop + QLatin1Char('/'));
    QCOMPARE(GetCommonAppDataPath(), home.config() + QLatin1Char('/'));
    QCOMPARE(GetStartMenuPath(), home.data() + QStringLiteral("/applications/"));
}

// The folders are checked on every call: one deleted meanwhile comes back with the next call.
void tst_Paths::iniFileCreatesItsFolders() {
    TestHome home;
    const QString quell = home.config() + QStringLiteral("/Quell");
    const QString vyrn = quell + QStringLiteral("/VYRN");
    const QString expected = vyrn + QStringLiteral("/vyrn.ini");
    // The config folder must not exist yet, so the first call has to create the whole chain
    // config/Quell/VYRN.
    QVERIFY(!QFileInfo::exists(home.config()));

    QCOMPARE(GetIniFileName(), expected);
    QVERIFY(QFileInfo(vyrn).isDir());
    QVERIFY2(!QFileInfo::exists(expected), "the file itself is never created");

    // The file placed in VYRN shows that a second call leaves existing content alone.
    QFile other(vyrn + QStringLiteral("/keep.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    QCOMPARE(GetIniFileName(), expected);
    QVERIFY(other.exists());

    QVERIFY(QDir(quell).removeRecursively());
    QCOMPARE(GetIniFileName(), expected);
    QVERIFY(QFileInfo(vyrn).isDir());
}

void tst_Paths::iniFileFolderThatCannotBeCreated() {
    TestHome home;
    // A file where the folder "Quell" should be: nothing can be created, the path comes back.
    QVERIFY(QDir().mkpath(home.config()));
    QFile blocker(home.config() + QStringLiteral("/Quell"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();

    // The folders cannot be made, yet the ini path comes back unchanged.
    QCOMPARE(GetIniFileName(), home.config() + QStringLiteral("/Quell/VYRN/vyrn.ini"));
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
    // "not a folder" is 12 bytes, so an unchanged size shows the blocking file was neither
    // truncated nor replaced.
    QCOMPARE(blocker.size(), qint64(12));
}

QTEST_GUILESS_MAIN(tst_Paths)
#include "tst_Paths.moc"
