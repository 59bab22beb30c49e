/*
 * Tests CompleteUpdate, which is given the process arguments and its own path. It renames the
 * update over the name without the suffix only for a file named with the exact suffix _update.exe
 * that was started with the exact argument updateversion. init recreates the Program Files folder
 * with an old vyrn.exe holding "old". Each row writes the update beside it and checks which file
 * survives and with which bytes.
 */
#include "launcher/SelfUpdate.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Timing handed to every CompleteUpdate call here.
const TUpdateCompletionTiming Quick{0, 3, 10};

} // namespace

class tst_UpdateCompletion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void outcomes_data();
    void outcomes();
    void replacesTheFileOfARunningProcess();

private:
    QTemporaryDir m_dir;
    QString m_old;
};

void tst_UpdateCompletion::init() {
    m_old = m_dir.filePath(QStringLiteral("Program Files/vyrn.exe"));
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("Program Files"))));
    QVERIFY(writeFile(m_old, "old"));
}

void tst_UpdateCompletion::outcomes_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("oldIsBusyFolder");
    QTest::addColumn<TUpdateCompletion>("outcome");

    const QString flag = QStringLiteral("updateversion");
    const QString suffix = QStringLiteral("_update.exe");
    QTest::newRow("started by an update") << flag << suffix << false << TUpdateCompletion::Renamed;
    QTest::newRow("no argument") << QString() << suffix << false
                                 << TUpdateCompletion::NotStartedByUpdate;
    // The argument and the suffix are both matched case-sensitively.
    QTest::newRow("argument in other case") << QStringLiteral("UpdateVersion") << suffix << false
                                            << TUpdateCompletion::NotStartedByUpdate;
    QTest::newRow("own name not an update")
        << flag << QStringLiteral(".new") << false << TUpdateCompletion::NotAnUpdateFile;
    QTest::newRow("suffix in other case")
        << flag << QStringLiteral("_UPDATE.EXE") << false << TUpdateCompletion::NotAnUpdateFile;
    // A non-empty folder at the old name makes the rename fail and leaves the update in place.
    QTest::newRow("old name cannot be taken")
        << flag << suffix << true << TUpdateCompletion::RenameFailed;
}

void tst_UpdateCompletion::outcomes() {
    QFETCH(QString, argument);
    QFETCH(QString, suffix);
    QFETCH(bool, oldIsBusyFolder);
    QFETCH(TUpdateCompletion, outcome);
    const QString exe = m_old + suffix;
    QVERIFY(writeFile(exe, "new"));
    if (oldIsBusyFolder) {
        QVERIFY(QFile::remove(m_old));
        QVERIFY(QDir().mkpath(m_old + QStringLiteral("/content")));
    }
    QStringList arguments{exe};
    if (!argument.isNull())
        arguments << argument;

    QCOMPARE(CompleteUpdate(arguments, exe, Quick), outcome);
    const bool renamed = outcome == TUpdateCompletion::Renamed;
    QCOMPARE(QFile::exists(exe), !renamed);
    if (renamed)
        QCOMPARE(readFile(m_old), QByteArray("new"));
    else if (!oldIsBusyFolder)
        QCOMPARE(readFile(m_old), QByteArray("old"));
}

// The old name holds a copy of sleep that keeps running; the rename must succeed over it and leave
// that process running.
void tst_UpdateCompletion::replacesTheFileOfARunningProcess() {
    QVERIFY(QFile::remove(m_old));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), m_old));
    QProcess old;
    old.start(m_old, {QStringLiteral("30")});
    QVERIFY(old.waitForStarted(5000));
    const QString exe = m_old + QStringLiteral("_update.exe");
    QVERIFY(writeFile(exe, "new"));

    QCOMPARE(CompleteUpdate({exe, QStringLiteral("updateversion")}, exe, Quick),
             TUpdateCompletion::Renamed);
    QCOMPARE(readFile(m_old), QByteArray("new"));
    QVERIFY(!QFile::exists(exe));
    QCOMPARE(old.state(), QProcess::Running);
    old.kill();
    QVERIFY(old.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(tst_UpdateCompletion)
#include "tst_UpdateCompletion.moc"
