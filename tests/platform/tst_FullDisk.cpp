/*
 * Checks that writes through the platform layer fail without harming what was already on disk when
 * the disk has no room or is read-only. Each data row picks a Disk kind, and mountDisk mounts a
 * small or read-only file system over a folder once the old files are in place. The test then
 * tries a write (a profile entry, a desktop shortcut, application icons or a whole file) and
 * compares the file and the folder listing with what they held before. A test that cannot mount is
 * skipped. The last two tests need no mount: they check that writeWholeFile replaces a symbolic
 * link rather than its target and keeps the mode, and that a WholeFile asking for owner-only
 * permissions never gives group or others access while it is written.
 */
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "platform/WholeFile.h"
#include "platform/linux/DesktopEntry.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestMount.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace platform;

namespace {

// NoRoom, OnePage and SomeRoom fill a small disk so that 0, 4096 or 16384 bytes stay free;
// ReadOnly mounts the folder read-only.
enum class Disk { NoRoom, OnePage, SomeRoom, ReadOnly };

// The small file system is 2 MiB; filling then uses up all of it but the room the row asks for.
constexpr qint64 DiskBytes = 2 * 1024 * 1024;

// Mounts the disk of the row over `folder` once `prepare` has put the old files there.
template <typename Prepare>
std::unique_ptr<TestMount> mountDisk(Disk disk, const QString& folder, Prepare prepare) {
    // Any text put in why makes the function return null, so the caller skips the test instead of
    // testing an unprepared disk.
    QString why;
    std::unique_ptr<TestMount> mount;
    // The folder must exist and hold the old files before the read-only mount, because nothing can
    // be written after it.
    if (disk == Disk::ReadOnly) {
        QDir().mkpath(folder);
        prepare();
        mount = TestMount::readOnly(folder, &why);
    } else {
        // The small disk is mounted first and prepare runs afterwards, so the old files land on
        // the small disk itself and count against its space.
        mount = TestMount::smallDisk(folder, DiskBytes, &why);
        if (mount) {
            prepare();
            // Filling comes after prepare; for example, OnePage leaves exactly 4096 bytes once the
            // old files are in place.
            const qint64 leave = disk == Disk::NoRoom ? 0 : disk == Disk::OnePage ? 4096 : 16384;
            if (!mount->fill(leave))
                why = QStringLiteral("cannot fill the small disk");
        }
    }
    if (!why.isEmpty())
        qWarning().noquote() << why;
    // A mount that succeeded but could not be filled is still dropped here, so a disk with more
    // room than the row asks for is never tested.
    return why.isEmpty() ? std::move(mount) : nullptr;
}

// A picture that does not compress: its PNG file is about as large as its pixels.
QByteArray noisePng(int size) {
    // Random 32-bit values go into every channel, alpha included, so PNG finds nothing to
    // compress: size 512 gives roughly 512*512*4 bytes, or 1 MiB.
    QImage image(size, size, QImage::Format_ARGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, random->generate());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

// These declarations let Disk and WriteFailure serve as QTest data columns and QFETCH types.
Q_DECLARE_METATYPE(Disk)
Q_DECLARE_METATYPE(platform::WriteFailure)

class tst_FullDisk : public QObject {
    Q_OBJECT
private slots:
    void profileKeepsTheOldFile_data();
    void profileKeepsTheOldFile();
    void shortcutKeepsTheOldFile_data();
    void shortcutKeepsTheOldFile();
    void iconsAreWholeOrAbsent_data();
    void iconsAreWholeOrAbsent();
    void writeNamesItsCause_data();
    void writeNamesItsCause();
    void writeReplacesTheNameNotWhatItLinksTo();
    void restrictedModeHoldsWhileWriting();
};

void tst_FullDisk::profileKeepsTheOldFile_data() {
    QTest::addColumn<Disk>("disk");
    QTest::addColumn<QByteArray>("old");
    const QByteArray history = "[History]\nPopupList=100001,100002,100003,100004,100005,100006,"
                               "100007,100008,100009,\n";
    // Other content larger than the room left, which a rewrite must carry along.
    const QByteArray large = history + "; " + QByteArray(64 * 1024, 'k') + "\n";
    QTest::newRow("no room") << Disk::NoRoom << history;
    QTest::newRow("one page left") << Disk::OnePage << history;
    // The 64 KiB comment is larger than the 16384 bytes SomeRoom leaves, so a rewrite that carries
    // the whole file along cannot fit even though the changed line alone would.
    QTest::newRow("some room, file larger") << Disk::SomeRoom << large;
    QTest::newRow("read-only") << Disk::ReadOnly << history;
}

// writeProfileString must report failure and leave both the file's bytes and the folder listing as
// they were, so no half-written or leftover temporary file is allowed.
void tst_FullDisk::profileKeepsTheOldFile() {
    QFETCH(Disk, disk);
    QFETCH(QByteArray, old);
    TestHome home;
    const QString folder = home.file(QStringLiteral("Quell/VYRN"));
    const QString ini = folder + QStringLiteral("/vyrn.ini");
    const auto mount = mountDisk(disk, folder, [&] { writeFile(ini, old); });
    if (!mount)
        QSKIP("this test needs to mount a small or read-only file system");
    // The listing is taken after mounting and filling, so the later comparison sees only what the
    // failed write adds.
    const QStringList before = fileTree(folder);

    QVERIFY(!writeProfileString(ini, QStringLiteral("History"), QStringLiteral("PopupList"),
                                QStringLiteral("100001,100002,100003,100004,100005,100006,100007,"
                                               "100008,100009,100010,")));
    QCOMPARE(readFile(ini), old);
    QCOMPARE(fileTree(folder), before);
}

void tst_FullDisk::shortcutKeepsTheOldFile_data() {
    QTest::addColumn<Disk>("disk");
    QTest::addColumn<bool>("existing");
    QTest::newRow("no room, replacing") << Disk::NoRoom << true;
    QTest::newRow("no room, new") << Disk::NoRoom << false;
    QTest::newRow("read-only, replacing") << Disk::ReadOnly << true;
}

void tst_FullDisk::shortcutKeepsTheOldFile() {
    QFETCH(Disk, disk);
    QFETCH(bool, existing);
    TestHome home;
    const QString entry = home.desktop() + QStringLiteral("/QuellArdenfall.desktop");
    ShellLink link;
    link.target = QStringLiteral("/opt/new/vyrn.exe");
    link.workingDirectory = QStringLiteral("/opt/new/");
    link.description = QStringLiteral("QuellArdenfall");
    // The old entry's text points at the old folder, so a partial overwrite with the new link
    // would show as changed bytes.
    const QByteArray old = shortcutText({QStringLiteral("/opt/old/vyrn.exe"),
                                         QStringLiteral("/opt/old/"),
                                         QStringLiteral("QuellArdenfall"),
                                         {},
                                         {},
                                         {}});
    // In the "no room, new" row, prepare writes nothing, so the entry must still be absent
    // afterwards.
    const auto mount = mountDisk(disk, home.desktop(), [&] {
        if (existing)
            writeFile(entry, old);
    });
    if (!mount)
        QSKIP("this test needs to mount a small or read-only file system");
    const QStringList before = fileTree(home.desktop());

    QString error;
    QVERIFY(!saveShortcut(entry, link, &error));
    // The error text must name the desktop folder the write failed in.
    QVERIFY2(error.contains(home.desktop()), qPrintable(error));
    QCOMPARE(fileTree(home.desktop()), before);
    if (existing)
        QCOMPARE(readFile(entry), old);
}

void tst_FullDisk::iconsAreWholeOrAbsent_data() {
    QTest::addColumn<Disk>("disk");
    QTest::newRow("no room") << Disk::NoRoom;
    QTest::newRow("room for the small ones") << Disk::SomeRoom;
    QTest::newRow("read-only") << Disk::ReadOnly;
}

void tst_FullDisk::iconsAreWholeOrAbsent() {
    QFETCH(Disk, disk);
    TestHome home;
    QStringList pictures;
    // Noise PNGs of 16, 32 and 512 pixels come to about 1 KiB, 4 KiB and 1 MiB. With SomeRoom's
    // 16384 bytes free, the small ones can fit but the large one cannot.
    for (int size : {16, 32, 512}) {
        pictures << home.file(QStringLiteral("pictures/icon-%1.png").arg(size));
        writeFile(pictures.last(), noisePng(size));
    }
    // Nothing is prepared, so the data folder starts out empty on the mounted disk.
    const auto mount = mountDisk(disk, home.data(), [] {});
    if (!mount)
        QSKIP("this test needs to mount a small or read-only file system");

    const QString name = installAppIcon(QStringLiteral("QuellArdenfall"), pictures);
    int installed = 0;
    for (const QString& picture : pictures) {
        // For example, baseName "icon-512" gives "512" after mid(5), which selects the
        // hicolor/512x512 folder.
        const QString size = QFileInfo(picture).baseName().mid(5);
        const QString icon =
            home.data() + QStringLiteral("/icons/hicolor/%1x%1/apps/QuellArdenfall.png").arg(size);
        // An icon may be missing, but any icon that is present must match its source byte for
        // byte.
        if (!QFile::exists(icon))
            continue;
        ++installed;
        QCOMPARE(readFile(icon), readFile(picture));
    }
    // installAppIcon must return an empty name exactly when no icon was installed.
    QCOMPARE(name.isEmpty(), installed == 0);
    // With some room, at least one icon and not all of them must be installed.
    if (disk == Disk::SomeRoom)
        QVERIFY(installed > 0 && installed < pictures.size());
}

void tst_FullDisk::writeNamesItsCause_data() {
    QTest::addColumn<Disk>("disk");
    QTest::addColumn<WriteFailure>("failure");
    QTest::newRow("no room") << Disk::NoRoom << WriteFailure::DiskFull;
    // A 256 KiB write onto a disk with 16384 bytes free must be reported as DiskFull, not as some
    // other failure.
    QTest::newRow("some room, file larger") << Disk::SomeRoom << WriteFailure::DiskFull;
    QTest::newRow("read-only") << Disk::ReadOnly << WriteFailure::ReadOnly;
}

void tst_FullDisk::writeNamesItsCause() {
    QFETCH(Disk, disk);
    QFETCH(WriteFailure, failure);
    TestHome home;
    const QString folder = home.file(QStringLiteral("disk"));
    const QString file = folder + QStringLiteral("/vyrn.exe");
    const auto mount = mountDisk(disk, folder, [&] { writeFile(file, "old program"); });
    if (!mount)
        QSKIP("this test needs to mount a small or read-only file system");

    const WholeFileResult result =
        writeWholeFile(file, QByteArray(256 * 1024, 'n'), ExecutablePermissions);
    QVERIFY(!result.ok);
    QCOMPARE(result.failure, failure);
    // The error text must name the file that could not be written.
    QVERIFY2(result.error.contains(file), qPrintable(result.error));
    QCOMPARE(readFile(file), QByteArray("old program"));
}

void tst_FullDisk::writeReplacesTheNameNotWhatItLinksTo() {
    TestHome home;
    const QString elsewhere = home.file(QStringLiteral("other-user/file"));
    const QString link = home.file(QStringLiteral("tmp/~vyrn.png"));
    writeFile(elsewhere, "not ours");
    // The name under tmp becomes a symbolic link to a file elsewhere that has owner-only
    // permissions.
    QVERIFY(QFile::link(elsewhere, link));
    QFile::setPermissions(elsewhere, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QVERIFY(writeWholeFile(link, "picture").ok);
    // The link's target keeps its bytes, and the link itself is replaced by a regular file that
    // holds the new bytes.
    QCOMPARE(readFile(elsewhere), QByteArray("not ours"));
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(readFile(link), QByteArray("picture"));

    // A replaced file keeps its mode unless another is asked for.
    const QString script = home.file(QStringLiteral("tmp/run.sh"));
    writeFile(script, "old");
    QFile::setPermissions(script, ExecutablePermissions);
    QVERIFY(writeWholeFile(script, "new").ok);
    QCOMPARE(QFileInfo(script).permissions() & ExecutablePermissions, ExecutablePermissions);
    // Only the two written names may remain in tmp, so no temporary file is left behind.
    QCOMPARE(fileTree(home.file(QStringLiteral("tmp"))),
             QStringList({QStringLiteral("run.sh"), QStringLiteral("~vyrn.png")}));
}

void tst_FullDisk::restrictedModeHoldsWhileWriting() {
    TestHome home;
    const QString key = home.file(QStringLiteral("keys/release.key"));
    QVERIFY(QDir().mkpath(QFileInfo(key).absolutePath()));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther;

    WholeFile file(key);
    // Permissions are set before open, so the file that receives the bytes before commit already
    // has them.
    file.setPermissions(ownerOnly);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("secret"), qint64(6));
    // The bytes on their way: only the new file beside the key's name holds them.
    const QFileInfoList written =
        QDir(QFileInfo(key).absolutePath()).entryInfoList(QDir::Files | QDir::Hidden);
    // Exactly one file exists before commit, so the key's own name does not yet exist.
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().permissions() & others, QFileDevice::Permissions());
    QVERIFY(file.commit());
    // After commit, the key has owner read and write and no group or other bits.
    QCOMPARE(QFileInfo(key).permissions() & (ownerOnly | others), ownerOnly);
    QCOMPARE(readFile(key), QByteArray("secret"));
}

// QTEST_GUILESS_MAIN runs every private slot under a QCoreApplication.
QTEST_GUILESS_MAIN(tst_FullDisk)
#include "tst_FullDisk.moc"
