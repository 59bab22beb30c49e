/*
 * Tests the simulator program that stands in for the game's web and download hosts. Each test
 * starts its own Simulator with command-line options, requests pages over HTTP or HTTPS through
 * QNetworkAccessManager, or sends raw bytes over a socket, then checks the status, body, timing
 * and the simulator's request log. initTestCase writes the fixture files into a temporary folder
 * shared by all tests, and withFiles swaps the %FILES% marker in data rows for that folder's path.
 * Data-driven tests pair each _data function with the test of the same name.
 */
#include "tests/support/Simulator.h"
#include "tests/support/TestCertificates.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Used both as the delay the simulator is told to add and as the upper bound for an untouched
// route, so the two can never overlap.
constexpr int RouteDelayMs = 3000;

// Holds the result of one fetch. The status stays 0 when no HTTP status line arrived, for example
// when the connection dropped or timed out.
struct Answer {
    int status = 0; // 0 when no answer came
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray setCookie;
    qint64 elapsedMs = 0;
};

// A fresh manager per call means no connection is reused between fetches. The transfer timeout
// aborts a request that stalls, which emits finished and ends the local event loop, so a hanging
// route cannot block the test forever.
Answer fetch(const QUrl& url, int timeoutMs = 5000,
             const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer;
    answer.elapsedMs = clock.elapsed();
    // A missing status attribute converts to 0, the no-answer value.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    // The body is read only while the reply is still open, so an aborted reply yields an empty
    // body.
    if (reply->isOpen())
        answer.body = reply->readAll();
    answer.setCookie = reply->rawHeader("Set-Cookie");
    // Deleted here, before the manager goes out of scope.
    delete reply;
    return answer;
}

// Sends raw bytes on a fresh connection; everything that comes back until the server closes it.
QByteArray rawExchange(quint16 port, const QByteArray& bytes) {
    // A failed connection within three seconds returns empty data, which makes every later
    // startsWith check fail.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(bytes);
    QByteArray received;
    // A single five-second deadline covers the whole loop, so a server that keeps the connection
    // open yields whatever arrived in that time. The final readAll picks up bytes still buffered
    // when the server closed the connection.
    QDeadlineTimer deadline(5000);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        received += socket.readAll();
    }
    return received + socket.readAll();
}

// Escaped with lower-case hex digits, which the raw-socket tests send unchanged. The fault test
// matches it with an upper-case prefix.
const QByteArray updatePath =
    "/Quell/vyrn/Quell%e3%80%8aArdenfall%e3%80%8b%e5%bf%ab%e9%80%9f%e7%99%bb%e9%99%86%e5%99%a8.exe";

} // namespace

// Each test function starts and discards its own simulator; only the fixture folder m_files is
// shared.
class tst_OperatorSim : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void servesUpdateFileExactly();
    void servesAReleasesServerTreeAsWritten();
    void faults_data();
    void faults();
    void requestLogRecordsWhatWasSent();
    void servesEveryRouteOverTls();
    void malformedRequestsGetErrorsAndServerGoesOn_data();
    void malformedRequestsGetErrorsAndServerGoesOn();
    void unusableOptionsFailStart_data();
    void unusableOptionsFailStart();

private:
    QStringList withFiles(QStringList arguments) const;

    // Created once per test run and written by initTestCase. feed.xml also serves as a file that
    // is neither PEM nor JSON in the failure rows.
    QTemporaryDir m_files;
};

// The feed uses {{base}}, {{past}} and {{future}} placeholders. The "chosen feed" row expects the
// start time to begin with "20", so the simulator must fill them in.
void tst_OperatorSim::initTestCase() {
    QVERIFY(m_files.isValid());
    QFile feed(m_files.filePath(QStringLiteral("feed.xml")));
    QVERIFY(feed.open(QIODevice::WriteOnly));
    feed.write("<?xml version=\"1.0\"?><response><list><item><id>42</id>"
               "<url>{{base}}/notice/42.html?</url><starttime>{{past}}</starttime>"
               "<endtime>{{future}}</endtime></item></list></response>");
    feed.close();
    QFile scenario(m_files.filePath(QStringLiteral("scenario.json")));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    // The feed file is named relative to the scenario, and a dedicated row checks that it resolves
    // next to the scenario. The route makes /service.html answer 502 instead of 200.
    scenario.write(R"({"currentVersion": "1.6.0.0", "serverId": "x9", "feedFile": "feed.xml",
                      "routes": [{"prefix": "/service.html", "status": 502}]})");
}

// Replaces every occurrence in every argument; for example, "%FILES%/feed.xml" becomes the fixture
// folder's path followed by "/feed.xml".
QStringList tst_OperatorSim::withFiles(QStringList arguments) const {
    return arguments.replaceInStrings(QStringLiteral("%FILES%"), m_files.path());
}

// Each row gives simulator options, a request target, the expected status and substrings the body
// must contain. An empty list checks the status only.
void tst_OperatorSim::answers_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArrayList>("contains");

    const QString feedFile = QStringLiteral("%FILES%/feed.xml");
    const QString scenario = QStringLiteral("%FILES%/scenario.json");
    // The server id given by flag must reappear in the game-entry link the page builds.
    QTest::newRow("login page") << QStringList{QStringLiteral("--server-id"), QStringLiteral("s3")}
                                << QByteArray("/gameQuell/") << 200
                                << QByteArrayList{"name=\"username\"",
                                                  "type=\"text\"",
                                                  "<button",
                                                  "wd_entergame=1&server_id=s3&platform=Zorbel",
                                                  "\"&user=\"",
                                                  "\"&time=\""};
    QTest::newRow("login page auto-enters")
        << QStringList{QStringLiteral("--auto-enter-ms"), QStringLiteral("1500")}
        << QByteArray("/gameQuell/") << 200 << QByteArrayList{"autoEnterMs = 1500"};
    QTest::newRow("game page")
        << QStringList{}
        << QByteArray("/game/enter?wd_entergame=1&server_id=s7&platform=Zorbel&user=bob&time=1")
        << 200 << QByteArrayList{"<title>Ardenfall - Zorbel Online [S7]</title>", "<b>bob</b>"};
    QTest::newRow("game page paints the marker")
        << QStringList{}
        << QByteArray("/game/enter?wd_entergame=1&server_id=s7&platform=Zorbel&user=bob&time=1")
        << 200 << QByteArrayList{"</canvas>", "#20a060"};
    QTest::newRow("WebGL page with heartbeat")
        << QStringList{QStringLiteral("--game-page"), QStringLiteral("webgl"),
                       QStringLiteral("--heartbeat")}
        << QByteArray("/game/enter?wd_entergame=1&server_id=s7&platform=Zorbel&user=bob&time=1")
        << 200 << QByteArrayList{"getContext(\"webgl\")", "fetch(\"/beat?n=\""};
    QTest::newRow("full-window canvas page")
        << QStringList{QStringLiteral("--game-page"), QStringLiteral("canvas")}
        << QByteArray("/game/enter?wd_entergame=1&server_id=s7&platform=Zorbel&user=bob&time=1")
        << 200 << QByteArrayList{"[S7]</title>", "getContext(\"2d\")"};
    QTest::newRow("login page with heartbeat")
        << QStringList{QStringLiteral("--heartbeat")} << QByteArray("/gameQuell/") << 200
        << QByteArrayList{"fetch(\"/beat?n=\""};
    QTest::newRow("heartbeat report")
        << QStringList{} << QByteArray("/beat?n=1&ticks=10") << 200 << QByteArrayList{};
    // These expected bodies are UTF-8 text compared as bytes, so the simulator must send the same
    // encoding.
    QTest::newRow("home") << QStringList{} << QByteArray("/") << 200
                          << QByteArrayList{u8"官方网站"};
    QTest::newRow("pay") << QStringList{} << QByteArray("/index.php?step=3&game_id=147") << 200
                         << QByteArrayList{u8"充值中心"};
    QTest::newRow("forum") << QStringList{} << QByteArray("/index.php?gid=1698") << 200
                           << QByteArrayList{u8"玩家论坛"};
    QTest::newRow("service") << QStringList{} << QByteArray("/service.html") << 200
                             << QByteArrayList{u8"客服中心"};
    // Only the known gid value gets a page; another value of the same query key gives 404.
    QTest::newRow("unknown index page")
        << QStringList{} << QByteArray("/index.php?gid=1") << 404 << QByteArrayList{};
    // With no version flag the simulator reports 1.4.0.0.
    QTest::newRow("app.ini default") << QStringList{} << QByteArray("/Quell/vyrn/app.ini") << 200
                                     << QByteArrayList{"[version]", "currentversion=1.4.0.0"};
    QTest::newRow("app.ini chosen version")
        << QStringList{QStringLiteral("--current-version"), QStringLiteral("1.5.0.0")}
        << QByteArray("/Quell/vyrn/app.ini") << 200 << QByteArrayList{"currentversion=1.5.0.0"};
    // The argument holds a backslash followed by n as two characters, while the expected body
    // holds a real newline, so the simulator must turn that escape into a line break.
    QTest::newRow("app.ini verbatim body")
        << QStringList{QStringLiteral("--app-ini-body"),
                       QStringLiteral("[other]\\ncurrentversion = 9")}
        << QByteArray("/Quell/vyrn/app.ini") << 200
        << QByteArrayList{"[other]\ncurrentversion = 9"};
    // A --route-status value is a path prefix and a status joined by '='.
    QTest::newRow("app.ini error status")
        << QStringList{QStringLiteral("--route-status"), QStringLiteral("/Quell/vyrn/app.ini=503")}
        << QByteArray("/Quell/vyrn/app.ini") << 503 << QByteArrayList{};
    QTest::newRow("default feed")
        << QStringList{}
        << QByteArray("/api/user.php?action=gmUrl&userName=a&gameId=147&serverId=S1") << 200
        << QByteArrayList{"<list>", "/notice/1.html?</url>"};
    QTest::newRow("chosen feed")
        << QStringList{QStringLiteral("--feed-file"), feedFile}
        << QByteArray("/api/user.php?action=gmUrl&userName=a&gameId=147&serverId=S1") << 200
        << QByteArrayList{"<id>42</id>", "/notice/42.html?</url>", "<starttime>20"};
    QTest::newRow("other action") << QStringList{} << QByteArray("/api/user.php?action=other")
                                  << 400 << QByteArrayList{};
    QTest::newRow("announcement page")
        << QStringList{} << QByteArray("/notice/7.html?login_account=a&serverid=S1") << 200
        << QByteArrayList{"Notice 7"};
    QTest::newRow("scenario") << QStringList{QStringLiteral("--scenario"), scenario}
                              << QByteArray("/Quell/vyrn/app.ini") << 200
                              << QByteArrayList{"currentversion=1.6.0.0"};
    QTest::newRow("scenario routes") << QStringList{QStringLiteral("--scenario"), scenario}
                                     << QByteArray("/service.html") << 502 << QByteArrayList{};
    QTest::newRow("scenario feed file is relative to it")
        << QStringList{QStringLiteral("--scenario"), scenario}
        << QByteArray("/api/user.php?action=gmUrl") << 200 << QByteArrayList{"<id>42</id>"};
    // A flag given after the scenario overrides the version from the scenario file.
    QTest::newRow("flags over scenario")
        << QStringList{QStringLiteral("--scenario"), scenario, QStringLiteral("--current-version"),
                       QStringLiteral("1.7.0.0")}
        << QByteArray("/Quell/vyrn/app.ini") << 200 << QByteArrayList{"currentversion=1.7.0.0"};
    QTest::newRow("unknown path") << QStringList{} << QByteArray("/nothing/here") << 404
                                  << QByteArrayList{};
}

// A fresh simulator per row keeps one row's options from reaching another.
void tst_OperatorSim::answers() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArrayList, contains);

    Simulator sim;
    QVERIFY2(sim.start(withFiles(arguments)), qPrintable(sim.errorString()));
    // fromEncoded keeps the target's escapes and query as written instead of encoding them again.
    const Answer answer = fetch(QUrl::fromEncoded(QByteArray(sim.baseUrl().toLatin1() + target)));
    QCOMPARE(answer.status, status);
    for (const QByteArray& text : contains)
        QVERIFY2(answer.body.contains(text), text.constData());
    // Only the login page is expected to set the session cookie.
    if (target == "/gameQuell/")
        QVERIFY(answer.setCookie.startsWith("quell_sid="));
}

void tst_OperatorSim::servesUpdateFileExactly() {
    // The size is three MiB plus 17 bytes, so the file does not end on a block boundary. Seed 7
    // makes the content the same on every run.
    QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
    const QString path = m_files.filePath(QStringLiteral("update.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    Simulator sim;
    QVERIFY2(sim.start({QStringLiteral("--update-file"), path}), qPrintable(sim.errorString()));
    // The download path exactly as written, lower-case escapes included.
    const QByteArray response = rawExchange(
        sim.port(), "GET " + updatePath + " HTTP/1.1\r\nHost: " + sim.hostPort().toLatin1() +
                        "\r\nConnection: close\r\n\r\n");
    // Only the first 200 bytes are shown on failure, so binary data does not flood the log.
    QVERIFY2(response.startsWith("HTTP/1.1 200 OK\r\n"), response.left(200).constData());
    QVERIFY(response.endsWith(content));
    // The body starts right after the blank line that ends the headers, so nothing extra sits
    // between them and nothing follows the file.
    QCOMPARE(response.indexOf("\r\n\r\n") + 4, response.size() - content.size());
    // The log stores the target exactly as sent, lower-case escapes and all.
    QCOMPARE(sim.requests().first().target, QString::fromLatin1(updatePath));

    // Clients that normalise escapes to capitals reach the same file.
    const Answer answer =
        fetch(QUrl::fromEncoded(QByteArray(sim.baseUrl().toLatin1() + updatePath)));
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.body == content);
}

// A release's server/ folder as an operator copies it to the download host: its files byte for
// byte under their paths, nothing outside it, and the game site as before.
void tst_OperatorSim::servesAReleasesServerTreeAsWritten() {
    const QDir release(m_files.filePath(QStringLiteral("release")));
    // The trailing slash lets the file names be appended directly below.
    const QString folder = release.filePath(QStringLiteral("server/Quell/vyrn/"));
    QVERIFY(QDir().mkpath(folder));
    // The .ini uses CRLF line ends that must survive unchanged. The second file is the one the
    // escaped updatePath reaches, and its length of 11 is given so the embedded NUL byte and what
    // follows it are kept.
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("app.ini"), "[version]\r\ncurrentversion=1.5.0.0\r\n"},
        {QStringLiteral("Quell《Ardenfall》快速登陆器.exe"), QByteArray("\x7f"
                                                                        "ELF\0signed",
                                                                        11)},
    };
    for (const auto& [name, content] : files) {
        QFile file(folder + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QFile outside(release.filePath(QStringLiteral("release.key")));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("secret");
    outside.close();
    // A link inside the served folder pointing at the file outside it; it must not be served.
    QVERIFY(QFile::link(outside.fileName(), folder + QStringLiteral("linked.key")));

    Simulator sim;
    QVERIFY2(sim.start({QStringLiteral("--serve"), release.filePath(QStringLiteral("server"))}),
             qPrintable(sim.errorString()));
    const QByteArray base = sim.baseUrl().toLatin1();
    const Answer ini = fetch(QUrl::fromEncoded(QByteArray(base + "/Quell/vyrn/app.ini")));
    QCOMPARE(ini.status, 200);
    QCOMPARE(ini.body, files[0].second);
    const Answer update = fetch(QUrl::fromEncoded(QByteArray(base + updatePath)));
    QCOMPARE(update.status, 200);
    QCOMPARE(update.body, files[1].second);
    // Sent over raw sockets so the escaped dot-dot segments reach the server unnormalised. Each
    // path must give 404 and must never leak the outside file's bytes: traversal, a link out, the
    // folder itself and a missing file.
    for (const QByteArray& path :
         {QByteArray("/Quell/vyrn/%2e%2e/%2e%2e/release.key"), QByteArray("/Quell/vyrn/linked.key"),
          QByteArray("/Quell/vyrn/"), QByteArray("/Quell/vyrn/missing.exe")}) {
        const QByteArray response = rawExchange(
            sim.port(), "GET " + path + " HTTP/1.1\r\nHost: " + sim.hostPort().toLatin1() +
                            "\r\nConnection: close\r\n\r\n");
        QVERIFY2(response.startsWith("HTTP/1.1 404 "), path.constData());
        QVERIFY2(!response.contains("secret"), path.constData());
    }
    // Serving a folder leaves the simulated game site answering as before.
    QCOMPARE(fetch(QUrl::fromEncoded(QByteArray(base + "/gameQuell/"))).status, 200);
}

// Each row gives options, a target, the expected status (0 for no answer) and a lower bound on how
// long the answer took.
void tst_OperatorSim::faults_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status"); // 0: no answer
    QTest::addColumn<int>("minElapsedMs");

    // Delays well beyond what a loaded machine adds to an answer, so the other route's answer
    // below tells a delayed route from an untouched one. The simulator's coarse timer may end a
    // delay up to 5 % early.
    const int delayedAtLeastMs = RouteDelayMs * 95 / 100;
    QTest::newRow("delay") << QStringList{QStringLiteral("--route-delay"),
                                          QStringLiteral("/gameQuell/=%1").arg(RouteDelayMs)}
                           << QByteArray("/gameQuell/") << 200 << delayedAtLeastMs;
    // The delay on the shorter prefix still applies when a longer route sets the status, so both
    // faults combine.
    QTest::newRow("delay then error")
        << QStringList{QStringLiteral("--route-delay"),
                       QStringLiteral("/Quell/=%1").arg(RouteDelayMs),
                       QStringLiteral("--route-status"), QStringLiteral("/Quell/vyrn/app.ini=500")}
        << QByteArray("/Quell/vyrn/app.ini") << 500 << delayedAtLeastMs;
    // Both prefixes match the target; the longer one wins, giving 404 instead of 500.
    QTest::newRow("longest prefix decides")
        << QStringList{QStringLiteral("--route-status"), QStringLiteral("/Quell/vyrn/app.ini=404"),
                       QStringLiteral("--route-status"), QStringLiteral("/Quell/=500")}
        << QByteArray("/Quell/vyrn/app.ini") << 404 << 0;
    // The prefix itself contains '=', so the status is taken from after the last '='.
    QTest::newRow("prefix with query")
        << QStringList{QStringLiteral("--route-status"), QStringLiteral("/index.php?gid=1698=500")}
        << QByteArray("/index.php?gid=1698") << 500 << 0;
    // An upper-case escape in the prefix still matches the lower-case target.
    QTest::newRow("prefix in other escape case")
        << QStringList{QStringLiteral("--route-status"),
                       QStringLiteral("/Quell/vyrn/Quell%E3%80%8A=403")}
        << updatePath << 403 << 0;
    // No answer ever comes; the client's 800 ms timeout ends the request, at least 600 ms after it
    // started.
    QTest::newRow("hang") << QStringList{QStringLiteral("--route-hang"),
                                         QStringLiteral("/Quell/vyrn/app.ini")}
                          << QByteArray("/Quell/vyrn/app.ini") << 0 << 600;
    // The connection closes with no answer, so no minimum time applies.
    QTest::newRow("drop") << QStringList{QStringLiteral("--route-drop"), QStringLiteral("/api/")}
                          << QByteArray("/api/user.php?action=gmUrl") << 0 << 0;
    // app.ini is some 35 bytes: a byte every 40 ms takes more than a second in all.
    QTest::newRow("drip") << QStringList{QStringLiteral("--route-drip"),
                                         QStringLiteral("/Quell/vyrn/app.ini=40")}
                          << QByteArray("/Quell/vyrn/app.ini") << 200 << 1000;
}

void tst_OperatorSim::faults() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(int, minElapsedMs);

    Simulator sim;
    QVERIFY2(sim.start(arguments), qPrintable(sim.errorString()));
    // A route that answers gets all the time it needs; one that does not is given up on soon.
    const Answer answer = fetch(QUrl::fromEncoded(QByteArray(sim.baseUrl().toLatin1() + target)),
                                status == 0 ? 800 : 20000);
    QCOMPARE(answer.status, status);
    if (status == 0)
        QVERIFY(answer.error != QNetworkReply::NoError);
    QVERIFY2(answer.elapsedMs >= minElapsedMs, QByteArray::number(answer.elapsedMs).constData());
    // Logged before any answer. (A client may retry a dropped request.)
    QVERIFY(!sim.requests().isEmpty());

    // Other routes are untouched: no delay, no hang.
    const Answer other = fetch(sim.url(QStringLiteral("/notice/1.html")), 20000);
    QCOMPARE(other.status, 200);
    // Under RouteDelayMs shows this route got none of the configured delay.
    QVERIFY2(other.elapsedMs < RouteDelayMs, QByteArray::number(other.elapsedMs).constData());
}

// With a certificate every route answers over TLS, the feed names https pages, and a client that
// does not complete the handshake reaches no route.
void tst_OperatorSim::servesEveryRouteOverTls() {
    TestCertificates certificates;
    QString why;
    // Needs the openssl program; the reason it gives explains any failure.
    QVERIFY2(certificates.make(&why), qPrintable(why));
    Simulator sim;
    QVERIFY2(sim.start({QStringLiteral("--tls-cert"), certificates.good().cert,
                        QStringLiteral("--tls-key"), certificates.good().key}),
             qPrintable(sim.errorString()));
    QCOMPARE(sim.baseUrl(), QStringLiteral("https://") + sim.hostPort());

    // Plain HTTP on the TLS port: no answer a client could read as HTTP, nothing logged.
    const QByteArray plain = rawExchange(sim.port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY2(!plain.startsWith("HTTP/"), plain.constData());
    // The simulator reports the failed handshake on its error output some time later, so
    // QTRY_VERIFY polls until it appears.
    QTRY_VERIFY(sim.errorOutput().contains(QStringLiteral("TLS handshake failed")));
    QVERIFY(sim.requests().isEmpty());
    // Without the authority the client refuses the certificate, and nothing is logged either.
    QCOMPARE(fetch(sim.url(QStringLiteral("/"))).error, QNetworkReply::SslHandshakeFailedError);
    QVERIFY(sim.requests().isEmpty());

    // The process-wide default is changed only around the three fetches and restored before any
    // comparison, so a failed check cannot leave later tests trusting the authority.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(certificates.authority());
    QSslConfiguration::setDefaultConfiguration(trusting);
    const Answer page = fetch(sim.url(QStringLiteral("/gameQuell/")));
    const Answer feed = fetch(
        sim.url(QStringLiteral("/api/user.php?action=gmUrl&userName=a&gameId=147&serverId=s12")));
    const Answer version = fetch(sim.url(QStringLiteral("/Quell/vyrn/app.ini")));
    QSslConfiguration::setDefaultConfiguration(before);
    QCOMPARE(page.status, 200);
    QCOMPARE(version.status, 200);
    QCOMPARE(feed.status, 200);
    // Links in the feed must use the https base.
    QVERIFY2(feed.body.contains(QByteArray(sim.baseUrl().toUtf8() + "/notice/")),
             feed.body.constData());
    // Only the three trusted fetches are logged; the failed handshakes add nothing.
    QCOMPARE(sim.requests().size(), 3);
}

void tst_OperatorSim::requestLogRecordsWhatWasSent() {
    Simulator sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // The %20 checks that the log keeps the target escaped as it was sent.
    const QByteArray target = "/api/user.php?action=gmUrl&userName=a%20b&gameId=147&serverId=S12";
    // The two clock readings bound the time the simulator may record for the request.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const Answer answer =
        fetch(QUrl::fromEncoded(QByteArray(sim.baseUrl().toLatin1() + target)), 5000,
              {{"Cookie", "quell_sid=1; quell_user=a"},
               {"Referer", sim.baseUrl().toLatin1() + "/api/user.php"}});
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(answer.status, 200);
    QVERIFY(fetch(sim.url(QStringLiteral("/gameQuell/"))).status == 200);

    // Entries are kept in arrival order, so the feed request comes first.
    const QList<SimRequest> all = sim.requests();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(1).path(), QStringLiteral("/gameQuell/"));
    const SimRequest& feed = all.first();
    QCOMPARE(feed.method, QStringLiteral("GET"));
    QCOMPARE(feed.target, QString::fromLatin1(target));
    QCOMPARE(feed.path(), QStringLiteral("/api/user.php"));
    // Header lookup ignores case: "cookie" finds the Cookie header that was sent.
    QCOMPARE(feed.header("cookie"), QByteArray("quell_sid=1; quell_user=a"));
    QCOMPARE(feed.header("Referer"), sim.baseUrl().toLatin1() + "/api/user.php");
    QCOMPARE(feed.header("Host"), sim.hostPort().toLatin1());
    // An absent header gives a null array, which is kept apart from an empty value.
    QVERIFY(feed.header("X-Absent").isNull());
    QVERIFY(feed.timeMs >= before && feed.timeMs <= after);
    // Filtering by path prefix leaves only the feed request.
    QCOMPARE(sim.requests(QStringLiteral("/api/")).size(), 1);
}

// Each row gives raw request bytes and the exact status line the simulator must answer with.
void tst_OperatorSim::malformedRequestsGetErrorsAndServerGoesOn_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("statusLine");

    QTest::newRow("not http") << QByteArray("HELLO\r\n\r\n")
                              << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("target without slash")
        << QByteArray("GET x HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("header without colon")
        << QByteArray("GET / HTTP/1.1\r\nbroken\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("bad length") << QByteArray("GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n")
                                << QByteArray("HTTP/1.1 400 Bad Request");
    // 70 KiB with no line end, so the head never finishes and the simulator must refuse it instead
    // of waiting.
    QTest::newRow("endless head") << QByteArray(70 * 1024, 'a')
                                  << QByteArray("HTTP/1.1 400 Bad Request");
    // A POST gets a method error even with a correct body and length.
    QTest::newRow("post")
        << QByteArray(
               "POST /gameQuell/ HTTP/1.1\r\nConnection: close\r\nContent-Length: 3\r\n\r\nabc")
        << QByteArray("HTTP/1.1 405 Method Not Allowed");
}

void tst_OperatorSim::malformedRequestsGetErrorsAndServerGoesOn() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, statusLine);

    Simulator sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QByteArray response = rawExchange(sim.port(), bytes);
    // Compares everything before the first CR, which is the status line.
    QCOMPARE(response.left(response.indexOf('\r')), statusLine);
    // The same simulator must still serve a normal request afterwards.
    QCOMPARE(fetch(sim.url(QStringLiteral("/gameQuell/"))).status, 200);
}

// Each row gives options that must stop the simulator from starting, and a substring its error
// must contain.
void tst_OperatorSim::unusableOptionsFailStart_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown flag") << QStringList{QStringLiteral("--frobnicate")}
                                  << QStringLiteral("frobnicate");
    QTest::newRow("unknown game page")
        << QStringList{QStringLiteral("--game-page"), QStringLiteral("chess")}
        << QStringLiteral("unknown game page");
    QTest::newRow("status not a number")
        << QStringList{QStringLiteral("--route-status"), QStringLiteral("/x=abc")}
        << QStringLiteral("--route-status");
    QTest::newRow("missing scenario")
        << QStringList{QStringLiteral("--scenario"), QStringLiteral("/nonexistent/s.json")}
        << QStringLiteral("/nonexistent/s.json");
    // feed.xml only has to exist here; the check is that a certificate without a key is refused.
    QTest::newRow("certificate without key")
        << QStringList{QStringLiteral("--tls-cert"), QStringLiteral("%FILES%/feed.xml")}
        << QStringLiteral("--tls-cert and --tls-key go together");
    QTest::newRow("certificate not PEM")
        << QStringList{QStringLiteral("--tls-cert"), QStringLiteral("%FILES%/feed.xml"),
                       QStringLiteral("--tls-key"), QStringLiteral("%FILES%/feed.xml")}
        << QStringLiteral("no PEM certificate");
    QTest::newRow("served folder missing")
        << QStringList{QStringLiteral("--serve"), QStringLiteral("/nonexistent/server")}
        << QStringLiteral("--serve needs a folder");
    // An XML file given as the scenario must be refused as not a JSON object.
    QTest::newRow("scenario not JSON")
        << QStringList{QStringLiteral("--scenario"), QStringLiteral("%FILES%/feed.xml")}
        << QStringLiteral("not a JSON object");
}

void tst_OperatorSim::unusableOptionsFailStart() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    Simulator sim;
    QVERIFY(!sim.start(withFiles(arguments)));
    QVERIFY2(sim.errorString().contains(message), qPrintable(sim.errorString()));
}

// Runs with a QCoreApplication, since none of these tests shows a window.
QTEST_GUILESS_MAIN(tst_OperatorSim)
#include "tst_OperatorSim.moc"
