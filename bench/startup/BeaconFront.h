#pragma once

#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A loopback front for the operator simulator, one request per connection. The login page comes
// back with a script that requests "/__bench/shown" once the page has loaded and two frames of
// it have been drawn, which a hidden page never does; that request is answered here and
// reported. Everything else passes unchanged, except that answers under a drip prefix are
// handed on one byte a second.
class BeaconFront : public QObject {
    Q_OBJECT
public:
    BeaconFront(quint16 simulatorPort, QObject* parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    void setDripPrefix(const QByteArray& pathPrefix) { m_dripPrefix = pathPrefix; }

signals:
    void loginPageRequested();
    void shown();

private:
    void accept();
    void serve(QTcpSocket* client);

    QTcpServer m_server;
    const quint16 m_simulatorPort;
    QByteArray m_dripPrefix;
};
