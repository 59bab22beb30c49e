/*
 * Sits on loopback between the programs under test and the operator simulator. Each accepted
 * connection is read until its request head is complete. A request for the beacon path is answered
 * here at once and emits shown. Any other request is passed on over a new connection to the
 * simulator, with its keep-alive headers replaced by Connection: close. When the simulator closes,
 * Answer rewrites its whole answer (adding the beacon script to a login page), and it is written
 * back at once or, under the drip prefix, one byte per second. A socket's partial request and its
 * served flag are kept as dynamic properties on that socket.
 */
#include "bench/startup/BeaconFront.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const QByteArray BeaconPath = "/__bench/shown";
const QByteArray LoginPath = "/gameQuell";
// Waits for the load event and then two animation frames before fetching, so the request comes
// only after the page has been drawn; no-store keeps each run's fetch from being answered out of a
// cache.
const QByteArray Beacon =
    "<script>addEventListener('load',function(){requestAnimationFrame(function(){"
    "requestAnimationFrame(function(){fetch('/__bench/shown',{cache:'no-store'})})})});"
    "</script>";

// The request head with one request per connection, so the simulator closes when done.
QByteArray OneShotHead(const QByteArray& head) {
    // Splitting on LF and trimming each line also strips the CR, so every kept line gets CRLF
    // again; the blank line that ends the head is dropped here and re-added after Connection:
    // close.
    QList<QByteArray> lines = head.split('\n');
    QByteArray out;
    for (const QByteArray& line : lines) {
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        if (name == "connection" || name == "keep-alive" || line.trimmed().isEmpty())
            continue;
        out += line.trimmed() + "\r\n";
    }
    return out + "Connection: close\r\n\r\n";
}

// The simulator's whole answer, closing the connection; the login page gets the beacon
// before its end, and every answer a length header that matches its body.
QByteArray Answer(const QByteArray& response, bool loginPage) {
    // Without a complete head the bytes are handed on untouched, with no beacon and no length
    // fixed.
    const qsizetype split = response.indexOf("\r\n\r\n");
    if (split < 0)
        return response;
    QByteArray body = response.mid(split + 4);
    const qsizetype bodyEnd = body.lastIndexOf("</body>");
    // Only a 200 answer that has a closing body tag gets the script, inserted before the last such
    // tag.
    if (loginPage && bodyEnd >= 0 && response.startsWith("HTTP/1.1 200"))
        body.insert(bodyEnd, Beacon);
    QByteArray head;
    for (const QByteArray& line : response.left(split).split('\n')) {
        const QByteArray lower = line.trimmed().toLower();
        if (!lower.startsWith("content-length:") && !lower.startsWith("connection:"))
            head += line.trimmed() + "\r\n";
    }
    // The length is counted after the insertion, so a 1000-byte page plus the script is announced
    // with its new, larger size; any length or connection header the simulator sent was dropped
    // above.
    return head + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

BeaconFront::BeaconFront(quint16 simulatorPort, QObject* parent)
    : QObject(parent)
    , m_simulatorPort(simulatorPort) {
    connect(&m_server, &QTcpServer::newConnection, this, &BeaconFront::accept);
}

bool BeaconFront::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void BeaconFront::accept() {
    // Drains every pending connection in one call; each socket deletes itself once its peer
    // disconnects.
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { serve(client); });
    }
}

void BeaconFront::serve(QTcpSocket* client) {
    // A connection carries one request: bytes read after its head has been handled are ignored.
    if (client->property("served").toBool())
        return;
    QByteArray request = client->property("request").toByteArray() + client->readAll();
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    // A partial head is stored on the socket and joined with the next read.
    if (headEnd < 0) {
        client->setProperty("request", request);
        return;
    }
    client->setProperty("served", true);
    // The launcher and the web view send GET and HEAD only: the head is the whole request.
    const QByteArray head = request.left(headEnd + 2);
    const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
    const QByteArray target = requestLine.value(1);
    // startsWith also matches the beacon path followed by a query string.
    if (target.startsWith(BeaconPath)) {
        emit shown();
        client->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }

    // Parented to the client, so the upstream socket goes away with the client; answerTo then
    // turns null and the answer is dropped.
    auto* simulator = new QTcpSocket(client);
    const bool loginPage = target.startsWith(LoginPath);
    if (loginPage)
        emit loginPageRequested();
    const QPointer<QTcpSocket> answerTo(client);
    connect(simulator, &QTcpSocket::connected, simulator,
            [simulator, head] { simulator->write(OneShotHead(head)); });
    const bool drip = !m_dripPrefix.isEmpty() && target.startsWith(m_dripPrefix);
    // Connection: close makes the simulator end the connection after answering, so disconnected
    // means the answer is complete and readAll holds all of it.
    connect(simulator, &QTcpSocket::disconnected, simulator,
            [simulator, answerTo, loginPage, drip] {
                const QByteArray response = Answer(simulator->readAll(), loginPage);
                simulator->deleteLater();
                if (!answerTo)
                    return;
                if (!drip) {
                    answerTo->write(response);
                    answerTo->disconnectFromHost();
                    return;
                }
                // The timer belongs to the client and, once a second, sends the byte at index
                // sent, closing once all are out; a 500-byte answer takes about 500 s.
                auto* tick = new QTimer(answerTo);
                QObject::connect(tick, &QTimer::timeout, answerTo,
                                 [answerTo, response, sent = 0]() mutable {
                                     if (sent < response.size())
                                         answerTo->write(response.mid(sent++, 1));
                                     else
                                         answerTo->disconnectFromHost();
                                 });
                tick->start(1000);
            });
    simulator->connectToHost(QHostAddress::LocalHost, m_simulatorPort);
}
