#include "platform/Processes.h"

#include "tests/support/OwnProcesses.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <unistd.h>

using namespace platform;

namespace {

// Gone, or a zombie waiting for whoever adopted it.
bool hasEnded(qint64 pid) {
    const QList<QByteArray> fields = ProcStatFields(pid);
    return fields.isEmpty() || fields.first() == "Z";
}

bool waitEnded(qint64 pid) {
    QDeadlineTimer deadline(10000);
    while (!hasEnded(pid)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

bool listed(qint64 pid, const QString& name) {
    const QList<ProcessInfo> processes = ownProcesses();
    return std::any_of(processes.cbegin(), processes.cend(), [&](const ProcessInfo& process) {
        return process.pid == pid && process.executableFileName == name;
    });
}

// Ends a process the test started, whatever the test's outcome.
struct Reaper {
    qint64 pid = 0;
    ~Reaper() {
        if (pid > 0)
            killProcess(pid);
    }
};

} // namespace

class tst_Processes : public QObject {
    Q_OBJECT
private slots:
    void detachedStartIsIdleSessionLeaderWithNothingInherited();
    void detachedStartOfMissingProgramFails();
    void processesListTheProgramFileNameEvenWhenDeleted();
    void killEndsAtOnceAndRefusesBadIds();
};

void tst_Processes::detachedStartIsIdleSessionLeaderWithNothingInherited() {
    // An open file that would be inherited unless the start closes it.
    QTemporaryFile held;
    QVERIFY(held.open());
    const int inheritable = ::dup(held.handle());
    QVERIFY(inheritable > 2);

    const auto pid =
        startDetachedAtIdlePriority(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QVERIFY(pid);
    Reaper reaper{*pid};
    QVERIFY(*pid > 0);
    QVERIFY(*pid != currentProcessId());

    const QList<QByteArray> fields = ProcStatFields(*pid);
    QVERIFY(fields.size() > 16);
    QVERIFY(fields.at(3) != ProcStatFields(currentProcessId()).at(3)); // another session
    QCOMPARE(fields.at(4).toInt(), 0);                                 // no controlling terminal
    QCOMPARE(fields.at(16).toInt(), 19);                               // nice value
    QVERIFY(fields.at(1).toLongLong() != currentProcessId());          // not our child

    // Waited for: right after exec the program may still hold a file of its own start-up (its
    // locale) for a moment; a leaked file of ours would stay open for good. A fresh QDir each
    // time, as QDir keeps its first listing.
    const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(*pid);
    const auto openFiles = [&] {
        return QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
    };
    QTRY_COMPARE_WITH_TIMEOUT(
        openFiles(), QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}),
        30000);
    const QDir fds(fdFolder);
    for (const QString& fd : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")})
        QCOMPARE(QFile::symLinkTarget(fds.filePath(fd)), QStringLiteral("/dev/null"));
    ::close(inheritable);

    QVERIFY(killProcess(*pid));
    QVERIFY(waitEnded(*pid));
}

void tst_Processes::detachedStartOfMissingProgramFails() {
    QTemporaryDir dir;
    QVERIFY(!startDetachedAtIdlePriority(dir.filePath(QStringLiteral("missing")), {}));
    // A bare name is not looked up on the search path.
    QVERIFY(!startDetachedAtIdlePriority(QStringLiteral("sleep"), {QStringLiteral("1")}));
}

void tst_Processes::processesListTheProgramFileNameEvenWhenDeleted() {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("Odd Name.EXE"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess process;
    process.start(program, {QStringLiteral("30")});
    QVERIFY(process.waitForStarted(30000));

    QVERIFY(listed(process.processId(), QStringLiteral("Odd Name.EXE")));
    // Replaced or removed while it runs, as an update or the uninstaller does.
    QVERIFY(QFile::remove(program));
    QVERIFY(listed(process.processId(), QStringLiteral("Odd Name.EXE")));
    QVERIFY(
        listed(currentProcessId(), QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    process.kill();
    QVERIFY(process.waitForFinished(10000));
}

void tst_Processes::killEndsAtOnceAndRefusesBadIds() {
    QProcess process;
    // A program that ignores the polite signals still ends.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("trap '' TERM INT HUP; exec sleep 30")});
    QVERIFY(process.waitForStarted(30000));
    QVERIFY(killProcess(process.processId()));
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    QVERIFY(!killProcess(0));
    QVERIFY(!killProcess(-1));
}

QTEST_GUILESS_MAIN(tst_Processes)
#include "tst_Processes.moc"
