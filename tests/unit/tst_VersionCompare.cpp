/*
 * Tests IsNewerVersion, which reports whether the remote version string is newer than the local
 * one, and the EConvertError it throws for a part that is not a decimal 32-bit int. The rows show
 * that parts are split on dots and that empty or blank-only parts are dropped. Parts are compared
 * as numbers from the first on. A remote whose part count differs from the local one is reported
 * not newer. Parts are converted only as far as the comparison needs, so a bad part after the
 * deciding one raises nothing.
 */
#include "launcher/VersionCompare.h"

#include <QTest>

class tst_VersionCompare : public QObject {
    Q_OBJECT
private slots:
    void compares_data();
    void compares();
    void conversionErrorNamesThePart_data();
    void conversionErrorNamesThePart();
};

void tst_VersionCompare::compares_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<bool>("newer");

    QTest::newRow("newer minor") << "1.4.0.0"
                                 << "1.5.0.0" << true;
    QTest::newRow("same") << "1.4.0.0"
                          << "1.4.0.0" << false;
    QTest::newRow("first part decides") << "2.0.0.0"
                                        << "1.5.0.0" << false;
    // The counts are four against three, and the answer is false even though 1.4.1 is higher than
    // 1.4.0 by value.
    QTest::newRow("three parts against four") << "1.4.0.0"
                                              << "1.4.1" << false;
    QTest::newRow("empty remote") << "1.4.0.0"
                                  << "" << false;
    QTest::newRow("only dots") << "1.4.0.0"
                               << "..." << false;
    // Dropping the empty part leaves 1,5,0 against 1,4,0, so the counts match and 5 against 4
    // decides.
    QTest::newRow("empty parts dropped") << "1.4.0"
                                         << "1..5.0" << true;
    // With a four-part local, the dropped part is not replaced by a zero. The counts stay at four
    // against three and the result is false.
    QTest::newRow("empty part does not pad") << "1.4.0.0"
                                             << "1..5.0" << false;
    // The parts are ' 1', '  5', '0' and ' 0'. Leading blanks convert, so 5 against 4 decides.
    QTest::newRow("leading blanks skipped") << "1.4.0.0"
                                            << " 1.  5.0. 0" << true;
    QTest::newRow("blank-only part dropped") << "1.4.0"
                                             << "1. .5.0" << true;
    QTest::newRow("later part decides") << "1.4.0.9"
                                        << "1.4.1.0" << true;
    // Compared as text, '9' would sort after '10'. As numbers, 9 < 10.
    QTest::newRow("numeric, not text, order") << "1.9.0.0"
                                              << "1.10.0.0" << true;
    QTest::newRow("leading zeros") << "1.4.0.0"
                                   << "01.05.00.00" << true;
    // A leading '+' converts. The fourth part, 1 against 0, decides.
    QTest::newRow("explicit sign") << "1.4.0.0"
                                   << "+1.+4.+0.+1" << true;
    QTest::newRow("negative part") << "1.4.0.0"
                                   << "1.-5.0.0" << false;
    QTest::newRow("largest integer") << "1.4.0.0"
                                     << "1.2147483647.0.0" << true;
    // The second part already decides, 5 against 4, so the 'x' is never converted and no error is
    // thrown.
    QTest::newRow("undecided part never read") << "1.4.0.0"
                                               << "1.5.x.0" << true;
    QTest::newRow("older decides before bad part") << "1.4.0.0"
                                                   << "1.3.x.0" << false;
    QTest::newRow("single part") << "7"
                                 << "8" << true;
}

void tst_VersionCompare::compares() {
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(bool, newer);
    QCOMPARE(IsNewerVersion(local, remote), newer);
}

void tst_VersionCompare::conversionErrorNamesThePart_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("part");

    // The message must quote the offending part exactly as it stands, blanks and signs included.
    QTest::newRow("letter in fourth part") << "1.4.0.0"
                                           << "1.4.0.x"
                                           << "x";
    // A trailing blank is rejected, unlike a leading one, and the quoted part keeps it: '4 '.
    QTest::newRow("trailing blank") << "1.4.0.0"
                                    << "1.4 .0.0"
                                    << "4 ";
    QTest::newRow("sign alone") << "1.4.0.0"
                                << "-.4.0.0"
                                << "-";
    // 2147483648 is one past the largest 32-bit int, which the compares rows accept.
    QTest::newRow("beyond 32 bits") << "1.4.0.0"
                                    << "1.2147483648.0.0"
                                    << "2147483648";
    QTest::newRow("below 32 bits") << "1.4.0.0"
                                   << "1.-2147483649.0.0"
                                   << "-2147483649";
    QTest::newRow("hex is not decimal") << "1.4.0.0"
                                        << "1.0x5.0.0"
                                        << "0x5";
    // Local parts are converted too, and their errors are named the same way.
    QTest::newRow("bad local part") << "1.a.0.0"
                                    << "1.4.0.0"
                                    << "a";
    QTest::newRow("wide digit") << "1.4.0.0" << QString::fromUtf8("1.\xef\xbc\x95.0.0")
                                << QString::fromUtf8("\xef\xbc\x95");
}

void tst_VersionCompare::conversionErrorNamesThePart() {
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(QString, part);
    // Any normal return fails the row. Only an EConvertError passes, and its message must contain
    // the part in single quotes. The message is printed when the check fails.
    try {
        IsNewerVersion(local, remote);
        QFAIL("no conversion error");
    } catch (const EConvertError& error) {
        QVERIFY2(error.Message().contains(QLatin1Char('\'') + part + QLatin1Char('\'')),
                 qPrintable(error.Message()));
    }
}

QTEST_GUILESS_MAIN(tst_VersionCompare)
#include "tst_VersionCompare.moc"
