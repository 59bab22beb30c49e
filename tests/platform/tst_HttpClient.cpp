#include "platform/HttpClient.h"

#include "tests/support/Simulator.h"
#include "tests/support/TestCertificates.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// Where a streamed body goes: records each write, and can act on one or take its time.
class Sink : public QIODevice {
public:
    Sink() { open(QIODevice::WriteOnly); }

    std::function<void()> onFirstWrite;
    // Writes this slow, like a busy disk, for the first `slowWrites` writes.
    int slowWrites = 0;
    int pauseMs = 0;

    qint64 largestWrite = 0;
    qint64 total = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        if (m_writes == 0 && onFirstWrite)
            onFirstWrite();
        if (m_writes++ < slowWrites)
            QThread::msleep(pauseMs);
        largestWrite = std::max(largestWrite, size);
        total += size;
        return size;
    }

private:
    int m_writes = 0;
};

// Answers every request with the head and the first part of a body, then stays silent.
class StallingServer : public QObject {
public:
    StallingServer() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" +
                                  QByteArray(100, 'x'));
                });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
    }

private:
    QTcpServer m_server;
};

} // namespace

Q_DECLARE_METATYPE(std::optional<platform::CertificateProblem>)

class tst_HttpClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void certificatesAsTheSystemJudgesThem_data();
    void certificatesAsTheSystemJudgesThem();
    void slowSinkHoldsTheDownloadBack();
    void answerCutShortByTheEndOfTheProgramFails();

private:
    TestCertificates m_certificates;
    bool m_systemTrustsTheAuthority = false;
};

void tst_HttpClient::initTestCase() {
    QString why;
    QVERIFY2(m_certificates.make(&why), qPrintable(why));
    m_systemTrustsTheAuthority = m_certificates.trustForSystemInThisProcess(&why);
    if (!m_systemTrustsTheAuthority)
        qWarning("no certificate store of this test's own: %s", qPrintable(why));
}

void tst_HttpClient::certificatesAsTheSystemJudgesThem_data() {
    using platform::CertificateProblem;
    QTest::addColumn<QString>("cert");
    QTest::addColumn<std::optional<CertificateProblem>>("problem");
    QTest::newRow("trusted") << m_certificates.good().cert << std::optional<CertificateProblem>();
    QTest::newRow("untrusted authority")
        << m_certificates.untrusted().cert << std::optional(CertificateProblem::Untrusted);
    QTest::newRow("another host's")
        << m_certificates.otherHost().cert << std::optional(CertificateProblem::WrongHost);
    QTest::newRow("expired") << m_certificates.expired().cert
                             << std::optional(CertificateProblem::Expired);
}

// Trust is the system store's: a certificate it refuses is never waved through, and the answer
// says why.
void tst_HttpClient::certificatesAsTheSystemJudgesThem() {
    QFETCH(QString, cert);
    QFETCH(std::optional<platform::CertificateProblem>, problem);
    if (!m_systemTrustsTheAuthority)
        QSKIP("needs a certificate store of this test's own (root)");
    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--tls-cert"), cert, QStringLiteral("--tls-key"),
                              m_certificates.good().key}),
             qPrintable(simulator.errorString()));
    platform::HttpRequest request;
    request.url = simulator.url(QStringLiteral("/Quell/vyrn/app.ini"));
    request.totalTimeoutMs = 20000;
    const platform::HttpResponse response = platform::httpGet(request);
    QVERIFY2(response.certificateProblem == problem, qPrintable(response.error));
    QCOMPARE(response.ok, !problem);
    QCOMPARE(simulator.requests().size(), problem ? 0 : 1);
    if (problem)
        QVERIFY2(response.error.contains(platform::certificateProblemText(*problem)),
                 qPrintable(response.error));
    else
        QVERIFY(response.body.contains("currentversion"));
}

void tst_HttpClient::slowSinkHoldsTheDownloadBack() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString big = dir.filePath(QStringLiteral("update.exe"));
    const qint64 size = 32 * 1024 * 1024;
    {
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
    }
    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--update-file"), big}),
             qPrintable(simulator.errorString()));

    Sink sink;
    sink.slowWrites = 3;
    sink.pauseMs = 300;
    platform::HttpRequest request;
    request.url = QUrl::fromEncoded(QByteArray(
        simulator.baseUrl().toUtf8() +
        "/Quell/vyrn/"
        "Quell%e3%80%8aArdenfall%e3%80%8b%e5%bf%ab%e9%80%9f%e7%99%bb%e9%99%86%e5%99%a8.exe"));
    request.sink = &sink;
    const platform::HttpResponse response = platform::httpGet(request);
    QVERIFY2(response.ok, qPrintable(response.error));
    QCOMPARE(sink.total, size);
    // Each read hands over all that waits in the reply. The network side stops reading at the
    // limit, give or take what is under way between its thread and this one.
    QVERIFY2(sink.largestWrite <= 2 * platform::ReadBufferBytes,
             qPrintable(QStringLiteral("%1 bytes held at once").arg(sink.largestWrite)));
}

void tst_HttpClient::answerCutShortByTheEndOfTheProgramFails() {
    StallingServer server;
    QVERIFY(server.listen());
    Sink sink;
    // The program ends while the answer is still arriving: every running loop is asked to end.
    sink.onFirstWrite = [] { QCoreApplication::exit(0); };
    platform::HttpRequest request;
    request.url = server.url();
    request.sink = &sink;
    const platform::HttpResponse response = platform::httpGet(request);
    QCOMPARE(sink.total, 100);
    QVERIFY2(!response.ok, "a part of an answer must not count as the answer");

    // Until the application's own loop has run, every later loop of this thread would end at
    // once.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

QTEST_GUILESS_MAIN(tst_HttpClient)
#include "tst_HttpClient.moc"
