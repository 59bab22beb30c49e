/*
 * Serves HTTP/1.1 on one socket. Bytes gather in m_buffer, takeRequest cuts off one complete
 * request at a time, and the handler turns it into a reply. start then sends the reply at once or
 * after a delay: in one piece, a byte per timer tick, or streamed from a file as the socket
 * drains. m_busy stops further parsing until finishReply clears it, so pipelined requests are
 * answered strictly in order. finishReply then either closes the connection or schedules another
 * pass over what is already buffered.
 */
#include "tools/operator-sim/HttpConnection.h"

#include <QFile>
#include <QTimer>

namespace {

// A header block still without its blank line past 64 KiB, or a Content-Length above 16 MiB, makes
// the request invalid.
constexpr qsizetype maxHeaderBytes = 64 * 1024;
constexpr qsizetype maxBodyBytes = 16 * 1024 * 1024;
// A file is read 256 KiB at a time, and reading pauses while 1 MiB or more waits on the socket, so
// a large file is never held in memory whole.
constexpr qint64 fileChunkBytes = 256 * 1024;
constexpr qint64 maxQueuedBytes = 1024 * 1024;

// A line with no colon, or with nothing before it, is rejected. The name is kept as sent and the
// value is trimmed, so "Host:  a " gives ("Host", "a").
bool parseHeaderLine(const QByteArray& line, HttpHeaders& headers) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    headers.emplaceBack(line.left(colon), line.mid(colon + 1).trimmed());
    return true;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, Handler handler, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_handler(std::move(handler)) {
    // Reparenting makes the socket go with the connection when deleteLater runs.
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::pumpFile);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &QObject::deleteLater);
    // Reading once here picks up bytes that arrived before readyRead was connected.
    readRequests();
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::readRequests() {
    m_buffer += m_socket->readAll();
    // The loop stops at an incomplete request, and after each dispatch, because m_busy is set.
    // Pipelined requests wait in m_buffer until finishReply picks them up.
    while (!m_busy && m_socket->state() == QAbstractSocket::ConnectedState) {
        HttpRequest request;
        const Parse result = takeRequest(request);
        if (result == Parse::Incomplete)
            return;
        if (result == Parse::Invalid) {
            failAndClose(400);
            return;
        }
        m_busy = true;
        // Keep-alive is decided per request and read later by writeHead and finishReply.
        m_keepAlive = request.wantsKeepAlive();
        const HttpReply reply = m_handler(request);
        // HEAD gets the same head as GET, with the same Content-Length, but no body.
        const bool headOnly = request.method == "HEAD";
        // The lambda captures the reply by value, since the local one is gone when the timer
        // fires. Tying the timer to this cancels it if the connection is deleted first.
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this,
                               [this, reply, headOnly] { start(reply, headOnly); });
        else
            start(reply, headOnly);
    }
}

HttpConnection::Parse HttpConnection::takeRequest(HttpRequest& request) {
    // Tolerate blank lines between requests, as HTTP/1.1 asks servers to.
    while (m_buffer.startsWith("\r\n"))
        m_buffer.remove(0, 2);
    // The headers end at the first CRLF CRLF. Without it the request stays incomplete until more
    // than 64 KiB have gathered, and then it is invalid.
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return m_buffer.size() > maxHeaderBytes ? Parse::Invalid : Parse::Incomplete;

    // Lines are split on LF, and any CR is removed from each one below, so bare-LF header lines
    // are accepted too.
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.") ||
        !requestLine[1].startsWith('/'))
        return Parse::Invalid;
    request.method = requestLine[0];
    request.target = requestLine[1];
    request.version = requestLine[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!parseHeaderLine(lines[i].chopped(lines[i].endsWith('\r') ? 1 : 0), request.headers))
            return Parse::Invalid;
    }
    // No transfer coding is decoded, so any Transfer-Encoding is refused rather than read as a
    // zero-length body.
    if (!request.header("Transfer-Encoding").isEmpty())
        return Parse::Invalid;

    bool numeric = true;
    const QByteArray lengthText = request.header("Content-Length");
    // With no Content-Length the body is empty. A value that is not a number, is negative or is
    // above 16 MiB is invalid.
    const qlonglong length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&numeric);
    if (!numeric || length < 0 || length > maxBodyBytes)
        return Parse::Invalid;
    const qsizetype bodyStart = end + 4;
    // Nothing is removed yet, so the whole request is parsed again when more bytes arrive.
    if (m_buffer.size() - bodyStart < length)
        return Parse::Incomplete;
    request.body = m_buffer.mid(bodyStart, length);
    // Only this request's bytes are consumed. A following pipelined request stays buffered.
    m_buffer.remove(0, bodyStart + length);
    return Parse::Complete;
}

void HttpConnection::start(const HttpReply& reply, bool headOnly) {
    // Hang leaves m_busy set, so no later request on this connection is parsed.
    switch (reply.kind) {
    case HttpReply::Kind::Hang:
        return; // keep the connection open and say nothing until the client gives up
    case HttpReply::Kind::Drop:
        m_socket->abort();
        return;
    case HttpReply::Kind::Respond:
        break;
    }

    if (!reply.filePath.isEmpty()) {
        auto file = std::make_unique<QFile>(reply.filePath);
        // A file that cannot be opened becomes a 404 with an empty body, sent after any configured
        // delay.
        if (!file->open(QIODevice::ReadOnly)) {
            writeHead(HttpReply::content(404, "text/plain", {}), 0);
            finishReply();
            return;
        }
        // The length is taken from the file's size before any byte is read. If fewer bytes come,
        // pumpFile aborts rather than send a short body.
        writeHead(reply, file->size());
        if (!headOnly && file->size() > 0) {
            m_file = std::move(file);
            pumpFile();
            return;
        }
        finishReply();
        return;
    }
    writeHead(reply, reply.body.size());
    // Drip applies only to non-empty bodies held in memory. A 5-byte body with dripMs 100 sends
    // its first byte at once and its last about 400 ms later.
    if (!headOnly && reply.dripMs > 0 && !reply.body.isEmpty()) {
        m_dripping = reply.body;
        m_dripMs = reply.dripMs;
        dripByte();
        return;
    }
    if (!headOnly)
        m_socket->write(reply.body);
    finishReply();
}

// Each call writes one byte and reschedules itself until m_dripping is empty. The last byte
// finishes the reply.
void HttpConnection::dripByte() {
    m_socket->write(m_dripping.left(1));
    m_dripping.remove(0, 1);
    if (m_dripping.isEmpty())
        finishReply();
    else
        QTimer::singleShot(m_dripMs, this, &HttpConnection::dripByte);
}

void HttpConnection::writeHead(const HttpReply& reply, qint64 contentLength) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // Content-Length comes from the caller's count rather than the bytes written, so a HEAD reply
    // still states the GET length.
    head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += m_keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "Server: operator-sim\r\n\r\n";
    m_socket->write(head);
}

// Runs from start and on every bytesWritten. A chunk is written only while under 1 MiB is queued,
// so the queue stays below about 1.25 MiB.
void HttpConnection::pumpFile() {
    // bytesWritten also fires for heads and dripped bytes, when there is no file to send.
    if (!m_file)
        return;
    while (m_socket->bytesToWrite() < maxQueuedBytes && !m_file->atEnd()) {
        const QByteArray chunk = m_file->read(fileChunkBytes);
        if (chunk.isEmpty()) {
            m_socket->abort(); // the file shrank or failed: the length promised cannot be kept
            return;
        }
        m_socket->write(chunk);
    }
    // The file is released before finishReply, so the next reply starts with m_file empty.
    if (m_file->atEnd()) {
        m_file.reset();
        finishReply();
    }
}

void HttpConnection::finishReply() {
    m_busy = false;
    if (!m_keepAlive) {
        // disconnectFromHost lets queued bytes finish writing before closing, and disconnected
        // then deletes the connection.
        m_socket->disconnectFromHost();
        return;
    }
    // Requests that are already buffered get no new readyRead, so a zero-delay timer handles them.
    // Deferring also keeps the next reply from starting inside this call.
    if (!m_buffer.isEmpty())
        QTimer::singleShot(0, this, &HttpConnection::readRequests);
}

void HttpConnection::failAndClose(int status) {
    m_keepAlive = false;
    // m_busy stays set, so nothing more is parsed even if bytes keep arriving before the close
    // completes.
    m_busy = true;
    const QByteArray body = QByteArray::number(status) + ' ' + reasonPhrase(status) + '\n';
    writeHead(HttpReply::content(status, "text/plain", body), body.size());
    m_socket->write(body);
    m_socket->disconnectFromHost();
}
