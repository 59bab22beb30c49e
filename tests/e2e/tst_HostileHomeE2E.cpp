/*
 * Runs the launcher end to end against a Simulator in homes that are hard to use: a small disk
 * mounted over the home and filled, a non-ASCII home under the C locale, a damaged cookie
 * database, and a home mounted read-only. Each test builds a TestHome and points the simulated
 * hosts at the local simulator. It then starts a LauncherProcess, waits on the simulator's request
 * log or the launcher's windows, and finally inspects the files left in the home. The mount-based
 * tests skip with TestMount's reason when the mount cannot be made.
 */
#include "tests/support/LauncherLayout.h"
#include "tests/support/LauncherProcess.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestMount.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A prefilled history. The full-home test tells that a new announcement was recorded by the ini no
// longer matching this exact text.
const QByteArray History = "[History]\nPopupList=100001,100002,100003,100004,100005,100006,"
                           "100007,100008,100009,\n";

// Its update check follows the login page's answer, whose cookie it has stored by then.
bool checkedForUpdate(const LauncherProcess& launcher, const Simulator& sim, int starts) {
    // Comparing for equality with `starts`, the number of starts so far, ties the wait to the
    // current start's check.
    return sim.requests(QStringLiteral("/Quell/vyrn/app.ini")).size() == starts &&
           launcher.showsLoginWindow(sim);
}

// Files the launcher writes whole: each one absent or with content.
QStringList emptyOwnFiles(const TestHome& home) {
    QStringList empty;
    // Hidden includes dot-named files as well.
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        // A file counts as the launcher's own only by name: the ini, ~vyrn.png, any .desktop
        // entry, or anything in an icons folder. Other files are not checked.
        const bool own = file.fileName() == QLatin1String("vyrn.ini") ||
                         file.fileName() == QLatin1String("~vyrn.png") ||
                         file.suffix() == QLatin1String("desktop") ||
                         file.filePath().contains(QLatin1String("/icons/"));
        // An empty own file is listed; an absent one is not.
        if (own && file.size() == 0)
            empty << file.filePath();
    }
    return empty;
}

QString profileFolder(const TestHome& home) {
    // The web engine profile folder. The cookie test damages its Cookies file and expects a
    // set-aside copy beside this folder.
    return home.data() + QStringLiteral("/QuellArdenfall/QtWebEngine/quell");
}

} // namespace

class tst_HostileHomeE2E : public QObject {
    Q_OBJECT
private slots:
    void fullHomeStartsAndLosesNothing_data();
    void fullHomeStartsAndLosesNothing();
    void nonAsciiHomeWithCLocaleKeepsStorageAtHome();
    void damagedCookiesAreSetAsideAndTheNextLoginKept_data();
    void damagedCookiesAreSetAsideAndTheNextLoginKept();
    void readOnlyHomeRunsAsTheFirstInstance();
};

void tst_HostileHomeE2E::fullHomeStartsAndLosesNothing_data() {
    // The free space left on the disk once it is filled. -1 leaves it unfilled.
    QTest::addColumn<qint64>("leaveBytes");
    QTest::newRow("no room") << qint64(0);
    QTest::newRow("one page left") << qint64(4096);
    // The control: with room, the same wait sees the announcement recorded.
    QTest::newRow("room") << qint64(-1);
}

void tst_HostileHomeE2E::fullHomeStartsAndLosesNothing() {
    QFETCH(qint64, leaveBytes);
    // The simulator's request log stays off the small disk.
    Simulator sim;
    TestHome home;
    QString why;
    // A 64 MiB disk mounted over the home. The ini and the shortcut below are written before it is
    // filled, so they start out with content.
    const auto disk = TestMount::smallDisk(home.path(), 64 * 1024 * 1024, &why);
    if (!disk)
        QSKIP(qPrintable(why));
    QDir().mkpath(home.temp());
    const QString ini = home.config() + QStringLiteral("/Quell/VYRN/vyrn.ini");
    const QString shortcut = home.desktop() + QStringLiteral("/QuellArdenfall.desktop");
    writeFile(ini, History);
    writeFile(shortcut, "[Desktop Entry]\nType=Application\nName=QuellArdenfall\n");
    // Kept so the test can show the shortcut was not rewritten while the disk was full.
    const QByteArray oldShortcut = readFile(shortcut);
    if (leaveBytes >= 0)
        QVERIFY(disk->fill(leaveBytes));

    QVERIFY2(sim.start({QStringLiteral("--auto-enter-ms"), QStringLiteral("300")}),
             qPrintable(sim.errorString()));
    sim.pointHostsHere();
    LauncherProcess launcher;
    launcher.process().setProcessChannelMode(QProcess::ForwardedChannels);
    QVERIFY(launcher.start());
    // Either condition ends the wait, so a launcher that exits early fails at the next check
    // instead of after 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(launcher.showsLoginWindow(sim) || !launcher.running(), 60000);
    QVERIFY2(launcher.running(), "the launcher ended before its window showed");

    // In the game an announcement shows and is recorded.
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/notice/")).isEmpty(), 60000);
    // This stays false when the ini still equals History after 15 s. Only the "room" row may see
    // it change.
    const bool recorded = QTest::qWaitFor([&] { return readFile(ini) != History; }, 15000);
    QVERIFY2(launcher.running(), "the launcher ended in the game");
    QCOMPARE(recorded, leaveBytes < 0);
    // With the disk full, the ini and the shortcut must be byte for byte as before.
    if (leaveBytes >= 0) {
        QCOMPARE(readFile(ini), History);
        QCOMPARE(readFile(shortcut), oldShortcut);
    }
    // In every row, no own file may be left empty.
    QCOMPARE(emptyOwnFiles(home), QStringList());
}

void tst_HostileHomeE2E::nonAsciiHomeWithCLocaleKeepsStorageAtHome() {
    TestHome home;
    const QString playerHome = home.file(QStringLiteral("玩家"));
    QDir().mkpath(playerHome);
    // Without the XDG variables every folder comes from HOME, and without LC_ALL and LC_CTYPE,
    // LANG=C decides the locale.
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "LC_ALL", "LC_CTYPE"})
        qunsetenv(name);
    qputenv("HOME", playerHome.toUtf8());
    qputenv("LANG", "C");
    // The web engine's storage, lost, lands in the root folder.
    const auto rootStorage = [] {
        QStringList found;
        for (const QString& name : {QStringLiteral("/CURRENT"), QStringLiteral("/LOG")}) {
            const QFileInfo file(name);
            if (file.exists())
                found << name + QLatin1Char(' ') + file.lastModified().toString(Qt::ISODateWithMs);
        }
        return found;
    };
    const QStringList before = rootStorage();

    Simulator sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    sim.pointHostsHere();
    LauncherProcess launcher;
    launcher.process().setProcessChannelMode(QProcess::ForwardedChannels);
    launcher.process().setWorkingDirectory(home.path());
    QVERIFY(launcher.start());
    QTRY_VERIFY_WITH_TIMEOUT(launcher.showsLoginWindow(sim) || !launcher.running(), 60000);
    QVERIFY(launcher.close());

    // The storage must turn up somewhere under the player's home. On failure the whole tree is
    // printed.
    const QStringList stored = fileTree(playerHome).filter(QStringLiteral("/CURRENT"));
    QVERIFY2(!stored.isEmpty(), qPrintable(fileTree(playerHome).join(u' ')));
    QCOMPARE(rootStorage(), before);
}

void tst_HostileHomeE2E::damagedCookiesAreSetAsideAndTheNextLoginKept_data() {
    QTest::addColumn<QString>("damage");
    // The control: an intact database keeps the login as it is.
    QTest::newRow("intact") << QStringLiteral("none");
    QTest::newRow("cut in half") << QStringLiteral("cut");
    QTest::newRow("overwritten") << QStringLiteral("overwrite");
}

void tst_HostileHomeE2E::damagedCookiesAreSetAsideAndTheNextLoginKept() {
    QFETCH(QString, damage);
    TestHome home;
    Simulator sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    sim.pointHostsHere();
    const QString cookies = profileFolder(home) + QStringLiteral("/Cookies");

    // A first start leaves a real cookie database, which is then damaged.
    {
        LauncherProcess first;
        QVERIFY(first.start());
        // Waiting for the first update check means the cookie is already stored when this start
        // closes.
        QTRY_VERIFY_WITH_TIMEOUT(checkedForUpdate(first, sim, 1), 60000);
        QVERIFY(first.close());
    }
    QByteArray damaged = readFile(cookies);
    // This guards against a stub file, so the damaged rows alter a real database.
    QVERIFY(damaged.size() > 4096);
    if (damage == QLatin1String("cut"))
        damaged = damaged.left(damaged.size() / 2);
    else if (damage == QLatin1String("overwrite"))
        damaged.fill('\x5a');
    writeFile(cookies, damaged);
    // The file is resized to the damaged length, so it ends exactly where the damaged bytes end,
    // whatever writeFile left beyond them.
    QVERIFY(QFile::resize(cookies, damaged.size()));

    // The next start logs in afresh; the one after it comes with that login.
    for (int start = 0; start < 2; ++start) {
        LauncherProcess launcher;
        QVERIFY(launcher.start());
        QTRY_VERIFY_WITH_TIMEOUT(sim.requests(QStringLiteral("/gameQuell/")).size() == start + 2 &&
                                     launcher.showsLoginWindow(sim),
                                 60000);
        QVERIFY(launcher.close());
    }
    const QByteArray cookie = sim.requests(QStringLiteral("/gameQuell/")).last().header("Cookie");
    QVERIFY2(cookie.contains("quell_sid="), cookie.constData());

    // The set-aside copy is expected in a folder named after the profile folder plus ".damaged-"
    // and today's date in ISO form.
    const QString kept = profileFolder(home) + QStringLiteral(".damaged-") +
                         QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("/Cookies");
    // The intact row leaves no copy. The damaged rows must keep exactly the bytes written above.
    if (damage == QLatin1String("none"))
        QVERIFY(!QFileInfo::exists(kept));
    else
        QCOMPARE(readFile(kept), damaged);
}

void tst_HostileHomeE2E::readOnlyHomeRunsAsTheFirstInstance() {
    Simulator sim;
    TestHome home;
    QVERIFY2(sim.start(NoUpdate), qPrintable(sim.errorString()));
    sim.pointHostsHere();
    // A first start with the home writable leaves a login and the first instance's place.
    QRect firstPlace;
    {
        LauncherProcess first;
        QVERIFY(first.start());
        QTRY_VERIFY_WITH_TIMEOUT(checkedForUpdate(first, sim, 1), 60000);
        // The first instance's window rectangle is recorded while the home is still writable. The
        // read-only start is compared against it.
        firstPlace = MainWindowOf(first.pid());
        QVERIFY(first.close());
    }
    QVERIFY(!firstPlace.isEmpty());

    QString why;
    // The home is mounted read-only only after the first start, so the profile, the login and the
    // window place are already on disk.
    const auto mount = TestMount::readOnly(home.path(), &why);
    if (!mount)
        QSKIP(qPrintable(why));
    // The system's temporary folder stays writable, as on a player's machine.
    QTemporaryDir temp(QStringLiteral("/tmp/quell-read-only-home-XXXXXX"));
    QVERIFY(temp.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR points the launcher's temporary files at a writable folder outside the home.
    environment.insert(QStringLiteral("TMPDIR"), temp.path());
    LauncherProcess launcher;
    launcher.process().setProcessEnvironment(environment);
    launcher.process().setProcessChannelMode(QProcess::ForwardedChannels);
    QVERIFY(launcher.start());
    // A second /gameQuell/ request means the read-only start has asked for the login page. The
    // wait also ends if the launcher exits.
    QTRY_VERIFY_WITH_TIMEOUT(
        sim.requests(QStringLiteral("/gameQuell/")).size() == 2 || !launcher.running(), 60000);
    QVERIFY2(launcher.running(), "the launcher ended on a read-only home");
    QTRY_VERIFY_WITH_TIMEOUT(!MainWindowOf(launcher.pid()).isEmpty(), 30000);
    // The same place as the first instance shows that it was read back from the read-only home.
    QCOMPARE(MainWindowOf(launcher.pid()), firstPlace);
    // The first profile's login came along.
    const QByteArray cookie = sim.requests(QStringLiteral("/gameQuell/")).last().header("Cookie");
    QVERIFY2(cookie.contains("quell_sid="), cookie.constData());
    QVERIFY(launcher.close());
}

QTEST_GUILESS_MAIN(tst_HostileHomeE2E)
#include "tst_HostileHomeE2E.moc"
