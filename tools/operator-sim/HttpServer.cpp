/*
 * Accepts loopback connections and hands each one to its own HttpConnection with a copy of the
 * handler. Once a TLS configuration is set, Listener wraps each accepted descriptor in a
 * QSslSocket, starts the server handshake and queues the socket. nextPendingConnection then yields
 * sockets that are already encrypting. Without TLS, the plain QTcpServer path applies.
 * loadServerTls builds the configuration from PEM files.
 */
#include "tools/operator-sim/HttpServer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTextStream>

HttpServer::HttpServer(HttpConnection::Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::acceptConnections);
}

void HttpServer::useTls(const QSslConfiguration& tls) {
    // Each incoming connection reads tls when it arrives, so this should be set before listening.
    m_server.tls = tls;
}

bool HttpServer::listen(quint16 port) {
    // Only the loopback address is bound. Port 0 lets the system choose, and port() reports the
    // choice.
    return m_server.listen(QHostAddress::LocalHost, port);
}

QString HttpServer::scheme() const {
    return m_server.tls ? QStringLiteral("https") : QStringLiteral("http");
}

void HttpServer::acceptConnections() {
    // Draining the queue covers several connections queued before this slot runs. Each
    // HttpConnection takes its socket over and deletes itself.
    while (QTcpSocket* socket = m_server.nextPendingConnection())
        new HttpConnection(socket, m_handler, this);
}

void HttpServer::Listener::incomingConnection(qintptr descriptor) {
    if (!tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    // The socket is parented to the listener until HttpConnection reparents it.
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        // If the descriptor cannot be adopted, the socket is dropped and nothing is queued.
        delete socket;
        return;
    }
    socket->setSslConfiguration(*tls);
    // A client that refuses the certificate ends the handshake; say so where a tester looks.
    connect(socket, &QSslSocket::errorOccurred, socket, [socket](QAbstractSocket::SocketError) {
        // errorOccurred also fires for ordinary disconnects. Checking isEncrypted limits the
        // message to failures before the handshake completed.
        if (!socket->isEncrypted())
            QTextStream(stderr) << "operator-sim: TLS handshake failed: " << socket->errorString()
                                << Qt::endl;
    });
    socket->startServerEncryption();
    // The socket is queued while its handshake is still running.
    addPendingConnection(socket);
}

bool loadServerTls(const QString& certFile, const QString& keyFile, QSslConfiguration& tls,
                   QString& error) {
    // An empty list covers both an unreadable file and one with no PEM certificate.
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certFile, QSsl::Pem);
    if (chain.isEmpty()) {
        error = QStringLiteral("no PEM certificate in %1").arg(certFile);
        return false;
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(keyFile, file.errorString());
        return false;
    }
    const QByteArray pem = file.readAll();
    QSslKey key;
    // The file does not say which key type it holds, so RSA is tried first and then EC. Any other
    // type leaves the key null.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        key = QSslKey(pem, algorithm, QSsl::Pem);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        error = QStringLiteral("no RSA or EC PEM private key in %1").arg(keyFile);
        return false;
    }
    tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    // Clients are not asked for a certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return true;
}
