/*
 * Tests how HostSettings turns a host setting into a URL origin and builds request addresses on
 * it. The rows show Origin taking a bare host with an optional port as http, or an http or https
 * URL with a host and at most a port, lower-casing scheme and host and dropping a trailing slash;
 * every other form gives an invalid or empty URL. Address appends either an already-encoded path
 * and query, or a path plus query items that it escapes so no value can add an item or a fragment.
 * GameSiteOrigin prefers an environment variable over the value fixed at build time.
 */
#include "common/HostSettings.h"

#include <QTest>

class tst_HostSettings : public QObject {
    Q_OBJECT
private slots:
    void origin_data();
    void origin();
    void addressOnAnOrigin_data();
    void addressOnAnOrigin();
    void queryValuesCannotChangeTheQuery_data();
    void queryValuesCannotChangeTheQuery();
    void environmentOverridesTheBuild();
};

void tst_HostSettings::origin_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("origin"); // empty: not an origin

    QTest::newRow("bare host:port is http") << "127.0.0.1:18080"
                                            << "http://127.0.0.1:18080";
    QTest::newRow("bare host") << "game.example.com"
                               << "http://game.example.com";
    QTest::newRow("bare localhost:port") << "localhost:8080"
                                         << "http://localhost:8080";
    QTest::newRow("https host") << "https://game.example.com"
                                << "https://game.example.com";
    QTest::newRow("https with port") << "https://127.0.0.1:8443"
                                     << "https://127.0.0.1:8443";
    QTest::newRow("explicit http") << "http://game.example.com:81"
                                   << "http://game.example.com:81";
    QTest::newRow("scheme and host lower-cased") << "HTTPS://Game.Example.COM"
                                                 << "https://game.example.com";
    QTest::newRow("trailing slash") << "https://game.example.com/"
                                    << "https://game.example.com";
    // A bracketed IPv6 host with a port is accepted and given http like any bare host.
    QTest::newRow("bare IPv6") << "[::1]:8443"
                               << "http://[::1]:8443";
    QTest::newRow("empty") << ""
                           << "";
    // Schemes other than http and https, and any path, query, fragment, user part, non-numeric
    // port or space, make the setting no origin.
    QTest::newRow("scheme only") << "https://"
                                 << "";
    QTest::newRow("other scheme") << "ftp://game.example.com"
                                  << "";
    QTest::newRow("file scheme") << "file:///etc/passwd"
                                 << "";
    QTest::newRow("path") << "https://game.example.com/login"
                          << "";
    QTest::newRow("query") << "https://game.example.com?x=1"
                           << "";
    QTest::newRow("fragment") << "game.example.com#x"
                              << "";
    QTest::newRow("user") << "https://me@game.example.com"
                          << "";
    QTest::newRow("port not a number") << "game.example.com:http"
                                       << "";
    QTest::newRow("space in host") << "game example.com"
                                   << "";
}

void tst_HostSettings::origin() {
    QFETCH(QString, setting);
    QFETCH(QString, origin);
    const QUrl parsed = HostSettings::Origin(setting);
    if (origin.isEmpty()) {
        // A rejected setting may come back invalid or just empty; both count, and the parsed URL
        // is printed if the check fails.
        QVERIFY2(!parsed.isValid() || parsed.isEmpty(), qPrintable(parsed.toString()));
        // Building on a rejected origin with a sample path must give an empty address, so a bad
        // setting yields no request address.
        QVERIFY(HostSettings::Address(parsed, QByteArrayLiteral("/x")).isEmpty());
    } else {
        QCOMPARE(parsed.toString(), origin);
    }
}

void tst_HostSettings::addressOnAnOrigin_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QByteArray>("pathAndQuery");
    QTest::addColumn<QByteArray>("address");

    QTest::newRow("bare setting as before")
        << "127.0.0.1:18080" << QByteArray("/index.php?step=3&game_id=147")
        << QByteArray("http://127.0.0.1:18080/index.php?step=3&game_id=147");
    QTest::newRow("https") << "https://game.example.com" << QByteArray("/gameQuell/")
                           << QByteArray("https://game.example.com/gameQuell/");
    // Escapes in the given path pass through unchanged except that the hex digits come back in
    // capitals.
    QTest::newRow("escapes kept, not encoded again")
        << "https://127.0.0.1:8443" << QByteArray("/Quell/vyrn/Quell%e3%80%8a.exe")
        << QByteArray("https://127.0.0.1:8443/Quell/vyrn/Quell%E3%80%8A.exe");
    // The origin has lost its trailing slash, so a "/" path gives one slash, not two.
    QTest::newRow("trailing slash not doubled") << "https://game.example.com/" << QByteArray("/")
                                                << QByteArray("https://game.example.com/");
}

void tst_HostSettings::addressOnAnOrigin() {
    QFETCH(QString, setting);
    QFETCH(QByteArray, pathAndQuery);
    QFETCH(QByteArray, address);
    QCOMPARE(HostSettings::Address(HostSettings::Origin(setting), pathAndQuery).toEncoded(),
             address);
}

void tst_HostSettings::queryValuesCannotChangeTheQuery_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "player1";
    // Each value tries to break the query in its own way: adding an item, starting a fragment,
    // holding spaces, a plus, a ready-made escape or non-ASCII text.
    QTest::newRow("ampersand and equals") << "a&serverId=9";
    QTest::newRow("hash") << "a#b";
    QTest::newRow("spaces") << "a b c";
    QTest::newRow("plus") << "a+b";
    QTest::newRow("percent") << "a%26b";
    QTest::newRow("non-ASCII") << QStringLiteral("玩家");
}

void tst_HostSettings::queryValuesCannotChangeTheQuery() {
    QFETCH(QString, value);
    const HostSettings::QueryItems query = {{QStringLiteral("userName"), value},
                                            {QStringLiteral("serverId"), QStringLiteral("1")}};
    // The value goes in as a separate query item, not spliced into the path string, so Address
    // does the escaping.
    const QUrl address = HostSettings::Address(HostSettings::Origin(QStringLiteral("127.0.0.1:1")),
                                               QStringLiteral("/api/user.php"), query);
    const QByteArray encoded = address.toEncoded();
    // A raw '#' or space in the encoded address would cut the query or break the request line.
    QVERIFY2(!encoded.contains('#') && !encoded.contains(' '), encoded.constData());
    QCOMPARE(address.path(), QStringLiteral("/api/user.php"));
    // Read back the way a server splits a query: on "&", then the first "=", then unescaped.
    const QList<QByteArray> pairs = address.query(QUrl::FullyEncoded).toUtf8().split('&');
    QCOMPARE(pairs.size(), 2);
    // The first pair must still be userName, and unescaping its value must give back exactly what
    // went in, so "a&serverId=9" cannot turn into a second serverId.
    QCOMPARE(pairs[0].left(pairs[0].indexOf('=')), QByteArray("userName"));
    const QByteArray written = pairs[0].mid(pairs[0].indexOf('=') + 1);
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(written)), value);
    // A literal '+' would be read back as a space by form-style decoding, so the plus must reach
    // the server escaped.
    QVERIFY2(!written.contains('+'), written.constData());
    // serverId must stay the second and last pair, untouched by the value before it.
    QCOMPARE(pairs[1], QByteArray("serverId=1"));
}

void tst_HostSettings::environmentOverridesTheBuild() {
    // The variable is read on each call, so setting it here changes the very next origin.
    qputenv(HostSettings::GameSiteHostVariable, "https://127.0.0.1:8443");
    QCOMPARE(HostSettings::GameSiteOrigin().toString(), QStringLiteral("https://127.0.0.1:8443"));
    // Once the variable is removed, the build's own setting is used; the test only checks that it
    // gives http.
    qunsetenv(HostSettings::GameSiteHostVariable);
    QCOMPARE(HostSettings::GameSiteOrigin().scheme(), QStringLiteral("http"));
}

QTEST_GUILESS_MAIN(tst_HostSettings)
#include "tst_HostSettings.moc"
