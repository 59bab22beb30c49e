/*
 * Tests the shown-popup history, a string of ids each followed by a comma: PopupListAppend adds an
 * id and trims the front, PopupListContains finds whole entries, and AddPopupToHistory and
 * IsPopupShown keep the list as PopupList in the History section of an ini file. The rows fix a
 * 250-character limit after appending and a 259-character limit on what is read of an existing
 * list.
 */
#include "popup/PopupHistory.h"

#include "tests/support/TestHome.h"

#include <QFile>
#include <QTest>

#include <limits>

namespace {

// The entries first..last, each followed by a comma.
QString entries(int first, int last) {
    // For example entries(1, 3) is "1,2,3,"; six-digit ids take seven characters each.
    QString list;
    for (int id = first; id <= last; ++id)
        list += QString::number(id) + u',';
    return list;
}

} // namespace

class tst_PopupHistory : public QObject {
    Q_OBJECT
private slots:
    void append_data();
    void append();
    void contains_data();
    void contains();
    void storedInTheIniFile();
};

void tst_PopupHistory::append_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<qint32>("id");
    QTest::addColumn<QString>("expected");

    // 248 characters, so appending "1," reaches exactly 250 and "22," reaches 251.
    const QString long248 = QString(247, u'9') + u',';
    QTest::newRow("first entry") << QString() << 7 << QStringLiteral("7,");
    QTest::newRow("zero and negative ids") << QStringLiteral("0,") << -5 << QStringLiteral("0,-5,");
    QTest::newRow("smallest id") << QString() << std::numeric_limits<qint32>::min()
                                 << QStringLiteral("-2147483648,");
    // Nothing is deduplicated or repaired: a repeat is appended, and a list without a final comma
    // runs straight into the new id.
    QTest::newRow("duplicates are appended") << QStringLiteral("3,") << 3 << QStringLiteral("3,3,");
    QTest::newRow("hand-edited list without final comma")
        << QStringLiteral("12,15") << 16 << QStringLiteral("12,1516,");
    QTest::newRow("250 characters stay") << long248 << 1 << long248 + QStringLiteral("1,");
    QTest::newRow("251 characters are trimmed") << long248 << 22 << QStringLiteral("22,");
    // 35 seven-character entries plus "100036," make 252; the first 100 characters, 14 entries and
    // the "10" of 100015, go, then the rest through the next comma, leaving 100016 onward.
    QTest::newRow("worked example") << entries(100001, 100035) << 100036 << entries(100016, 100036);
    // The 100th character is a comma: the cut ends an entry and one more whole entry goes.
    QTest::newRow("cut on an entry boundary")
        << QString(99, u'1') + QStringLiteral(",22,") + QString(145, u'3') + u',' << 4
        << QString(145, u'3') + QStringLiteral(",4,");
    // Cutting 100 characters leaves 200 eights and "5,"; dropping through the first comma then
    // leaves nothing.
    QTest::newRow("no comma left after the cut") << QString(300, u'8') << 5 << QString();
    // Cut after 259 characters inside the entry 100037, whose rest "10003" takes the new id.
    QTest::newRow("hand-edited value beyond the read limit")
        << QStringLiteral("1,") + entries(100001, 100040) << 9
        << entries(100016, 100036) + QStringLiteral("100039,");
}

void tst_PopupHistory::append() {
    QFETCH(QString, list);
    QFETCH(qint32, id);
    QFETCH(QString, expected);
    const QString appended = PopupListAppend(list, id);
    QCOMPARE(appended, expected);
    QVERIFY(appended.size() <= PopupListTrimLength);
}

void tst_PopupHistory::contains_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<qint32>("id");
    QTest::addColumn<bool>("shown");

    QTest::newRow("empty list") << QString() << 0 << false;
    QTest::newRow("first entry") << QStringLiteral("15,25,") << 15 << true;
    QTest::newRow("last entry") << QStringLiteral("15,25,") << 25 << true;
    QTest::newRow("whole entries only") << QStringLiteral("15,25,") << 5 << false;
    QTest::newRow("no final comma") << QStringLiteral("12,15") << 15 << true;
    QTest::newRow("zero") << QStringLiteral("4,0,") << 0 << true;
    QTest::newRow("negative") << QStringLiteral("-3,") << -3 << true;
    QTest::newRow("sign matters") << QStringLiteral("-3,") << 3 << false;
    // Only 259 characters are read, ending in the "4" of the entry 45, so 4 matches and 45 does
    // not.
    QTest::newRow("entry cut by the read limit matches shorter")
        << QString(257, u'1') + QStringLiteral(",45,") << 4 << true;
    QTest::newRow("beyond the read limit")
        << QString(257, u'1') + QStringLiteral(",45,") << 45 << false;
}

void tst_PopupHistory::contains() {
    QFETCH(QString, list);
    QFETCH(qint32, id);
    QFETCH(bool, shown);
    QCOMPARE(PopupListContains(list, id), shown);
}

void tst_PopupHistory::storedInTheIniFile() {
    TestHome home;
    const QString ini = home.file(QStringLiteral("vyrn.ini"));
    QVERIFY(!IsPopupShown(ini, 7));

    AddPopupToHistory(ini, 7);
    AddPopupToHistory(ini, -2);
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The write leaves exactly one section and key, in this byte form.
    QCOMPARE(file.readAll(), QByteArray("[History]\nPopupList=7,-2,\n"));
    QVERIFY(IsPopupShown(ini, 7));
    QVERIFY(IsPopupShown(ini, -2));
    // 2 is not found though "-2," contains "2,": matching is on whole entries, sign included.
    QVERIFY(!IsPopupShown(ini, 2));
}

QTEST_GUILESS_MAIN(tst_PopupHistory)
#include "tst_PopupHistory.moc"
