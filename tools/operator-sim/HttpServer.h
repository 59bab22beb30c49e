#pragma once

#include "tools/operator-sim/HttpConnection.h"

#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

// A small HTTP/1.1 server on 127.0.0.1, over TLS when given a certificate. Written on QTcpServer
// rather than Qt HttpServer so that a route can answer late, never, or by streaming a large file,
// and so that requests are seen byte for byte with their headers in order.
class HttpServer : public QObject {
    Q_OBJECT
public:
    explicit HttpServer(HttpConnection::Handler handler, QObject* parent = nullptr);

    // Every connection then starts with a TLS handshake presenting `tls`'s certificate.
    void useTls(const QSslConfiguration& tls);
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    // "http" or "https".
    QString scheme() const;

private:
    class Listener : public QTcpServer {
    public:
        std::optional<QSslConfiguration> tls;

    protected:
        void incomingConnection(qintptr descriptor) override;
    };

    void acceptConnections();

    Listener m_server;
    HttpConnection::Handler m_handler;
};

// The server side of TLS from PEM files: the certificate (then any chain) and its private key.
// Returns false with the reason in `error`.
bool loadServerTls(const QString& certFile, const QString& keyFile, QSslConfiguration& tls,
                   QString& error);
