/*
 * Tests the uninstaller's helpers that find and end other running programs sharing this test
 * binary's file name. Others copies /bin/sleep into a temporary folder under the test's own file
 * name in upper case and starts copies of it, so they look like second instances launched from
 * elsewhere. The tests check four things: the calling process itself is never found, and matching
 * goes by file name in any letter case. KillOtherInstance ends one process per call, while
 * EndOtherInstances repeats until none are left. RepeatUntilNoneLeft gives up once its time bound
 * has passed.
 */
#include "uninstall/uUnInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Full path of the running test binary, which the functions under test take as the program whose
// other instances they look for.
QString ownPath() {
    return QCoreApplication::applicationFilePath();
}

// Another program under this test's own file name in other letter case, as a user's second
// launcher would be: running from another folder, from any file that has that name.
class Others {
public:
    Others() {
        // Upper-casing makes the copy's name differ from this binary's only in letter case; a
        // binary named tst_x gives a copy named TST_X.
        const QString name = QFileInfo(ownPath()).fileName().toUpper();
        m_program = m_dir.filePath(name);
        // The copy's result is not checked; if it fails, start finds nothing to run and returns
        // null.
        QFile::copy(QStringLiteral("/bin/sleep"), m_program);
    }

    // Returns null if the process is not running within five seconds. Otherwise the process is
    // kept in m_processes, so it and the returned pointer live as long as this object.
    QProcess* start() {
        auto process = std::make_unique<QProcess>();
        // Sleeping 60 seconds outlasts every wait in these tests, so a process seen as gone was
        // ended rather than having finished.
        process->start(m_program, {QStringLiteral("60")});
        if (!process->waitForStarted(5000))
            return nullptr;
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    // Counts kept processes whose state is not NotRunning; QTRY_COMPARE polls it until a kill has
    // taken effect.
    int running() const {
        int count = 0;
        for (const auto& process : m_processes)
            count += process->state() != QProcess::NotRunning ? 1 : 0;
        return count;
    }

    // Lets a killed child be reaped, so that it leaves the process list.
    void settle() {
        // A short wait lets QProcess notice each exit and reap the child, which can otherwise
        // linger in the process list as a zombie.
        for (const auto& process : m_processes)
            process->waitForFinished(50);
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

class tst_UnInstallProcesses : public QObject {
    Q_OBJECT
private slots:
    void ourselvesNeverCount();
    void findsAndEndsOneOther();
    void endsOnePerCall();
    void endingAllStopsAtItsBound();
};

void tst_UnInstallProcesses::ourselvesNeverCount() {
    // The record starts filled in so the test can see that a failed search resets ProcessId to 0.
    TProcessRecord record{42, QStringLiteral("x")};
    QVERIFY(!FindOtherInstance(ownPath(), &record));
    QCOMPARE(record.ProcessId, 0);
    // With no other instance running, this call must leave the test process alive, or the run
    // would end here.
    KillOtherInstance(ownPath());
    QVERIFY(!FindOtherInstance(QString()));
    // With nothing but ourselves matching, EndOtherInstances reports success within its one-second
    // bound.
    QVERIFY(EndOtherInstances(ownPath(), std::chrono::seconds(1)));
}

void tst_UnInstallProcesses::findsAndEndsOneOther() {
    Others others;
    QProcess* other = others.start();
    QVERIFY(other);

    TProcessRecord record;
    // Only the file name counts, in any letter case; the folder does not.
    const QString elsewhere =
        QStringLiteral("/no/such/folder/") + QFileInfo(ownPath()).fileName().toLower();
    // The lower-case name in a missing folder still finds the upper-case copy, so both folder and
    // letter case are ignored.
    QVERIFY(FindOtherInstance(elsewhere, &record));
    QCOMPARE(record.ProcessId, other->processId());
    // ExeFile holds the other process's own file name, in its own letter case.
    QCOMPARE(record.ExeFile, QFileInfo(ownPath()).fileName().toUpper());

    KillOtherInstance(ownPath());
    QVERIFY(other->waitForFinished(10000));
    others.settle();
    QVERIFY(!FindOtherInstance(ownPath()));
}

void tst_UnInstallProcesses::endsOnePerCall() {
    Others others;
    QVERIFY(others.start());
    QVERIFY(others.start());

    // With two copies running, one call ends exactly one: the count drops from 2 to 1 and the
    // other is still found.
    KillOtherInstance(ownPath());
    QTRY_COMPARE_WITH_TIMEOUT(others.running(), 1, 10000);
    others.settle();
    QVERIFY(FindOtherInstance(ownPath()));
    KillOtherInstance(ownPath());
    QTRY_COMPARE_WITH_TIMEOUT(others.running(), 0, 10000);

    QVERIFY(others.start());
    QVERIFY(others.start());
    // Two fresh copies are both ended within the ten-second bound, and the call reports success.
    QVERIFY(EndOtherInstances(ownPath(), std::chrono::seconds(10)));
    QTRY_COMPARE_WITH_TIMEOUT(others.running(), 0, 10000);
}

void tst_UnInstallProcesses::endingAllStopsAtItsBound() {
    // A process that never goes (another user's, or one the system will not end).
    int calls = 0;
    QElapsedTimer timer;
    timer.start();
    // The first callback reports whether processes remain and the second is the ending step.
    // Because the check is always true, the loop must give up after its 300 ms bound and return
    // false, having run the step at least once, 20 ms apart.
    QVERIFY(!RepeatUntilNoneLeft([] { return true; }, [&calls] { ++calls; },
                                 std::chrono::milliseconds(300), std::chrono::milliseconds(20)));
    QVERIFY(timer.elapsed() >= 300);
    QVERIFY(calls >= 1);

    calls = 0;
    int left = 3;
    // left starts at 3 and each step lowers it by one. The check turns false after three steps, so
    // the loop returns true with calls equal to 3, long before its bound.
    QVERIFY(RepeatUntilNoneLeft([&left] { return left > 0; }, [&] { ++calls, --left; },
                                std::chrono::seconds(10), std::chrono::milliseconds(1)));
    QCOMPARE(calls, 3);
}

QTEST_GUILESS_MAIN(tst_UnInstallProcesses)
#include "tst_UnInstallProcesses.moc"
