/*
 * Tests the INI profile helpers. profileValue and withProfileValue are pure functions on bytes:
 * data rows fix how names, quotes, repeats, line ends and foreign bytes are read and rewritten.
 * readProfileString and writeProfileString work on real files in a TestHome. Each writeRules row
 * rereads its own output with profileValue, so the reader and the writer must agree. The file
 * tests cover missing, unreadable and special files, a reader racing a writer, and two writers
 * racing each other.
 */
#include "platform/Profile.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {} // namespace

class tst_Profile : public QObject {
    Q_OBJECT
private slots:
    void readRules_data();
    void readRules();
    void writeRules_data();
    void writeRules();
    void missingFileReadsDefaultAndWriteCreatesIt();
    void unreadableFileIsNotOverwritten();
    void specialFileReadsEmptyAndIsNotWritten_data();
    void specialFileReadsEmptyAndIsNotWritten();
    void readerDuringWritesSeesWholeFiles();
    void concurrentWritersLoseNoUpdate();
};

void tst_Profile::readRules_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("expected");

    // Section defaults to "History", and only the non-ASCII row overrides it. An expected
    // "default" means the key was not found, because readRules hands "default" in as the fallback.
    const auto row = [](const char* name, const char* content, const char* expected,
                        const char* section = "History") {
        QTest::newRow(name) << QByteArray(content) << QString::fromUtf8(section)
                            << QString::fromUtf8(expected);
    };
    row("plain", "[History]\nPopupList=1,2,\n", "1,2,");
    row("names fold ASCII case", "[hISTORY]\npopuplist=7,\n", "7,");
    row("blanks around names and value", "  [ History ]  \n  PopupList  =  7,  \n", "7,");
    row("double quotes removed", "[History]\nPopupList=\" 7, \"\n", " 7, ");
    row("single quotes removed", "[History]\nPopupList='7,'\n", "7,");
    // Only the outermost pair of quotes is stripped, so `""7,""` reads as `"7,"`.
    row("one pair only", "[History]\nPopupList=\"\"7,\"\"\n", "\"7,\"");
    // The opening and closing quotes differ, so they are not a pair and both stay.
    row("unmatched quotes kept", "[History]\nPopupList=\"7,'\n", "\"7,'");
    // A single quote character starts and ends the value but is not a pair.
    row("lone quote kept", "[History]\nPopupList=\"\n", "\"");
    row("first key wins", "[History]\nPopupList=1,\nPopupList=2,\n", "1,");
    // The second [History] section is ignored even though it holds the key, so the lookup falls
    // back.
    row("first section wins", "[History]\nOther=x\n[History]\nPopupList=2,\n", "default");
    // A line beginning with ';' is a comment, so only the second line counts as the key.
    row("comment is no key", "[History]\n;PopupList=1,\nPopupList=2,\n", "2,");
    row("key of another section", "[Other]\nPopupList=1,\n[History]\n", "default");
    row("key before any section", "PopupList=1,\n[History]\n", "default");
    row("missing section", "[Other]\nPopupList=1,\n", "default");
    row("empty value", "[History]\nPopupList=\n", "");
    row("equals sign in value", "[History]\nPopupList=a=b\n", "a=b");
    row("CRLF lines", "[History]\r\nPopupList=3,\r\n", "3,");
    row("no final line end", "[History]\nPopupList=3,", "3,");
    row("UTF-8 BOM", "\xEF\xBB\xBF[History]\nPopupList=3,\n", "3,");
    row("UTF-8 value", "[History]\nPopupList=\xE5\x85\xAC\xE5\x91\x8A\n", "公告");
    // The file has "HÉ" and the query asks for "hé". Folding is ASCII only, so É and é stay
    // different and the lookup falls back.
    row("non-ASCII names are not folded", "[H\xC3\x89]\nPopupList=1\n", "default", "h\xC3\xA9");
    row("empty file", "", "default");
}

void tst_Profile::readRules() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, expected);
    // A fallback that cannot occur as a row's value tells "absent" apart from "empty", as the
    // "empty value" row shows by reading "".
    QCOMPARE(profileValue(content, section, QStringLiteral("PopupList"), QStringLiteral("default")),
             expected);
}

void tst_Profile::writeRules_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // A file with no line ends gets its new section written with LF.
    QTest::newRow("empty file") << QByteArray() << QByteArray("[History]\nPopupList=9,\n");
    QTest::newRow("section appended, other content kept")
        << QByteArray("; note\n[Other]\nA = \"x\"\n\n")
        << QByteArray("; note\n[Other]\nA = \"x\"\n\n[History]\nPopupList=9,\n");
    QTest::newRow("unended last line")
        << QByteArray("[Other]\nA=1") << QByteArray("[Other]\nA=1\n[History]\nPopupList=9,\n");
    // [history] matches "History" and POPUPLIST matches "PopupList" without regard to case. The
    // line is rewritten with the name as given and an unquoted value. The later PopupList line is
    // left untouched.
    QTest::newRow("value replaced in place, first key only")
        << QByteArray("[a]\nx=1\n[history]\n; c\nPOPUPLIST = \"1,\"\nPopupList=2,\n[b]\ny=2\n")
        << QByteArray("[a]\nx=1\n[history]\n; c\nPopupList=9,\nPopupList=2,\n[b]\ny=2\n");
    // The key goes after the section's last non-blank line, so the blank line stays between
    // sections.
    QTest::newRow("key added after the section's last line")
        << QByteArray("[History]\nOther=1\n\n[b]\ny=2\n")
        << QByteArray("[History]\nOther=1\nPopupList=9,\n\n[b]\ny=2\n");
    QTest::newRow("key added to an unended last section")
        << QByteArray("[History]") << QByteArray("[History]\nPopupList=9,\n");
    // The trailing CR is kept and completed with LF, while the appended lines use plain LF.
    QTest::newRow("lone CR at the end kept")
        << QByteArray("[Other]\nA=1\r") << QByteArray("[Other]\nA=1\r\n[History]\nPopupList=9,\n");
    // A file already using CRLF gets CRLF on the lines added to it.
    QTest::newRow("CRLF style kept")
        << QByteArray("[Other]\r\nA=1\r\n")
        << QByteArray("[Other]\r\nA=1\r\n[History]\r\nPopupList=9,\r\n");
    // Bytes that are not UTF-8, and the BOM, pass through unchanged; only the value's line is
    // rewritten.
    QTest::newRow("BOM and foreign bytes kept")
        << QByteArray("\xEF\xBB\xBF[x]\nbad=\xFF\xFE\n[History]\nPopupList=1,\n")
        << QByteArray("\xEF\xBB\xBF[x]\nbad=\xFF\xFE\n[History]\nPopupList=9,\n");
}

void tst_Profile::writeRules() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QByteArray written = withProfileValue(before, QStringLiteral("History"),
                                                QStringLiteral("PopupList"), QStringLiteral("9,"));
    QCOMPARE(written, after);
    // Rereading the output checks that the writer produces what the reader accepts.
    QCOMPARE(profileValue(written, QStringLiteral("History"), QStringLiteral("PopupList")),
             QStringLiteral("9,"));
}

void tst_Profile::missingFileReadsDefaultAndWriteCreatesIt() {
    TestHome home;
    const QString file = home.file(QStringLiteral("vyrn.ini"));
    // The file does not exist yet, so the fallback "none" comes back.
    QCOMPARE(readProfileString(file, QStringLiteral("History"), QStringLiteral("PopupList"),
                               QStringLiteral("none")),
             QStringLiteral("none"));

    QVERIFY(writeProfileString(file, QStringLiteral("History"), QStringLiteral("PopupList"),
                               QStringLiteral("7,")));
    // The first write creates the file with just the one section and key.
    QCOMPARE(readFile(file), QByteArray("[History]\nPopupList=7,\n"));
    // Lower-case names update the existing entry instead of adding a second one.
    QVERIFY(writeProfileString(file, QStringLiteral("history"), QStringLiteral("popuplist"),
                               QStringLiteral("7,8,")));
    QCOMPARE(readProfileString(file, QStringLiteral("History"), QStringLiteral("PopupList")),
             QStringLiteral("7,8,"));
    // Writes leave no file with the ".lock" suffix behind.
    QVERIFY(!QFile::exists(file + QStringLiteral(".lock")));

    // A line break in a value must not turn into a line of the file.
    QVERIFY(writeProfileString(file, QStringLiteral("History"), QStringLiteral("PopupList"),
                               QStringLiteral("1,\n[Evil]\r\nx=1")));
    // CR and LF are dropped from the value, so the injected text stays inside the one PopupList
    // line.
    QCOMPARE(readFile(file), QByteArray("[History]\nPopupList=1,[Evil]x=1\n"));

    // Writing fails when the file's folder does not exist.
    QVERIFY(!writeProfileString(home.file(QStringLiteral("no/such/folder/vyrn.ini")),
                                QStringLiteral("History"), QStringLiteral("PopupList"),
                                QStringLiteral("1,")));
}

void tst_Profile::unreadableFileIsNotOverwritten() {
    // Permissions do not stop root from reading, so the case cannot be set up.
    if (geteuid() == 0)
        QSKIP("root reads every file");
    TestHome home;
    const QString file = home.file(QStringLiteral("vyrn.ini"));
    writeFile(file, "[Keep]\nx=1\n");
    // Write-only: the read fails, and the write must fail too instead of replacing the file with
    // one that lacks [Keep].
    QFile::setPermissions(file, QFileDevice::WriteOwner);
    QVERIFY(!writeProfileString(file, QStringLiteral("History"), QStringLiteral("PopupList"),
                                QStringLiteral("1,")));
    // Read permission is restored only so that readFile can check the content.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readFile(file), QByteArray("[Keep]\nx=1\n"));
}

void tst_Profile::specialFileReadsEmptyAndIsNotWritten_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << QStringLiteral("fifo");
    QTest::newRow("endless device") << QStringLiteral("/dev/zero");
}

void tst_Profile::specialFileReadsEmptyAndIsNotWritten() {
    QFETCH(QString, kind);
    TestHome home;
    const QString file = home.file(QStringLiteral("vyrn.ini"));
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(kind, file));

    // On a thread of its own, so that a read that never ends fails here instead of hanging.
    struct Outcome {
        std::atomic<bool> done{false};
        QString read;
        // Starts true so that a thread that never reached the write cannot pass the !written
        // check.
        bool written = true;
    };
    // Shared ownership keeps the Outcome alive in the detached thread even after the test function
    // has returned.
    const auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, file] {
        outcome->read = readProfileString(file, QStringLiteral("History"),
                                          QStringLiteral("PopupList"), QStringLiteral("none"));
        outcome->written = writeProfileString(file, QStringLiteral("History"),
                                              QStringLiteral("PopupList"), QStringLiteral("1,"));
        outcome->done = true;
    }).detach();
    // The wait processes events and gives up after 10 s.
    const bool ended = QTest::qWaitFor([&] { return outcome->done.load(); }, 10000);
    if (!ended && kind == u"fifo") {
        // Lets a reader stuck in opening the pipe go, so the test can end.
        const int writer = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    QVERIFY2(ended, "reading or writing a special file in place of the INI must not block");
    QCOMPARE(outcome->read, QStringLiteral("none"));
    QVERIFY(!outcome->written);
    const QFileInfo info(file);
    // The pipe must still exist and not have been replaced by a regular file. The symlink must
    // still point at /dev/zero rather than become a written file.
    if (kind == u"fifo")
        QVERIFY(!info.isFile() && info.exists());
    else
        QCOMPARE(info.symLinkTarget(), kind);
}

void tst_Profile::readerDuringWritesSeesWholeFiles() {
    TestHome home;
    const QString file = home.file(QStringLiteral("vyrn.ini"));
    // A large other section makes a torn write visible.
    const QByteArray filler = "[Filler]\nx=" + QByteArray(200000, 'f') + "\n";
    writeFile(file, filler);

    std::atomic<bool> done{false};
    // The writer rewrites the key 100 times with values "0," through "99,".
    std::thread writer([&] {
        for (int i = 0; i < 100; ++i)
            writeProfileString(file, QStringLiteral("History"), QStringLiteral("PopupList"),
                               QString::number(i) + u',');
        done = true;
    });
    bool whole = true;
    // Each snapshot must be whole. It is either the filler before the first write, or the filler
    // followed by a [History] section that ends in ",\n". A cut-off copy of the 200000-byte filler
    // would match neither.
    while (!done) {
        const QByteArray content = readFile(file);
        whole = whole &&
                (content == filler || (content.startsWith(QByteArray(filler + "[History]\n")) &&
                                       content.endsWith(",\n")));
    }
    writer.join();
    QVERIFY(whole);
    // The last write was i = 99.
    QCOMPARE(readProfileString(file, QStringLiteral("History"), QStringLiteral("PopupList")),
             QStringLiteral("99,"));
}

// Two threads write different keys of the same section 60 times each. If one write read the file
// before the other's write was stored, one key's update would be lost and it would not end at 59.
void tst_Profile::concurrentWritersLoseNoUpdate() {
    TestHome home;
    const QString file = home.file(QStringLiteral("vyrn.ini"));
    std::atomic<int> failures{0};
    const auto writeMany = [&](const QString& key) {
        for (int i = 0; i < 60; ++i)
            if (!writeProfileString(file, QStringLiteral("History"), key, QString::number(i)))
                ++failures;
    };
    std::thread other(writeMany, QStringLiteral("A"));
    writeMany(QStringLiteral("B"));
    other.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(readProfileString(file, QStringLiteral("History"), QStringLiteral("A")),
             QStringLiteral("59"));
    QCOMPARE(readProfileString(file, QStringLiteral("History"), QStringLiteral("B")),
             QStringLiteral("59"));
}

QTEST_GUILESS_MAIN(tst_Profile)
#include "tst_Profile.moc"
