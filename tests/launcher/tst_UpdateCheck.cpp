/*
 * Drives CheckForUpdate against a Simulator HTTP server. Each test starts the server with switches
 * that pick the version it reports, the file it serves and how chosen routes fail. initTestCase
 * builds ELF fixtures carrying a version note, signed with one key, another key or none, and init
 * puts a fresh copy of the signed 1.4 build at m_exe before each test. check() wires the callbacks
 * into an Effects record, so tests compare the outcome, the recorded effects, the simulator's
 * request log and the files beside the executable. main also serves as a child process that runs
 * one check and can be killed mid-download.
 */
#include "launcher/SelfUpdate.h"
#include "launcher/VersionCompare.h"
#include "platform/FileVersion.h"
#include "platform/Signature.h"

#include "tests/support/Simulator.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMount.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <elf.h>

#include <cstring>
#include <stdexcept>

namespace {

// Percent-encoded target expected for the download request; trustedUpdateIsStarted compares it
// case-insensitively.
const QString ExePath = QStringLiteral(
    "/Quell/vyrn/"
    "Quell%e3%80%8aArdenfall%e3%80%8b%e5%bf%ab%e9%80%9f%e7%99%bb%e9%99%86%e5%99%a8.exe");

// The smallest ELF file with a section table holding our version note, then `padding` bytes.
QByteArray elfWithVersion(quint16 major, quint16 minor, int padding = 4096) {
    // 28 bytes: a 12-byte header of name size, descriptor size and type, the 6-byte name padded to
    // 8, then an 8-byte descriptor of four 16-bit numbers at offset 20.
    QByteArray note(28, '\0');
    auto* n = reinterpret_cast<uchar*>(note.data());
    qToLittleEndian<quint32>(6, n);
    qToLittleEndian<quint32>(8, n + 4);
    qToLittleEndian<quint32>(1, n + 8);
    // Six bytes copies the terminating NUL too; the two padding bytes after it stay zero from the
    // constructor.
    memcpy(n + 12, "Quell", 6);
    // Release and build stay 0, so elfWithVersion(1, 5) carries 1.5.0.0.
    const quint16 numbers[4] = {major, minor, 0, 0};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint16>(numbers[i], n + 20 + 2 * i);

    // Value-initialised, so every field not set below, including the program header fields, is
    // zero.
    Elf64_Ehdr header{};
    memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_ehsize = sizeof header;
    // The section table follows the note directly: 64 + 28 = 92 bytes into the file for a 64-bit
    // header.
    header.e_shoff = sizeof header + note.size();
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 1;
    Elf64_Shdr section{};
    // The single section points at the note just after the ELF header; its name index and flags
    // stay zero.
    section.sh_type = SHT_NOTE;
    section.sh_offset = sizeof header;
    section.sh_size = note.size();
    return QByteArray(reinterpret_cast<const char*>(&header), sizeof header) + note +
           QByteArray(reinterpret_cast<const char*>(&section), sizeof section) +
           QByteArray(padding, 'x');
}

// Makes main run a single check instead of the test suite; crashDuringDownloadLeavesNothingToRun
// passes it to a child copy of this binary.
const char checkSwitch[] = "--check-update";

// The only permission bits a leftover download may carry; any other bit, such as execute or a
// group or other bit, fails crashDuringDownloadLeavesNothingToRun.
constexpr QFileDevice::Permissions ownerReadWrite = QFileDevice::ReadOwner |
                                                    QFileDevice::WriteOwner |
                                                    QFileDevice::ReadUser | QFileDevice::WriteUser;

// The effects of one check, as its callbacks saw them.
struct Effects {
    // Each text passed to ShowMessage, in call order.
    QStringList messages;
    int releases = 0;
    // Program and arguments of each StartProcess call.
    QList<QPair<QString, QStringList>> starts;
    int ends = 0;
};

} // namespace

class tst_UpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void versionFileOutcomes_data();
    void versionFileOutcomes();
    void trustedUpdateIsStarted();
    void downloadOutcomes_data();
    void downloadOutcomes();
    void nonIntegerPartEndsWithError();
    void unwritableUpdateEndsWithError();
    void versionCopyThatCannotBeWrittenIsNoError_data();
    void versionCopyThatCannotBeWrittenIsNoError();
    void fullDiskDuringDownloadSaysSo();
    void rejectedVersionIsNotFetchedAgainToday();
    void crashDuringDownloadLeavesNothingToRun();

private:
    // Resolves a fixture name inside m_fixtures.
    QString fixture(const QString& name) const { return m_fixtures.filePath(name); }
    TUpdateCheck check(const Simulator& simulator, Effects& effects) const;

    // Fixtures written once by initTestCase and only read by the tests.
    QTemporaryDir m_fixtures;
    // Holds the launcher's folder; its files outlive each test, so init rewrites the executable
    // and removes any leftover update.
    QTemporaryDir m_dir;
    // Path of the executable under test; fullDiskDuringDownloadSaysSo moves it onto a small disk
    // until the next init resets it.
    QString m_exe;
};

void tst_UpdateCheck::initTestCase() {
    // No key is handed to CheckForUpdate. The downloadOutcomes rows expect a download to pass only
    // when it and the running file are both signed with the same pair.
    const platform::SigningKeyPair ours = platform::generateSigningKeyPair();
    const platform::SigningKeyPair theirs = platform::generateSigningKeyPair();
    const auto make = [this](const QString& name, const QByteArray& bytes,
                             const QByteArray& secretKey) {
        writeFile(fixture(name), bytes);
        // An empty key leaves the file unsigned.
        if (!secretKey.isEmpty())
            QVERIFY(platform::signFile(fixture(name), secretKey));
    };
    make(QStringLiteral("running"), elfWithVersion(1, 4), ours.secretKey);
    make(QStringLiteral("running-unsigned"), elfWithVersion(1, 4), {});
    // The 20000 bytes of padding make this file 64 + 28 + 64 + 20000 = 20156 bytes, above the 8192
    // cap used in downloadOutcomes. Default-padded fixtures are 4252 bytes.
    make(QStringLiteral("newer"), elfWithVersion(1, 5, 20000), ours.secretKey);
    make(QStringLiteral("newer-unsigned"), elfWithVersion(1, 5), {});
    make(QStringLiteral("newer-other-key"), elfWithVersion(1, 5), theirs.secretKey);
    make(QStringLiteral("same-version"), elfWithVersion(1, 4, 100), ours.secretKey);
    make(QStringLiteral("older"), elfWithVersion(1, 3), ours.secretKey);
    const QByteArray newer = readFile(fixture(QStringLiteral("newer")));
    // The signed newer file minus its last ten bytes, not signed again.
    make(QStringLiteral("newer-truncated"), newer.left(newer.size() - 10), {});
}

void tst_UpdateCheck::init() {
    // The space in the folder name puts a space into every path handed to CheckForUpdate.
    m_exe = m_dir.filePath(QStringLiteral("my games/vyrn.exe"));
    writeFile(m_exe, readFile(fixture(QStringLiteral("running"))));
    // Removes an update left by trustedUpdateIsStarted, so each test starts with vyrn.exe alone in
    // the folder.
    QFile::remove(m_exe + QStringLiteral("_update.exe"));
}

// The callbacks capture effects by reference, so effects must outlive every CheckForUpdate call
// made with the returned settings.
TUpdateCheck tst_UpdateCheck::check(const Simulator& simulator, Effects& effects) const {
    TUpdateCheck check;
    check.ExeName = m_exe;
    check.LocalVersion = QStringLiteral("1.4.0.0");
    check.DownloadHost = simulator.hostPort();
    // Short limits make the hanging routes end in seconds; versionFileOutcomes checks that a hang
    // ends well under 10 s.
    check.Limits.VersionFileTimeoutMs = 1500;
    check.Limits.DownloadIdleTimeoutMs = 1500;
    check.Limits.DownloadTimeoutMs = 5000;
    check.ShowMessage = [&effects](const QString& text) { effects.messages.append(text); };
    check.ReleasePopupManager = [&effects] { ++effects.releases; };
    check.StartProcess = [&effects](const QString& program, const QStringList& arguments) {
        effects.starts.append({program, arguments});
        return true;
    };
    check.EndLauncher = [&effects] { ++effects.ends; };
    return check;
}

void tst_UpdateCheck::versionFileOutcomes_data() {
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<TUpdateOutcome>("outcome");

    const qint64 cap = TUpdateLimits().VersionFileMaxBytes;
    QTest::newRow("same version") << QStringList{QStringLiteral("--current-version"),
                                                 QStringLiteral("1.4.0.0")}
                                  << cap << TUpdateOutcome::UpToDate;
    // The three-part 1.5.0 is expected to count as up to date, not as newer than 1.4.0.0.
    QTest::newRow("three parts") << QStringList{QStringLiteral("--current-version"),
                                                QStringLiteral("1.5.0")}
                                 << cap << TUpdateOutcome::UpToDate;
    // A body without the version key, or one that does not parse as INI, ends as UpToDate rather
    // than as a failure.
    QTest::newRow("no version key")
        << QStringList{QStringLiteral("--app-ini-body"), QStringLiteral("[other]\\nx=1")} << cap
        << TUpdateOutcome::UpToDate;
    QTest::newRow("not an INI file")
        << QStringList{QStringLiteral("--app-ini-body"), QStringLiteral("\\x00\\xff<html>")} << cap
        << TUpdateOutcome::UpToDate;
    // An error status, a 404, a hang and a dropped connection all end as NoVersionFile.
    QTest::newRow("error status") << QStringList{QStringLiteral("--route-status"),
                                                 QStringLiteral("/Quell/vyrn/app.ini=500")}
                                  << cap << TUpdateOutcome::NoVersionFile;
    QTest::newRow("missing") << QStringList{QStringLiteral("--route-status"),
                                            QStringLiteral("/Quell/vyrn/app.ini=404")}
                             << cap << TUpdateOutcome::NoVersionFile;
    QTest::newRow("never answers")
        << QStringList{QStringLiteral("--route-hang"), QStringLiteral("/Quell/vyrn/app.ini")} << cap
        << TUpdateOutcome::NoVersionFile;
    QTest::newRow("connection dropped")
        << QStringList{QStringLiteral("--route-drop"), QStringLiteral("/Quell/vyrn/app.ini")} << cap
        << TUpdateOutcome::NoVersionFile;
    QTest::newRow("larger than the cap")
        << QStringList{QStringLiteral("--current-version"), QStringLiteral("1.5.0.0")} << qint64(10)
        << TUpdateOutcome::NoVersionFile;
}

void tst_UpdateCheck::versionFileOutcomes() {
    QFETCH(QStringList, simulator);
    QFETCH(qint64, maxBytes);
    QFETCH(TUpdateOutcome, outcome);
    Simulator sim;
    // The simulator always has the newer fixture to serve, so a row that went on to download would
    // show up in the request log.
    QVERIFY2(
        sim.start(simulator << QStringLiteral("--update-file") << fixture(QStringLiteral("newer"))),
        qPrintable(sim.errorString()));
    Effects effects;
    TUpdateCheck settings = check(sim, effects);
    settings.Limits.VersionFileMaxBytes = maxBytes;

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(CheckForUpdate(settings), outcome);
    // Ended by the 1.5 s time-out handed in, not the built-in 15 s one, on a loaded machine too.
    QVERIFY2(timer.elapsed() < 10000, QByteArray::number(timer.elapsed()).constData());
    // Of these outcomes, only NoVersionFile ends the creation sequence.
    QCOMPARE(EndsCreationSequence(outcome), outcome == TUpdateOutcome::NoVersionFile);
    QCOMPARE(effects.messages, QStringList());
    QCOMPARE(effects.releases, 0);
    QVERIFY(!sim.requests(QStringLiteral("/Quell/vyrn/app.ini")).isEmpty());
    // The prefix covers the update's path, so an empty list means no download was requested.
    QVERIFY(sim.requests(QStringLiteral("/Quell/vyrn/Quell")).isEmpty());
    // Whether the version is equal or unreadable, no .ini copy of the version file is left, and no
    // other file either.
    QVERIFY(!QFile::exists(m_exe + QStringLiteral(".ini")));
    QCOMPARE(QDir(QFileInfo(m_exe).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList(QStringLiteral("vyrn.exe")));
}

void tst_UpdateCheck::trustedUpdateIsStarted() {
    Simulator sim;
    QVERIFY2(sim.start({QStringLiteral("--current-version"), QStringLiteral("1.5.0.0"),
                        QStringLiteral("--update-file"), fixture(QStringLiteral("newer"))}),
             qPrintable(sim.errorString()));
    Effects effects;
    QCOMPARE(CheckForUpdate(check(sim, effects)), TUpdateOutcome::Started);

    const QString update = m_exe + QStringLiteral("_update.exe");
    QCOMPARE(effects.messages,
             QStringList(QStringLiteral("检测到最新版本1.5.0.0，正在为您更新，请稍候！")));
    // The popup manager is released once before the download; downloadOutcomes expects the same
    // even when the download fails.
    QCOMPARE(effects.releases, 1);
    QCOMPARE(effects.starts.size(), 1);
    QCOMPARE(effects.starts.first().first, update);
    QCOMPARE(effects.starts.first().second, QStringList(QStringLiteral("updateversion")));
    QCOMPARE(effects.ends, 1);
    QCOMPARE(readFile(update), readFile(fixture(QStringLiteral("newer"))));
    // The saved update must carry execute permission.
    QVERIFY(QFileInfo(update).isExecutable());
    QVERIFY(!EndsCreationSequence(TUpdateOutcome::Started));

    const QList<SimRequest> requests = sim.requests(QStringLiteral("/Quell/vyrn/"));
    // One request for app.ini, then one for the update.
    QCOMPARE(requests.size(), 2);
    // Qt writes the escapes with upper-case digits; servers read both cases alike.
    const QString target = requests.at(1).target;
    QCOMPARE(target.toLatin1().toLower(), ExePath.toLatin1().toLower());
    QCOMPARE(QUrl::fromPercentEncoding(target.toLatin1()),
             QStringLiteral("/Quell/vyrn/Quell《Ardenfall》快速登陆器.exe"));
    // Every request, for the version file and the download alike, must carry exactly these
    // headers.
    for (const SimRequest& request : requests) {
        QCOMPARE(request.method, QStringLiteral("GET"));
        QCOMPARE(request.header("User-Agent"),
                 QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
        QCOMPARE(request.header("Accept"), QByteArray("text/html, */*"));
    }
    // The download carries the cookie the version file's answer set.
    QVERIFY2(requests.at(1).header("Cookie").contains("quell_dl="),
             requests.at(1).header("Cookie"));
}

void tst_UpdateCheck::downloadOutcomes_data() {
    QTest::addColumn<QString>("running");
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<TUpdateOutcome>("outcome");

    const QString running = QStringLiteral("running");
    const qint64 cap = TUpdateLimits().DownloadMaxBytes;
    // Switches that make the simulator serve the named fixture as the update.
    const auto serving = [this](const char* name) {
        return QStringList{QStringLiteral("--update-file"), fixture(QLatin1String(name))};
    };
    // Each Rejected row downloads in full and then fails the check of the saved file. Either the
    // running file is unsigned, the download is unsigned or signed with the other key, its note is
    // not newer than 1.4, or its bytes were cut.
    QTest::newRow("running file unsigned") << QStringLiteral("running-unsigned") << serving("newer")
                                           << cap << TUpdateOutcome::Rejected;
    QTest::newRow("download unsigned")
        << running << serving("newer-unsigned") << cap << TUpdateOutcome::Rejected;
    QTest::newRow("another key") << running << serving("newer-other-key") << cap
                                 << TUpdateOutcome::Rejected;
    QTest::newRow("same version behind a newer number")
        << running << serving("same-version") << cap << TUpdateOutcome::Rejected;
    QTest::newRow("older version behind a newer number")
        << running << serving("older") << cap << TUpdateOutcome::Rejected;
    QTest::newRow("truncated file")
        << running << serving("newer-truncated") << cap << TUpdateOutcome::Rejected;
    // Without --update-file the simulator has no update to serve.
    QTest::newRow("missing") << running << QStringList() << cap << TUpdateOutcome::DownloadFailed;
    QTest::newRow("error status") << running
                                  << serving("newer") +
                                         QStringList{QStringLiteral("--route-status"),
                                                     QStringLiteral("/Quell/vyrn/Quell=503")}
                                  << cap << TUpdateOutcome::DownloadFailed;
    QTest::newRow("never answers")
        << running
        << serving("newer") +
               QStringList{QStringLiteral("--route-hang"), QStringLiteral("/Quell/vyrn/Quell")}
        << cap << TUpdateOutcome::DownloadFailed;
    // 8192 is below the 20156-byte newer fixture, so the download ends as DownloadFailed.
    QTest::newRow("larger than the cap")
        << running << serving("newer") << qint64(8192) << TUpdateOutcome::DownloadFailed;
}

void tst_UpdateCheck::downloadOutcomes() {
    QFETCH(QString, running);
    QFETCH(QStringList, simulator);
    QFETCH(qint64, maxBytes);
    QFETCH(TUpdateOutcome, outcome);
    // Replaces the copy init wrote, so the unsigned-running row can run against an unsigned file.
    writeFile(m_exe, readFile(fixture(running)));
    Simulator sim;
    QVERIFY2(
        sim.start(simulator << QStringLiteral("--current-version") << QStringLiteral("1.5.0.0")),
        qPrintable(sim.errorString()));
    Effects effects;
    TUpdateCheck settings = check(sim, effects);
    settings.Limits.DownloadMaxBytes = maxBytes;

    QCOMPARE(CheckForUpdate(settings), outcome);
    // The first message always names the offered version; a second one depends on how the download
    // ended.
    QStringList messages{QStringLiteral("检测到最新版本1.5.0.0，正在为您更新，请稍候！")};
    if (outcome == TUpdateOutcome::DownloadFailed)
        messages << QStringLiteral("网络出错!");
    if (outcome == TUpdateOutcome::Rejected)
        messages << QStringLiteral("更新文件未能通过校验，本次未更新。");
    QCOMPARE(effects.messages, messages);
    // DownloadFailed ends the creation sequence; Rejected does not.
    QCOMPARE(EndsCreationSequence(outcome), outcome == TUpdateOutcome::DownloadFailed);
    QCOMPARE(effects.releases, 1);
    QCOMPARE(effects.starts.size(), 0);
    QCOMPARE(effects.ends, 0);
    // Both the version file and the download were requested in every row.
    QCOMPARE(sim.requests(QStringLiteral("/Quell/vyrn/")).size(), 2);
    // No outcome here may leave the update, or any partial file, beside the executable.
    QCOMPARE(QDir(QFileInfo(m_exe).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList(QStringLiteral("vyrn.exe")));
}

// A version part that is not an integer raises EConvertError quoting that part. This happens
// before any message is shown or any .ini copy is written.
void tst_UpdateCheck::nonIntegerPartEndsWithError() {
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--current-version"), QStringLiteral("1.4.0.x")}));
    Effects effects;
    try {
        CheckForUpdate(check(sim, effects));
        QFAIL("no error raised");
    } catch (const EConvertError& error) {
        QVERIFY2(error.Message().contains(QStringLiteral("'x'")), error.what());
    }
    QVERIFY(effects.messages.isEmpty());
    QVERIFY(!QFile::exists(m_exe + QStringLiteral(".ini")));
}

void tst_UpdateCheck::unwritableUpdateEndsWithError() {
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--current-version"), QStringLiteral("1.5.0.0"),
                       QStringLiteral("--update-file"), fixture(QStringLiteral("newer"))}));
    // A folder at the update's name makes saving it fail. The error must name that path, the first
    // message is still shown, and nothing is started.
    const QString blocked = m_exe + QStringLiteral("_update.exe");
    QVERIFY(QDir().mkpath(blocked));
    Effects effects;
    try {
        CheckForUpdate(check(sim, effects));
        QFAIL("no error raised");
    } catch (const std::runtime_error& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(blocked), error.what());
    }
    // Removed before the listing, so only vyrn.exe should remain.
    QVERIFY(QDir(blocked).removeRecursively());
    QCOMPARE(effects.messages.size(), 1);
    QVERIFY(effects.starts.isEmpty());
    QCOMPARE(QDir(QFileInfo(m_exe).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList(QStringLiteral("vyrn.exe")));
}

void tst_UpdateCheck::versionCopyThatCannotBeWrittenIsNoError_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("name taken by a folder") << false;
    QTest::newRow("read-only folder") << true;
}

// Covers the optional .ini copy of the version file. It must not fail the check when a folder
// takes its name or the whole folder is read-only.
void tst_UpdateCheck::versionCopyThatCannotBeWrittenIsNoError() {
    QFETCH(bool, readOnly);
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--current-version"), QStringLiteral("1.4.0.0")}));
    const QString folder = QFileInfo(m_exe).absolutePath();
    const QString blocked = m_exe + QStringLiteral(".ini");
    std::unique_ptr<TestMount> mount;
    if (readOnly) {
        QString why;
        mount = TestMount::readOnly(folder, &why);
        // Read-only mounts may be unavailable on the machine, so the row is skipped.
        if (!mount)
            QSKIP(qPrintable(why));
    } else {
        QVERIFY(QDir().mkpath(blocked));
    }
    Effects effects;
    QCOMPARE(CheckForUpdate(check(sim, effects)), TUpdateOutcome::UpToDate);
    QVERIFY(effects.messages.isEmpty());
    // Releases the mount before checking the folder and cleaning up.
    mount.reset();
    // In the read-only case no copy can have appeared.
    QVERIFY(!readOnly || !QFileInfo::exists(blocked));
    QDir(blocked).removeRecursively();

    // The version read from the body all the same: a newer one is offered.
    QVERIFY(sim.start({QStringLiteral("--current-version"), QStringLiteral("1.5.0.0")}));
    if (readOnly) {
        QString why;
        mount = TestMount::readOnly(folder, &why);
        // The first mount succeeded, so a second one must too.
        QVERIFY(mount);
    } else {
        QVERIFY(QDir().mkpath(blocked));
    }
    Effects newer;
    // In the read-only folder the update itself cannot be saved, so an error is allowed there. In
    // both cases the first message must name 1.5.0.0.
    try {
        CheckForUpdate(check(sim, newer));
    } catch (const std::runtime_error&) {
        QVERIFY(readOnly); // the update itself cannot be saved there
    }
    mount.reset();
    QDir(blocked).removeRecursively();
    // value(0) yields an empty string when no message was shown, so the comparison fails instead
    // of reading past the list.
    QCOMPARE(newer.messages.value(0),
             QStringLiteral("检测到最新版本1.5.0.0，正在为您更新，请稍候！"));
}

// The simulator serves the 20156-byte update onto an almost full disk. The check must end as
// DownloadFailed with the disk-full message second and leave the running copy's bytes unchanged.
void tst_UpdateCheck::fullDiskDuringDownloadSaysSo() {
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--current-version"), QStringLiteral("1.5.0.0"),
                       QStringLiteral("--update-file"), fixture(QStringLiteral("newer"))}));
    const QString folder = QFileInfo(m_exe).absolutePath() + QStringLiteral("/small disk");
    QString why;
    const auto disk = TestMount::smallDisk(folder, 1024 * 1024, &why);
    if (!disk)
        QSKIP(qPrintable(why));
    // Moving m_exe onto the small disk makes the update be saved there; init restores the path for
    // the next test.
    m_exe = folder + QStringLiteral("/vyrn.exe");
    writeFile(m_exe, readFile(fixture(QStringLiteral("running"))));
    const QByteArray running = readFile(m_exe);
    QVERIFY(disk->fill(4096));

    Effects effects;
    QCOMPARE(CheckForUpdate(check(sim, effects)), TUpdateOutcome::DownloadFailed);
    QCOMPARE(effects.messages.value(1), QStringLiteral("磁盘空间不足，无法下载更新！"));
    QCOMPARE(readFile(m_exe), running);
    // Only the disk's filler file and the executable may remain, so no partial download is left.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral(".filler"), QStringLiteral("vyrn.exe")}));
}

// A rejection is recorded in RejectedFile with its day. A second check that day returns
// RejectedToday with no download, no message and no second popup release.
void tst_UpdateCheck::rejectedVersionIsNotFetchedAgainToday() {
    Simulator sim;
    QVERIFY(
        sim.start({QStringLiteral("--current-version"), QStringLiteral("1.5.0.0"),
                   QStringLiteral("--update-file"), fixture(QStringLiteral("newer-unsigned"))}));
    Effects effects;
    TUpdateCheck settings = check(sim, effects);
    settings.RejectedFile = m_dir.filePath(QStringLiteral("cache/rejected-update"));
    // Starts without a record left by an earlier run.
    QFile::remove(settings.RejectedFile);

    QCOMPARE(CheckForUpdate(settings), TUpdateOutcome::Rejected);
    QCOMPARE(effects.messages.size(), 2);
    QCOMPARE(CheckForUpdate(settings), TUpdateOutcome::RejectedToday);
    QCOMPARE(effects.messages.size(), 2);
    QCOMPARE(effects.releases, 1);
    // The version file twice, the update once.
    QCOMPARE(sim.requests(QStringLiteral("/Quell/vyrn/")).size(), 3);

    // Another version text names no other file: nothing more is fetched today.
    for (const char* version : {"1.5.0.1", " 1.5.0.2", "1.6.0.0", "1..5.0.0"}) {
        QVERIFY(sim.start({QStringLiteral("--current-version"), QLatin1String(version),
                           QStringLiteral("--update-file"),
                           fixture(QStringLiteral("newer-unsigned"))}));
        // Points the settings at the restarted simulator.
        settings.DownloadHost = sim.hostPort();
        QCOMPARE(CheckForUpdate(settings), TUpdateOutcome::RejectedToday);
        // Each restarted simulator logs only its version-file request. Although the version texts
        // differ, none of them is downloaded.
        QCOMPARE(sim.requests(QStringLiteral("/Quell/vyrn/")).size(), 1);
    }
    QCOMPARE(effects.messages.size(), 2);

    // A rejection of another day counts no more.
    QVERIFY(writeFile(settings.RejectedFile,
                      "1.5.0.0\n" +
                          QDate::currentDate().addDays(-1).toString(Qt::ISODate).toUtf8() + '\n'));
    // The last simulator from the loop already logged one request; the version file and a fresh
    // download bring it to 3.
    QCOMPARE(CheckForUpdate(settings), TUpdateOutcome::Rejected);
    QCOMPARE(sim.requests(QStringLiteral("/Quell/vyrn/")).size(), 3);
}

// A child copy of this binary runs one check while the simulator hangs the download, and is killed
// once that request arrives. Any file it left must not be runnable or readable by others.
void tst_UpdateCheck::crashDuringDownloadLeavesNothingToRun() {
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--current-version"), QStringLiteral("1.5.0.0"),
                       QStringLiteral("--update-file"), fixture(QStringLiteral("newer")),
                       QStringLiteral("--route-hang"), QStringLiteral("/Quell/vyrn/Quell")}));
    QProcess checker;
    checker.setProcessChannelMode(QProcess::ForwardedChannels);
    checker.start(QCoreApplication::applicationFilePath(),
                  {QLatin1String(checkSwitch), m_exe, sim.hostPort()});
    QVERIFY(checker.waitForStarted(10000));
    // The hanging download request marks the point where the child is mid-download.
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/Quell/vyrn/Quell")).isEmpty(), 20000);
    checker.kill();
    QVERIFY(checker.waitForFinished(10000));

    // Whatever the download left beside the launcher is no program, and the player's alone.
    QStringList notPrivate;
    for (const QFileInfo& file :
         QDir(QFileInfo(m_exe).absolutePath()).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (file.fileName() == QLatin1String("vyrn.exe"))
            continue;
        if (file.permissions() & ~ownerReadWrite)
            notPrivate << file.fileName();
        // Removed so that later tests again find vyrn.exe alone.
        QFile::remove(file.filePath());
    }
    QCOMPARE(notPrivate, QStringList());
}

// With the switch, one update check of the executable given against the download host given,
// answering every message at once: a process to end in the middle of it.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // argc counts the program name, so 4 means the switch, the executable and the host.
    if (argc == 4 && qstrcmp(argv[1], checkSwitch) == 0) {
        TUpdateCheck check;
        check.ExeName = QFile::decodeName(argv[2]);
        check.LocalVersion = QStringLiteral("1.4.0.0");
        check.DownloadHost = QString::fromUtf8(argv[3]);
        check.ShowMessage = [](const QString&) {};
        check.ReleasePopupManager = [] {};
        check.StartProcess = [](const QString&, const QStringList&) { return true; };
        check.EndLauncher = [] {};
        // The outcome is ignored; in crashDuringDownloadLeavesNothingToRun the parent kills this
        // process while the download hangs.
        CheckForUpdate(check);
        return 0;
    }
    tst_UpdateCheck test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_UpdateCheck.moc"
