#pragma once

#include "tools/operator-sim/HttpMessage.h"

#include <QObject>
#include <QTcpSocket>
#include <functional>
#include <memory>

class QFile;

// One client connection speaking HTTP/1.1: requests are answered one after the other, kept
// alive unless the client asks otherwise. Deletes itself when the client goes away.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    HttpConnection(QTcpSocket* socket, Handler handler, QObject* parent = nullptr);
    ~HttpConnection() override;

private:
    enum class Parse { Incomplete, Complete, Invalid };

    void readRequests();
    Parse takeRequest(HttpRequest& request);
    void start(const HttpReply& reply, bool headOnly);
    void writeHead(const HttpReply& reply, qint64 contentLength);
    void pumpFile();
    void dripByte();
    void finishReply();
    void failAndClose(int status);

    QTcpSocket* m_socket;
    Handler m_handler;
    QByteArray m_buffer;
    bool m_busy = false;
    bool m_keepAlive = true;
    std::unique_ptr<QFile> m_file;
    QByteArray m_dripping;
    int m_dripMs = 0;
};
