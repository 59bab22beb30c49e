/*
 * Checks that platform::CompositorWatch notices a compositing manager started and stopped after
 * the watch was created. With none running, compositing reads false and translucency does not
 * show. Starting xcompmgr must emit compositingChanged once with true, and terminating it must
 * emit it again with false. The test is skipped when compositing is already on.
 */
#include "platform/Compositor.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// The watch follows a compositing manager that starts and ends while the program runs.
class tst_CompositorWatch : public QObject {
    Q_OBJECT
private slots:
    void followsACompositorStartingAndEnding();
};

void tst_CompositorWatch::followsACompositorStartingAndEnding() {
    platform::CompositorWatch watch;
    if (watch.compositing() == std::optional<bool>(true))
        QSKIP("a compositor already runs on this display");
    QCOMPARE(watch.compositing(), std::optional<bool>(false));
    QVERIFY(!platform::translucencyShows(watch));
    QSignalSpy changes(&watch, &platform::CompositorWatch::compositingChanged);

    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), QStringList());
    QVERIFY2(compositor.waitForStarted(5000), qPrintable(compositor.errorString()));
    QTRY_COMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QVERIFY(platform::translucencyShows(watch));

    compositor.terminate();
    QVERIFY(compositor.waitForFinished(5000));
    QTRY_COMPARE(changes.count(), 2);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
    QCOMPARE(watch.compositing(), std::optional<bool>(false));
}

QTEST_MAIN(tst_CompositorWatch)
#include "tst_CompositorWatch.moc"
