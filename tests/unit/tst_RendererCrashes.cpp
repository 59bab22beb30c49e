/*
 * Table-driven checks of how RendererCrashes picks a recovery for each renderer death from the gap
 * since the previous death. A death 60000 ms or more after the one before reloads, and so does the
 * first death. A death sooner than that asks. Each row feeds its death times in order to a fresh
 * instance and compares each returned Recovery as an int.
 */
#include "web/PageRecovery.h"

#include <QTest>

using web::RendererCrashes;
using Recovery = RendererCrashes::Recovery;

class tst_RendererCrashes : public QObject {
    Q_OBJECT

private slots:
    void recoveryFollowsTheTimeSinceTheLastDeath_data();
    void recoveryFollowsTheTimeSinceTheLastDeath();
};

void tst_RendererCrashes::recoveryFollowsTheTimeSinceTheLastDeath_data() {
    QTest::addColumn<QList<qint64>>("deathsMs");
    QTest::addColumn<QList<int>>("recoveries");
    // The expected recoveries are held as ints, so the column can be a plain QList<int>.
    const int reload = int(Recovery::Reload);
    const int ask = int(Recovery::AskToReload);
    QTest::newRow("first death reloads") << QList<qint64>{5000} << QList<int>{reload};
    QTest::newRow("first death at the clock's start reloads")
        << QList<qint64>{0} << QList<int>{reload};
    QTest::newRow("again within the minute asks")
        << QList<qint64>{1000, 60999} << QList<int>{reload, ask};
    QTest::newRow("again after exactly a minute reloads")
        << QList<qint64>{1000, 61000} << QList<int>{reload, reload};
    // The gaps are 50000, 50000 and 100000 ms. The third death still asks, though 100000 ms have
    // passed since the first, because only the gap to the previous death counts.
    QTest::newRow("each death counts from the one before")
        << QList<qint64>{0, 50000, 100000, 200000} << QList<int>{reload, ask, ask, reload};
}

void tst_RendererCrashes::recoveryFollowsTheTimeSinceTheLastDeath() {
    QFETCH(QList<qint64>, deathsMs);
    QFETCH(QList<int>, recoveries);
    RendererCrashes crashes;
    for (int i = 0; i < deathsMs.size(); ++i)
        QCOMPARE(int(crashes.crashed(deathsMs[i])), recoveries[i]);

    // A shorter window, as a test of a window uses.
    RendererCrashes quick(100);
    QCOMPARE(quick.crashed(0), Recovery::Reload);
    QCOMPARE(quick.crashed(99), Recovery::AskToReload);
    // 99 ms after the death at 0 falls inside the 100 ms window. 199 is exactly 100 after 99, so
    // the boundary itself reloads.
    QCOMPARE(quick.crashed(199), Recovery::Reload);
}

QTEST_GUILESS_MAIN(tst_RendererCrashes)
#include "tst_RendererCrashes.moc"
