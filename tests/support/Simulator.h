#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// One request as the simulator logged it.
struct SimRequest {
    QString method;
    QString target; // path and query exactly as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 timeMs = 0; // milliseconds since the epoch, when the request was read

    QString path() const { return target.section(QLatin1Char('?'), 0, 0); }
    // First header of that name in any ASCII case; a null array when absent.
    QByteArray header(const QByteArray& name) const;
};

// tools/operator-sim running as a child process on a free loopback port, with its request log
// in a temporary folder. Ends the process when destroyed, and puts back the host variables
// that pointHostsHere() changed.
class Simulator {
public:
    Simulator() = default;
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Starts it with the flags of tools/operator-sim/README.md (not --port or --log) and waits
    // for it to listen, with an empty request log. False with errorString() when it does not
    // listen within the time. `port` 0 picks a free one; another one brings a stopped
    // simulator back where it was.
    bool start(const QStringList& arguments = {}, int timeoutMs = 10000, quint16 port = 0);
    void stop();
    QString errorString() const { return m_error; }

    QString hostPort() const; // "127.0.0.1:PORT"
    QString baseUrl() const;  // "http://127.0.0.1:PORT", or https:// when started with TLS
    // The host setting that names it: hostPort() over plain HTTP, baseUrl() over TLS.
    QString hostSetting() const;
    // What it wrote to stderr so far, such as the handshakes a client refused.
    QString errorOutput();
    QUrl url(const QString& pathAndQuery) const;
    quint16 port() const { return m_port; }

    // Sets QUELL_GAME_SITE_HOST and the five other host variables to hostSetting() in this
    // process, and so in every process it starts from now on.
    void pointHostsHere();

    QString logPath() const;
    // Logged requests in arrival order, those whose path starts with pathPrefix when given.
    QList<SimRequest> requests(const QString& pathPrefix = {}) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_scheme = QStringLiteral("http");
    QString m_error;
    QString m_errorOutput;
    QList<QPair<QByteArray, QByteArray>> m_savedEnvironment;
};
