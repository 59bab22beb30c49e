/*
 * Checks three decisions taken for one address against the operator hosts that initTestCase places
 * in six environment variables: whether it enters the game, where a new window for it opens, and
 * whether it lies on the game site. Each row fixes all three answers at once, covering scheme,
 * host case, default and explicit ports, user info, query text and non-web schemes.
 */
#include "common/OperatorSites.h"
#include "launcher/LauncherRules.h"
#include "web/WebView.h"

#include <QTest>

// Needed so NewWindowPlace can serve as a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(web::NewWindowPlace)

using web::NewWindowPlace;

// What an address on a page may do, with the six hosts set as a player's launcher has them.
class tst_OperatorSites : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void addresses_data();
    void addresses();
};

// Hosts are given bare, with a scheme, or with a port; the rows show that a given scheme or port
// must match, while a bare host accepts plain http on its default port.
void tst_OperatorSites::initTestCase() {
    qputenv("QUELL_GAME_SITE_HOST", "game.example.com");
    qputenv("QUELL_SERVICE_SITE_HOST", "https://service.example.com");
    qputenv("QUELL_PAY_SITE_HOST", "https://127.0.0.1:8443");
    qputenv("QUELL_FORUM_HOST", "forum.example.com");
    qputenv("QUELL_DOWNLOAD_HOST", "dl.example.com");
    qputenv("QUELL_POPUP_SERVICE_HOST", "notice.example.com:8080");
}

void tst_OperatorSites::addresses_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("entersGame");
    QTest::addColumn<NewWindowPlace>("window");
    QTest::addColumn<bool>("tellsLogin");

    const auto Program = NewWindowPlace::Program;
    const auto Browser = NewWindowPlace::SystemBrowser;
    const auto Refused = NewWindowPlace::Refused;
    QTest::newRow("game site") << "http://game.example.com/game/enter?wd_entergame=1" << true
                               << Program << true;
    QTest::newRow("game site in capitals")
        << "HTTP://GAME.EXAMPLE.COM/?wd_entergame=1" << true << Program << true;
    QTest::newRow("game site, its port spelled out")
        << "http://game.example.com:80/?wd_entergame=1" << true << Program << true;
    QTest::newRow("service site") << "https://service.example.com/?wd_entergame=1" << true
                                  << Program << false;
    QTest::newRow("service site, its port spelled out")
        << "https://service.example.com:443/?wd_entergame=1" << true << Program << false;
    QTest::newRow("service host over plain http")
        << "http://service.example.com/?wd_entergame=1" << false << Browser << false;
    QTest::newRow("pay site with its port")
        << "https://127.0.0.1:8443/pay?wd_entergame=1" << true << Program << false;
    QTest::newRow("pay site's port over plain http")
        << "http://127.0.0.1:8443/pay?wd_entergame=1" << false << Browser << false;
    // The forum, the download server and the announcement service open inside the program but do
    // not enter the game: in these rows only the game, service and pay sites enter it.
    QTest::newRow("forum") << "http://forum.example.com/?wd_entergame=1" << false << Program
                           << false;
    QTest::newRow("download server") << "http://dl.example.com/" << false << Program << false;
    QTest::newRow("announcement service")
        << "http://notice.example.com:8080/notice/1.html" << false << Program << false;
    // An operator host on the wrong port or scheme is not refused but sent to the system browser,
    // like any foreign web address.
    QTest::newRow("announcement host on another port")
        << "http://notice.example.com/" << false << Browser << false;
    QTest::newRow("pay host on another port")
        << "https://127.0.0.1:8444/?wd_entergame=1" << false << Browser << false;
    QTest::newRow("game host over another scheme")
        << "https://game.example.com/?wd_entergame=1" << false << Browser << false;
    QTest::newRow("another host") << "http://ads.example.net/?wd_entergame=1" << false << Browser
                                  << false;
    // Only the real host counts: the game host written in the user part or in the query does not
    // make the address the game site's.
    QTest::newRow("game host in the user part")
        << "http://game.example.com@ads.example.net/?wd_entergame=1" << false << Browser << false;
    QTest::newRow("game host in the query")
        << "https://ads.example.net/?to=http://game.example.com/&wd_entergame=1" << false << Browser
        << false;
    // Non-web schemes are refused whatever host they name, including a blob and an ftp address on
    // the game host.
    QTest::newRow("data address") << "data:text/html,wd_entergame=1" << false << Refused << false;
    QTest::newRow("script address")
        << "javascript:location='/?wd_entergame=1'" << false << Refused << false;
    QTest::newRow("blob of the game site")
        << "blob:http://game.example.com/1#wd_entergame=1" << false << Refused << false;
    QTest::newRow("local file") << "file:///tmp/?wd_entergame=1" << false << Refused << false;
    QTest::newRow("other scheme on the game host")
        << "ftp://game.example.com/?wd_entergame=1" << false << Refused << false;
    QTest::newRow("mail") << "mailto:support@example.com" << false << Refused << false;
    QTest::newRow("another program's scheme") << "steam://run/1" << false << Refused << false;
    QTest::newRow("blank page") << "about:blank" << false << Refused << false;
    // "http:/game/" has a web scheme but no host, and is refused rather than opened in the
    // browser.
    QTest::newRow("web address without a host")
        << "http:/game/?wd_entergame=1" << false << Refused << false;
}

void tst_OperatorSites::addresses() {
    QFETCH(QString, url);
    QFETCH(bool, entersGame);
    QFETCH(NewWindowPlace, window);
    QFETCH(bool, tellsLogin);
    const QUrl address(url);
    // The login check passes a one-element site list holding only the game site.
    QCOMPARE(IsEnterGameUrl(address, OperatorSites::EnterGameSites()), entersGame);
    QCOMPARE(web::newWindowPlace(address, OperatorSites::IsOperatorAddress), window);
    QCOMPARE(OperatorSites::IsOn(address, {OperatorSites::GameSite()}), tellsLogin);
}

QTEST_APPLESS_MAIN(tst_OperatorSites)
#include "tst_OperatorSites.moc"
