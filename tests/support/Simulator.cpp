/*
 * Runs the operator simulator as a child process and reads its request log. start removes the old
 * log, launches the simulator with port and log arguments, and reads its first stdout line to
 * learn the scheme and port; stop resets the port to 0. pointHostsHere saves each host variable's
 * earlier value once and sets it to hostSetting(); the destructor stops the process and then
 * restores those values. requests rereads the JSON-lines log on every call, up to its last
 * complete line.
 */
#include "tests/support/Simulator.h"

#include "common/HostSettings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

SimRequest parseEntry(const QJsonObject& entry) {
    SimRequest request;
    request.method = entry.value(QStringLiteral("method")).toString();
    request.target = entry.value(QStringLiteral("target")).toString();
    request.timeMs = entry.value(QStringLiteral("timeMs")).toInteger();
    const QJsonArray headers = entry.value(QStringLiteral("headers")).toArray();
    for (const QJsonValue& header : headers) {
        const QJsonArray pair = header.toArray();
        request.headers.append(
            {pair.at(0).toString().toLatin1(), pair.at(1).toString().toLatin1()});
    }
    return request;
}

} // namespace

QByteArray SimRequest::header(const QByteArray& name) const {
    // The scan returns on the first match, so a repeated header gives its first value.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

Simulator::~Simulator() {
    stop();
    for (const auto& [name, value] : m_savedEnvironment) {
        // A null value marks a variable that was unset before, so it is removed rather than set to
        // empty.
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

bool Simulator::start(const QStringList& arguments, int timeoutMs, quint16 port) {
    // Stopping first lets a second start replace a running simulator, and it zeroes the port.
    stop();
    m_error.clear();
    m_errorOutput.clear();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the request log");
        return false;
    }
    // Removing the old log makes requests() see only this run.
    QFile::remove(logPath());
    m_process.setProgram(QStringLiteral(QUELL_BUILD_DIR "/tools/operator-sim/operator-sim"));
    m_process.setArguments(QStringList{QStringLiteral("--port"), QString::number(port),
                                       QStringLiteral("--log"), logPath()} +
                           arguments);
    m_process.start();

    const QByteArray marker = "listening on ";
    const QByteArray address = "://127.0.0.1:";
    QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired() ||
            !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            // Gives a dying process a moment so that its stderr can go into the message.
            m_process.waitForFinished(1000);
            m_error = QStringLiteral("operator-sim did not start: ") +
                      QString::fromLocal8Bit(m_process.readAllStandardError()) +
                      m_process.errorString();
            stop();
            return false;
        }
    }
    const QByteArray line = m_process.readLine().trimmed();
    const QByteArray base = line.mid(marker.size());
    m_scheme = QString::fromLatin1(base.left(base.indexOf(address)));
    bool ok = false;
    // When the prefix or scheme does not match, ok stays false, and the start fails even though
    // the port has been set to 0.
    m_port = line.startsWith(marker) && (m_scheme == u"http" || m_scheme == u"https")
                 ? base.mid(base.indexOf(address) + address.size()).toUShort(&ok)
                 : 0;
    if (!ok) {
        m_error = QStringLiteral("unexpected first line from operator-sim: ") +
                  QString::fromLocal8Bit(line);
        stop();
        return false;
    }
    return true;
}

void Simulator::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // terminate allows 3 s for a clean exit before kill.
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    m_port = 0;
}

QString Simulator::hostPort() const {
    return QStringLiteral("127.0.0.1:") + QString::number(m_port);
}

QString Simulator::baseUrl() const {
    return m_scheme + QStringLiteral("://") + hostPort();
}

QString Simulator::hostSetting() const {
    return m_scheme == u"http" ? hostPort() : baseUrl();
}

QString Simulator::errorOutput() {
    // readAllStandardError drains the buffer, so each call appends, and the result holds
    // everything read since start cleared it.
    m_errorOutput += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_errorOutput;
}

QUrl Simulator::url(const QString& pathAndQuery) const {
    // StrictMode leaves a URL with invalid characters invalid instead of correcting it.
    return QUrl(baseUrl() + pathAndQuery, QUrl::StrictMode);
}

void Simulator::pointHostsHere() {
    for (const char* name : HostSettings::Variables) {
        // Only the first save of each name is kept, so repeated calls still restore the value from
        // before the first call.
        if (std::none_of(m_savedEnvironment.cbegin(), m_savedEnvironment.cend(),
                         [name](const auto& saved) { return saved.first == name; }))
            m_savedEnvironment.append(
                {QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        // Every call writes the current setting, which follows a restart on a new port.
        qputenv(name, hostSetting().toUtf8());
    }
}

QString Simulator::logPath() const {
    return m_dir.filePath(QStringLiteral("requests.jsonl"));
}

QList<SimRequest> Simulator::requests(const QString& pathPrefix) const {
    QList<SimRequest> result;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return result;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // A line still being written has no newline yet; it is read next time.
        if (!line.endsWith('\n'))
            break;
        const SimRequest request = parseEntry(QJsonDocument::fromJson(line).object());
        // An empty prefix matches every path.
        if (request.path().startsWith(pathPrefix))
            result.append(request);
    }
    return result;
}
