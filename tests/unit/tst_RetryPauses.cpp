/*
 * Checks that RetryPauses::next starts at the first pause, doubles it on each call and stops at
 * the ceiling. It also checks that reset starts the sequence over from the first pause, whatever
 * the pauses have grown to.
 */
#include "web/SiteRetry.h"

#include <QTest>

class tst_RetryPauses : public QObject {
    Q_OBJECT
private slots:
    void pausesGrowUpToTheCeilingAndStartOverOnAnswer_data();
    void pausesGrowUpToTheCeilingAndStartOverOnAnswer();
};

void tst_RetryPauses::pausesGrowUpToTheCeilingAndStartOverOnAnswer_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("longest");
    QTest::addColumn<QList<int>>("pauses");
    // The defaults double from 2000 up to 32000, and the next doubling, 64000, is clipped to
    // 60000.
    QTest::newRow("defaults") << web::RetryPauses::DefaultFirstMs
                              << web::RetryPauses::DefaultLongestMs
                              << QList<int>{2000, 4000, 8000, 16000, 32000, 60000, 60000};
    // 200 doubles to 400, which is clipped to 250 rather than skipping the ceiling.
    QTest::newRow("ceiling not a doubling") << 100 << 250 << QList<int>{100, 200, 250, 250};
    QTest::newRow("first is the ceiling") << 500 << 500 << QList<int>{500, 500};
}

void tst_RetryPauses::pausesGrowUpToTheCeilingAndStartOverOnAnswer() {
    QFETCH(int, first);
    QFETCH(int, longest);
    QFETCH(QList<int>, pauses);
    web::RetryPauses retry(first, longest);
    QList<int> given;
    for (qsizetype i = 0; i < pauses.size(); ++i)
        given << retry.next();
    QCOMPARE(given, pauses);
    // Reset comes after the ceiling has been reached, so this shows it clears a grown pause, not
    // merely a fresh one.
    retry.reset();
    QCOMPARE(retry.next(), first);
}

QTEST_GUILESS_MAIN(tst_RetryPauses)
#include "tst_RetryPauses.moc"
