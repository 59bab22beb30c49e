/*
 * Writes one compact JSON line per received request to an append-mode file and flushes it at once.
 * Callers open the log before recording; while it is closed, record quietly does nothing. Names,
 * header values and the request line go through Latin-1, so the stored text keeps the exact bytes.
 */
#include "tools/operator-sim/RequestLog.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Latin-1 maps every byte to one character, so a reader gets the exact bytes back.
QString bytesText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

} // namespace

bool RequestLog::open(const QString& path, QString& error) {
    m_file.setFileName(path);
    // Append keeps the entries of earlier runs in the same file.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    error = QStringLiteral("cannot open log %1: %2").arg(path, m_file.errorString());
    return false;
}

void RequestLog::record(const HttpRequest& request) {
    // A log that was never opened, or failed to open, makes recording a no-op rather than an
    // error.
    if (!m_file.isOpen())
        return;
    QJsonArray headers;
    // Headers go in as an ordered array of [name, value] pairs, so order and repeated names
    // survive.
    for (const auto& [name, value] : request.headers)
        headers.append(QJsonArray{bytesText(name), bytesText(value)});
    const QDateTime now = QDateTime::currentDateTime();
    const QJsonObject entry{
        {QStringLiteral("timeMs"), now.toMSecsSinceEpoch()},
        {QStringLiteral("time"), now.toString(Qt::ISODateWithMs)},
        {QStringLiteral("method"), bytesText(request.method)},
        {QStringLiteral("target"), bytesText(request.target)},
        {QStringLiteral("version"), bytesText(request.version)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("bodyBytes"), request.body.size()},
    };
    m_file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    m_file.flush();
}
