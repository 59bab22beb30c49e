/*
 * Tests AutoResetEvent and Synchronize across threads. The event test checks timeouts, that
 * repeated Set calls with no waiter leave one pending signal, and that Set wakes a thread blocked
 * in Wait. The Synchronize test calls it from a worker thread. It expects the function to run on
 * the thread of the context object, here the test's thread, and to have finished before
 * Synchronize returns. It also expects an exception thrown by the function to reach the caller.
 */
#include "common/AutoResetEvent.h"
#include "common/Synchronize.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

class tst_ThreadSync : public QObject {
    Q_OBJECT
private slots:
    void autoResetEvent();
    void synchronizeRunsOnTheContextThreadAndRethrows();
};

void tst_ThreadSync::autoResetEvent() {
    AutoResetEvent event;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(event.Wait(100), AutoResetEvent::WaitResult::TimedOut);
    // Checking 90 rather than 100 leaves room for timer granularity.
    QVERIFY(clock.elapsed() >= 90);

    // A signal with nobody waiting stays pending, wakes one wait and is gone; it does not count.
    event.Set();
    event.Set();
    QCOMPARE(event.Wait(0), AutoResetEvent::WaitResult::Signalled);
    QCOMPARE(event.Wait(0), AutoResetEvent::WaitResult::TimedOut);

    std::atomic<bool> woken{false};
    QThread* waiter = QThread::create(
        [&] { woken = event.Wait(10000) == AutoResetEvent::WaitResult::Signalled; });
    waiter->start();
    // The pause makes it likely that the thread is already blocked in Wait when Set comes. That
    // way this step tests waking a waiter, not a pending signal.
    QTest::qWait(50);
    clock.restart();
    event.Set();
    QVERIFY(waiter->wait(5000));
    delete waiter;
    QVERIFY(woken);
    // Well before the waiter's own 10 s, also on a loaded machine.
    QVERIFY(clock.elapsed() < 5000);
}

void tst_ThreadSync::synchronizeRunsOnTheContextThreadAndRethrows() {
    QObject context;
    QThread* runOn = nullptr;
    bool finishedBeforeReturn = false;
    QString caught;
    QThread* worker = QThread::create([&] {
        bool done = false;
        Synchronize(&context, [&] {
            runOn = QThread::currentThread();
            done = true;
        });
        finishedBeforeReturn = done;
        try {
            Synchronize(&context, [] { throw std::runtime_error("window failed"); });
        } catch (const std::runtime_error& error) {
            caught = QString::fromUtf8(error.what());
        }
    });
    worker->start();
    // QTRY_VERIFY keeps processing this thread's events while it polls. The context object lives
    // on this thread, so the worker's queued function can run here while the worker blocks.
    QTRY_VERIFY(worker->isFinished());
    delete worker;
    QCOMPARE(runOn, QThread::currentThread());
    QVERIFY(finishedBeforeReturn);
    QCOMPARE(caught, QStringLiteral("window failed"));
}

QTEST_GUILESS_MAIN(tst_ThreadSync)
#include "tst_ThreadSync.moc"
