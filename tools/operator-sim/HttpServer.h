#pragma once

#include "tools/operator-sim/HttpConnection.h"

#include <QObject>
#include <QTcpServer>

// A small HTTP/1.1 server on 127.0.0.1. Written on QTcpServer rather than Qt HttpServer so
// that a route can answer late, never, or by streaming a large file, and so that requests are
// seen byte for byte with their headers in order.
class HttpServer : public QObject {
    Q_OBJECT
public:
    explicit HttpServer(HttpConnection::Handler handler, QObject* parent = nullptr);

    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

private:
    void acceptConnections();

    QTcpServer m_server;
    HttpConnection::Handler m_handler;
};
