/*
 * Tests SelectPopup, which parses a popup feed, walks the children of the first list element under
 * the document element in order and fills a TPopupData from the first item that is not yet shown,
 * whose times admit the given moment and whose url is a web address. The shown check is a
 * callback, here built from PopupListContains over a comma list, so the rows exercise parsing and
 * filtering without an ini file. The other slots check that the record is reset when nothing is
 * chosen and that entity-expansion and very deep documents are refused within five seconds.
 */
#include "popup/PopupFeed.h"
#include "popup/PopupHistory.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

const QDateTime Now(QDate(2013, 6, 1), QTime(12, 0));

// <r><list>items</list></r>
QByteArray feed(const QByteArray& items) {
    return "<?xml version=\"1.0\"?><r><status>1</status><list>" + items + "</list></r>";
}

QByteArray item(const QByteArray& content) {
    return "<item>" + content + "</item>";
}

// What one row expects; the value fields are compared only when chosen is true, and a default
// Expected means nothing is chosen.
struct Expected {
    bool chosen = false;
    QString url;
    qint32 id = 0;
    qint32 delay = 0;
    qint32 width = 0;
    qint32 height = 0;
};

} // namespace

Q_DECLARE_METATYPE(Expected)

class tst_PopupFeed : public QObject {
    Q_OBJECT
private slots:
    void selection_data();
    void selection();
    void recordIsClearedFirst();
    void hostileDocumentsEndQuickly_data();
    void hostileDocumentsEndQuickly();
};

void tst_PopupFeed::selection_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("history");
    QTest::addColumn<Expected>("expected");

    const QByteArray a = "<url>http://n/a?</url><id>5</id>";
    const QByteArray b =
        "<url>http://n/b?</url><id>6</id><starttime>2013-06-02 00:00:00</starttime>";
    const QByteArray c = "<url>http://n/c?</url><id>7</id><endtime>2013-05-31 23:59:59</endtime>";
    const QByteArray d = "<url>http://n/d?</url><id>8</id><starttime></starttime>"
                         "<endtime>2013-06-30 23:59:59</endtime><delay>60000</delay>";
    const QByteArray e = "<url>http://n/<b>e</b></url><id>9</id>";
    const Expected chosenD{true, QStringLiteral("http://n/d?"), 8, 60000, 0, 0};
    // a is skipped since id 5 is in the history, b starts after Now, c ended before it, and d has
    // an empty start, a later end and delay 60000, so d is chosen with width and height 0; e,
    // whose url holds a nested element, is never reached.
    QTest::newRow("worked example")
        << feed(item(a) + item(b) + item(c) + item(d) + item(e)) << QStringLiteral("5,") << chosenD;
    // The same nested url on an item the history skips still ends the selection, so the qualifying
    // d after it is not chosen.
    QTest::newRow("url of a passed-over item is still read")
        << feed(item("<url>http://n/<b>a</b></url><id>5</id>") + item(d)) << QStringLiteral("5,")
        << Expected{};

    const Expected none;
    QTest::newRow("empty body") << QByteArray() << QString() << none;
    QTest::newRow("HTML error page")
        << QByteArray("<html><body><h1>502 Bad Gateway</h1><br></body></html>") << QString()
        << none;
    QTest::newRow("no list") << QByteArray("<r><status>0</status></r>") << QString() << none;
    QTest::newRow("list is not the document element's child")
        << QByteArray("<r><x><list>" + item(d) + "</list></x></r>") << QString() << none;
    QTest::newRow("list name is exact")
        << QByteArray("<r><List>" + item(d) + "</List></r>") << QString() << none;
    QTest::newRow("only empty elements, comments and text")
        << feed("<item/><item></item><!-- c --><item> </item>text") << QString() << none;
    // Only the first list is read: it is empty, so the item in the second is never seen.
    QTest::newRow("the first list counts")
        << QByteArray("<r><list/><list>" + item(d) + "</list></r>") << QString() << none;

    // A missing or unreadable delay is expected as -1, while a missing or unreadable width or
    // height, or an unreadable id, reads as 0.
    const auto chosen = [](const QString& url, qint32 id, qint32 delay = -1, qint32 width = 0,
                           qint32 height = 0) {
        return Expected{true, url, id, delay, width, height};
    };
    QTest::newRow("items of any name") << feed("<notice><url>http://n/x</url><id>3</id></notice>")
                                       << QString() << chosen(QStringLiteral("http://n/x"), 3);
    QTest::newRow("pretty-printed feed")
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<r>\n  <list>\n    <item>\n      <url>http://n/x</url>\n"
               "      <id>\n      </id>\n      <delay>5000</delay>\n    </item>\n  </list>\n</r>\n")
        << QString() << chosen(QStringLiteral("http://n/x"), 0, 5000);
    // Fields may come in any order, negative ids are kept and entity references in the text are
    // decoded.
    QTest::newRow("all fields")
        << feed(item("<height>128</height><width>246</width><delay>0</delay><id>-4</id>"
                     "<url>https://n/x?a=1&amp;b=2&amp;</url>"))
        << QString() << chosen(QStringLiteral("https://n/x?a=1&b=2&"), -4, 0, 246, 128);
    QTest::newRow("CDATA text") << feed(
                                       item("<url><![CDATA[http://n/x?a=1&b=2&]]></url><id>3</id>"))
                                << QString() << chosen(QStringLiteral("http://n/x?a=1&b=2&"), 3);
    QTest::newRow("blanks and line breaks around the address are dropped")
        << feed(item("<url>\n      http://n/x?a=1 \r\n\t</url><id>3</id>")) << QString()
        << chosen(QStringLiteral("http://n/x?a=1"), 3);
    QTest::newRow("first element of a name counts")
        << feed(item("<url>http://n/1</url><url>http://n/2</url><id>3</id><id>4</id>")) << QString()
        << chosen(QStringLiteral("http://n/1"), 3);
    // Values that do not parse as a 32-bit integer, as 2147483648 one past the largest, fall back
    // to 0, or to -1 for the delay.
    QTest::newRow("numbers that are not 32-bit integers")
        << feed(item("<url>http://n/x</url><id>2147483648</id><delay>soon</delay>"
                     "<width>12px</width><height>0x10</height>"))
        << QString() << chosen(QStringLiteral("http://n/x"), 0);
    QTest::newRow("32-bit limits")
        << feed(item("<url>http://n/x</url><id>-2147483648</id><delay>2147483647</delay>"))
        << QString() << chosen(QStringLiteral("http://n/x"), -2147483647 - 1, 2147483647);
    // An unreadable id reads as 0, which the history "0," marks as shown, so the second item is
    // taken.
    QTest::newRow("id 0 counts as shown once 0 is in the history")
        << feed(item("<url>http://n/x</url><id>x</id>") + item("<url>http://n/y</url><id>2</id>"))
        << QStringLiteral("0,") << chosen(QStringLiteral("http://n/y"), 2);
    QTest::newRow("two items with a shown id")
        << feed(item("<url>http://n/x</url><id>2</id>") + item("<url>http://n/y</url><id>2</id>"))
        << QStringLiteral("2,") << none;
    QTest::newRow("first chosen item wins")
        << feed(item("<url>http://n/x</url><id>1</id>") + item("<url>http://n/y</url><id>2</id>"))
        << QString() << chosen(QStringLiteral("http://n/x"), 1);

    const auto timed = [](const char* start, const char* end) {
        return feed(item(QByteArray("<url>http://n/x</url><id>1</id><starttime>") + start +
                         "</starttime><endtime>" + end + "</endtime>"));
    };
    QTest::newRow("within its times") << timed("2013-06-01 11:59:59", "2013-06-01 12:00:01")
                                      << QString() << chosen(QStringLiteral("http://n/x"), 1);
    // Both bounds are inclusive: a start and an end equal to Now still select the item.
    QTest::newRow("start and end equal to now")
        << timed("2013-06-01 12:00:00", "2013-06-01 12:00:00") << QString()
        << chosen(QStringLiteral("http://n/x"), 1);
    QTest::newRow("not started") << timed("2013-06-01 12:00:01", "") << QString() << none;
    QTest::newRow("expired") << timed("", "2013-06-01 11:59:59") << QString() << none;
    // A date without a time is treated as unreadable and imposes no limit, though read as dates
    // these would exclude the item.
    QTest::newRow("a date alone is no time") << timed("2013-06-02", "2013-05-01") << QString()
                                             << chosen(QStringLiteral("http://n/x"), 1);
    QTest::newRow("unreadable times are no restriction")
        << timed("not before next week", "no end date at all") << QString()
        << chosen(QStringLiteral("http://n/x"), 1);
    QTest::newRow("the history is tested before the times")
        << feed(item("<url>http://n/x</url><id>1</id><starttime><b/></starttime>"))
        << QStringLiteral("1,") << none;

    // A nested element or comment inside a field's text ends the whole selection, so later items
    // that would qualify are not chosen either.
    QTest::newRow("nested element in a text ends the selection")
        << feed(item("<url>http://n/x</url><id>1</id><delay><b>5</b></delay>") +
                item("<url>http://n/y</url><id>2</id>"))
        << QString() << none;
    QTest::newRow("comment in a text ends the selection")
        << feed(item("<url>http://n/x<!-- c --></url><id>1</id>")) << QString() << none;
    QTest::newRow("comment alone in a text ends the selection")
        << feed(item("<url>http://n/x</url><id><!-- c --></id>")) << QString() << none;

    // Relative, file, script and missing urls are passed over; the scheme check ignores case and
    // the url is returned as written.
    QTest::newRow("only web pages are opened")
        << feed(item("<url>file:///etc/passwd?</url><id>1</id>") +
                item("<url>javascript:alert(1)//</url><id>2</id>") +
                item("<url>/notice/1.html?</url><id>3</id>") + item("<id>4</id>") +
                item("<url>HTTP://n/x?</url><id>5</id>"))
        << QString() << chosen(QStringLiteral("HTTP://n/x?"), 5);
}

void tst_PopupFeed::selection() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, history);
    QFETCH(Expected, expected);

    TPopupData data;
    // The callback answers from the row's history string, captured by reference.
    const bool chosen = SelectPopup(
        xml, Now, [&](qint32 id) { return PopupListContains(history, id); }, data);
    QCOMPARE(chosen, expected.chosen);
    if (!chosen)
        return;
    QCOMPARE(data.PopupUrl, expected.url);
    QCOMPARE(data.PopupId, expected.id);
    QCOMPARE(data.PopupDelay, expected.delay);
    QCOMPARE(data.PopupWidth, expected.width);
    QCOMPARE(data.PopupHeight, expected.height);
}

// A record filled beforehand must come back zeroed when nothing is chosen, so a caller never reads
// values left from an earlier selection.
void tst_PopupFeed::recordIsClearedFirst() {
    TPopupData data{QStringLiteral("http://old"), 1, 2, 3, 4};
    QVERIFY(!SelectPopup(
        "<r/>", Now, [](qint32) { return false; }, data));
    QVERIFY(data.PopupUrl.isEmpty());
    QCOMPARE(data.PopupId, 0);
    QCOMPARE(data.PopupDelay, 0);
    QCOMPARE(data.PopupWidth, 0);
    QCOMPARE(data.PopupHeight, 0);
}

void tst_PopupFeed::hostileDocumentsEndQuickly_data() {
    QTest::addColumn<QByteArray>("xml");

    // Thirteen entities, each of the twelve upper ones ten references to the one below, so &a12;
    // would expand to 16 × 10^12 characters.
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a0 \"xxxxxxxxxxxxxxxx\">";
    for (int i = 1; i <= 12; ++i)
        bomb += "<!ENTITY a" + QByteArray::number(i) + " \"" +
                QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    // mid(21) drops the 21-character XML declaration that feed() emits, leaving the one written
    // above the DOCTYPE.
    bomb += "]>" + feed(item("<url>http://n/&a12;</url><id>1</id>")).mid(21);
    QTest::newRow("entity expansion") << bomb;

    // About 700 KB, under the size limit of a feed.
    const int levels = 100000;
    // The item before the nesting would be chosen on its own, so a false result shows the document
    // is refused as a whole.
    QTest::newRow("100,000 levels deep")
        << feed(item("<url>http://n/x</url><id>1</id>") + QByteArray("<d>").repeated(levels) +
                QByteArray("</d>").repeated(levels));
}

void tst_PopupFeed::hostileDocumentsEndQuickly() {
    QFETCH(QByteArray, xml);
    QElapsedTimer clock;
    clock.start();
    TPopupData data;
    // Nothing counts as shown, so only the refusal can make the result false.
    const bool chosen = SelectPopup(
        xml, Now, [](qint32) { return false; }, data);
    QVERIFY2(clock.elapsed() < 5000, "the document must be refused, not carried out");
    QVERIFY(!chosen);
}

QTEST_GUILESS_MAIN(tst_PopupFeed)
#include "tst_PopupFeed.moc"
