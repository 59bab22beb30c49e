/*
 * Exercises the process-wide login state: four string fields reached through free getter and
 * setter functions, the extraction of the server id and user name from a URL by key and end
 * marker, and ASCII-only case conversion. The stateFields table pairs each field's getter and
 * setter so the emptiness, replacement and concurrency slots treat all four alike. QTest runs the
 * slots in declaration order against one shared state, so stateStartsEmpty must come before any
 * setter, and every slot that writes a field leaves it empty again.
 */
#include "common/uPublicUnit.h"

#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Builds a QString from a null-terminated UTF-16 literal, so rows can hold surrogate pairs and
// non-Latin-1 text without passing through an 8-bit encoding.
QString text(const char16_t* s) {
    return QString::fromUtf16(s);
}

// One login-state field as plain function pointers; name serves both as the QVERIFY2 failure
// message and as the prefix of the values written.
struct StateField {
    const char* name;
    QString (*get)();
    void (*set)(const QString&);
};

// Every loop over the state uses exactly these four entries, so a field added here joins the
// emptiness, replacement and concurrency checks.
const StateField stateFields[] = {
    {"GameUrl", &GameUrl, &SetGameUrl},
    {"UserName", &UserName, &SetUserName},
    {"ServerId", &ServerId, &SetServerId},
    {"UserCookie", &UserCookie, &SetUserCookie},
};

} // namespace

class tst_LoginState : public QObject {
    Q_OBJECT
private slots:
    // Runs first: nothing has written the state yet.
    void stateStartsEmpty();
    void fieldFromUrl_data();
    void fieldFromUrl();
    void asciiCase_data();
    void asciiCase();
    void writesReplaceWholeValue();
    void readerSeesOnlyWholeValues();
};

void tst_LoginState::stateStartsEmpty() {
    for (const StateField& field : stateFields)
        QVERIFY2(field.get().isEmpty(), field.name);
}

// The server id lies between "server_id=" and "&platform=Zorbel", the user name between "user="
// and "&time=": the first end marker after the key, found by text alone.
void tst_LoginState::fieldFromUrl_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("value");

    const auto row = [](const char* field, const char* name, const char16_t* url,
                        const char16_t* value) {
        QTest::addRow("%s: %s", field, name)
            << QString::fromLatin1(field) << text(url) << text(value);
    };
    row("server", "query field", u"http://g/x?server_id=s12&platform=Zorbel&x=1", u"s12");
    row("server", "empty value", u"server_id=&platform=Zorbel", u"");
    row("server", "no end marker", u"server_id=5", u"");
    row("server", "end marker only before", u"&platform=Zorbel&server_id=5", u"");
    // A marker follows the key here, yet the expected value is empty: the marker that counts for
    // the server id is the first one in the whole text, which lies before the key.
    row("server", "first end marker before, second after",
        u"?a=1&platform=Zorbel&server_id=5&platform=Zorbel", u"");
    row("server", "end marker without key", u"?a=1&platform=Zorbel", u"");
    row("server", "key is case-sensitive", u"Server_Id=7&platform=Zorbel", u"");
    row("server", "end marker is case-sensitive", u"server_id=7&platform=zorbel", u"");
    // The key is found as plain text, so it also matches inside game_server_id= and the value
    // after it is returned.
    row("server", "inside a longer key", u"?game_server_id=9&platform=Zorbel", u"9");
    // Everything from the first key up to the marker is kept, including a second key, an ampersand
    // or an equals sign.
    row("server", "first key wins", u"server_id=1&server_id=2&platform=Zorbel", u"1&server_id=2");
    row("server", "ampersand and equals kept", u"server_id=a&b=c&platform=Zorbel", u"a&b=c");
    row("server", "percent escapes kept", u"server_id=s%2012&platform=Zorbel", u"s%2012");
    row("server", "longer end marker", u"server_id=3&platform=Zorbel2", u"3");
    row("server", "fragment is text too", u"http://g/#server_id=4&platform=Zorbel", u"4");
    // Positions are UTF-16 code units: a surrogate pair counts two, so it must not shift the cut.
    row("server", "surrogate pair before key", u"\U0001F600?server_id=s1&platform=Zorbel", u"s1");
    row("server", "non-ASCII before key", u"http://g/\u00FCber?server_id=s2&platform=Zorbel",
        u"s2");
    row("server", "surrogate pair in value", u"server_id=a\U0001F600b&platform=Zorbel",
        u"a\U0001F600b");
    row("server", "empty url", u"", u"");
    row("user", "query field", u"?user=abc&time=1", u"abc");
    row("user", "no end marker", u"?user=abc", u"");
    row("user", "empty value", u"?user=&time=1", u"");
    row("user", "end marker without key", u"?a=1&time=1", u"");
    row("user", "inside a longer key", u"?login_user=abc&time=1", u"abc");
    // "username=" does not contain "user=", so the search passes it and finds the later key,
    // giving "y".
    row("user", "username= is not user=", u"?username=x&user=y&time=1", u"y");
    row("user", "undecoded", u"?user=a%20b&time=1", u"a%20b");
    row("user", "end marker only before", u"&time=1&user=abc", u"");
    row("user", "key is case-sensitive", u"?USER=abc&time=1", u"");
    row("user", "end marker is case-sensitive", u"?user=abc&TIME=1", u"");
    row("user", "first end marker after key", u"?user=a&time=1&time=2", u"a");
    row("user", "surrogate pair before key", u"\U0001F600\U0001F600?user=bob&time=1", u"bob");
    row("user", "non-ASCII name", u"?user=\u5F20\u4E09&time=1", u"\u5F20\u4E09");
}

void tst_LoginState::fieldFromUrl() {
    QFETCH(QString, field);
    QFETCH(QString, url);
    QFETCH(QString, value);
    QCOMPARE(field == QLatin1String("server") ? GetServerIdFromUrl(url) : GetUserNameFromUrl(url),
             value);
}

void tst_LoginState::asciiCase_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");

    const auto row = [](const char* name, const char16_t* in, const char16_t* lo,
                        const char16_t* up) {
        QTest::newRow(name) << text(in) << text(lo) << text(up);
    };
    row("letters", u"AbCxYz", u"abcxyz", u"ABCXYZ");
    // '@' and '[' lie just below and above A to Z, '`' and '{' just below and above a to z, so an
    // off-by-one range check would change them.
    row("neighbours of the ranges", u"@[`{", u"@[`{", u"@[`{");
    row("digits and signs", u"s12-_=&", u"s12-_=&", u"S12-_=&");
    row("Latin-1 letters stay", u"\u00C4\u00E4\u00DF", u"\u00C4\u00E4\u00DF",
        u"\u00C4\u00E4\u00DF");
    row("dotted I and dotless i stay", u"\u0130\u0131", u"\u0130\u0131", u"\u0130\u0131");
    row("surrogate pair stays", u"a\U0001F600Z", u"a\U0001F600z", u"A\U0001F600Z");
    row("empty", u"", u"", u"");
}

void tst_LoginState::asciiCase() {
    QFETCH(QString, input);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QCOMPARE(LowerCase(input), lower);
    QCOMPARE(UpperCase(input), upper);
}

// Each setter must replace the stored value whole, and setting a null QString must read back as
// empty; the value written is the field name plus "-first", e.g. "GameUrl-first".
void tst_LoginState::writesReplaceWholeValue() {
    for (const StateField& field : stateFields) {
        const QString first = QString::fromLatin1(field.name) + QStringLiteral("-first");
        field.set(first);
        QCOMPARE(field.get(), first);
        field.set(QString());
        QVERIFY2(field.get().isEmpty(), field.name);
    }
    // Writing the cookie must leave the user name untouched, so the fields are stored apart; the
    // cookie is cleared again so the next slot starts empty.
    SetUserCookie(QStringLiteral("a=1"));
    QCOMPARE(UserName(), QString());
    QCOMPARE(UserCookie(), QStringLiteral("a=1"));
    SetUserCookie(QString());
}

// A writer alternates two long values while this thread reads: every read is one of them whole.
void tst_LoginState::readerSeesOnlyWholeValues() {
    // The two values differ in both length and content, so a read that mixes old and new data, or
    // one length with the other's characters, equals neither.
    const QString a(64 * 1024, QLatin1Char('a'));
    const QString b(48 * 1024, QLatin1Char('b'));
    for (const StateField& field : stateFields) {
        field.set(a);
        std::atomic<bool> stop{false};
        std::atomic<int> writes{0};
        std::thread writer([&] {
            while (!stop.load()) {
                // Fresh strings each time, so no two writes share their data.
                field.set(writes.load() % 2 ? QString(b.constData(), b.size())
                                            : QString(a.constData(), a.size()));
                ++writes;
            }
        });
        int reads = 0;
        int torn = 0;
        QElapsedTimer clock;
        clock.start();
        // Runs until at least 2000 writes and 2000 reads have happened, but gives up after 20
        // seconds so a slow run fails the count check below instead of hanging.
        while ((writes.load() < 2000 || reads < 2000) && clock.elapsed() < 20000) {
            const QString value = field.get();
            if (value != a && value != b)
                ++torn;
            ++reads;
        }
        // The writer is stopped and joined before the field is cleared, otherwise its next write
        // could put a value back after the reset.
        stop = true;
        writer.join();
        field.set(QString());
        QVERIFY2(writes.load() >= 2000 && reads >= 2000, field.name);
        QVERIFY2(torn == 0, field.name);
    }
}

QTEST_GUILESS_MAIN(tst_LoginState)
#include "tst_LoginState.moc"
