#include "common/uPublicUnit.h"
#include "popup/PopupFeed.h"

#include "tests/support/Simulator.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

void setLoginState(const QString& user, const QString& server, const QString& cookie) {
    SetUserName(user);
    SetServerId(server);
    SetUserCookie(cookie);
}

bool startSimulator(Simulator& simulator, const QStringList& arguments = {}) {
    if (!simulator.start(arguments))
        return false;
    simulator.pointHostsHere();
    return true;
}

} // namespace

class tst_PopupRequest : public QObject {
    Q_OBJECT
private slots:
    void requestCarriesTheLoginState_data();
    void requestCarriesTheLoginState();
    void noRequestWithoutUserOrServer_data();
    void noRequestWithoutUserOrServer();
    void failuresEndQuietly_data();
    void failuresEndQuietly();
};

void tst_PopupRequest::requestCarriesTheLoginState_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("query");

    QTest::newRow("plain") << QStringLiteral("alice") << QStringLiteral("S12")
                           << QStringLiteral("userName=alice&gameId=147&serverId=S12");
    // An account name is the player's own text: none of it may end a value or the query.
    QTest::newRow("delimiters stay inside their values")
        << QStringLiteral("a&gameId=1#x") << QStringLiteral("S1&x=2")
        << QStringLiteral("userName=a%26gameId%3D1%23x&gameId=147&serverId=S1%26x%3D2");
    QTest::newRow("spaces, plus and escapes are text")
        << QStringLiteral("a b+c%20d") << QStringLiteral("S12")
        << QStringLiteral("userName=a%20b%2Bc%2520d&gameId=147&serverId=S12");
}

void tst_PopupRequest::requestCarriesTheLoginState() {
    QFETCH(QString, user);
    QFETCH(QString, server);
    QFETCH(QString, query);
    Simulator simulator;
    QVERIFY2(startSimulator(simulator), qPrintable(simulator.errorString()));
    // The cookie comes from a web page; its line breaks must not make headers of their own.
    setLoginState(user, server, QStringLiteral("quell_sid=abc; lang=zh\r\nX-Injected: 1"));

    const std::optional<QByteArray> feed = RequestPopupFeed();
    QVERIFY(feed);
    const QList<SimRequest> requests = simulator.requests();
    QCOMPARE(requests.size(), 1);
    const SimRequest& request = requests.first();
    QCOMPARE(request.method, QStringLiteral("GET"));
    QCOMPARE(request.target, QStringLiteral("/api/user.php?action=gmUrl&") + query);
    QCOMPARE(request.header("Host"), simulator.hostPort().toUtf8());
    QCOMPARE(request.header("Referer"), simulator.baseUrl().toUtf8() + "/api/user.php");
    QCOMPARE(request.header("Cookie"), QByteArray("quell_sid=abc; lang=zhX-Injected: 1"));
    QVERIFY(request.header("X-Injected").isNull());

    // The simulator's answer is a feed the selection can use.
    TPopupData data;
    QVERIFY(SelectPopup(
        *feed, QDateTime::currentDateTime(), [](qint32) { return false; }, data));
    QCOMPARE(data.PopupUrl, simulator.baseUrl() + QStringLiteral("/notice/1.html?"));
}

void tst_PopupRequest::noRequestWithoutUserOrServer_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("server");
    QTest::newRow("no user") << QString() << QStringLiteral("S12");
    QTest::newRow("no server") << QStringLiteral("alice") << QString();
    QTest::newRow("neither") << QString() << QString();
}

void tst_PopupRequest::noRequestWithoutUserOrServer() {
    QFETCH(QString, user);
    QFETCH(QString, server);
    Simulator simulator;
    QVERIFY2(startSimulator(simulator), qPrintable(simulator.errorString()));
    setLoginState(user, server, QStringLiteral("quell_sid=abc"));

    QVERIFY(!RequestPopupFeed());
    // The control: with the whole login state the next request is the first one logged, after
    // any that the refused call might have sent on its own.
    setLoginState(QStringLiteral("bob"), QStringLiteral("S7"), QStringLiteral("quell_sid=abc"));
    QVERIFY(RequestPopupFeed());
    const QList<SimRequest> requests = simulator.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().target,
             QStringLiteral("/api/user.php?action=gmUrl&userName=bob&gameId=147&serverId=S7"));
}

void tst_PopupRequest::failuresEndQuietly_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<qint64>("maxBytes");

    QTest::newRow("error status") << QStringList{QStringLiteral("--route-status"),
                                                 QStringLiteral("/api/=500")}
                                  << PopupFeedMaxBytes;
    QTest::newRow("no answer within the read time-out")
        << QStringList{QStringLiteral("--route-hang"), QStringLiteral("/api/")}
        << PopupFeedMaxBytes;
    QTest::newRow("connection closed without an answer")
        << QStringList{QStringLiteral("--route-drop"), QStringLiteral("/api/")}
        << PopupFeedMaxBytes;
    QTest::newRow("answer larger than the cap") << QStringList() << qint64(64);
    // A byte every 0.2 s never lets the read time-out run out; the whole feed would take minutes.
    QTest::newRow("answer dripping in")
        << QStringList{QStringLiteral("--route-drip"), QStringLiteral("/api/=200")}
        << PopupFeedMaxBytes;
}

void tst_PopupRequest::failuresEndQuietly() {
    QFETCH(QStringList, arguments);
    QFETCH(qint64, maxBytes);
    Simulator simulator;
    QVERIFY2(startSimulator(simulator, arguments), qPrintable(simulator.errorString()));
    setLoginState(QStringLiteral("alice"), QStringLiteral("S12"), QString());

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!RequestPopupFeed(500, maxBytes, 2000));
    // Ended by the 0.5 s read time-out or the 2 s bound handed in, not the built-in ones, also
    // when loaded.
    QVERIFY2(clock.elapsed() < 8000, QByteArray::number(clock.elapsed()).constData());
    QVERIFY(!simulator.requests().isEmpty());
}

QTEST_GUILESS_MAIN(tst_PopupRequest)
#include "tst_PopupRequest.moc"
