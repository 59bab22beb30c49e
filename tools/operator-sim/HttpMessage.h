#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request exactly as it came off the wire.
struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query, still percent-encoded
    QByteArray version;
    HttpHeaders headers; // in the order received, names in their original case
    QByteArray body;

    // First header of that name, compared without regard to ASCII case; empty when absent.
    QByteArray header(const QByteArray& name) const;
    QByteArray rawPath() const;
    QByteArray rawQuery() const;
    // The path with percent escapes decoded as UTF-8, so "%e3" and "%E3" route alike.
    QString path() const;
    bool wantsKeepAlive() const;
};

// What the server does with a request: answer (after an optional delay), never answer, or
// close the connection without a word.
struct HttpReply {
    enum class Kind { Respond, Hang, Drop };

    Kind kind = Kind::Respond;
    int delayMs = 0;
    int dripMs = 0; // > 0: the body goes out one byte at a time, this long apart
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    QString filePath; // streamed in place of body when set

    static HttpReply content(int status, const QByteArray& contentType, const QByteArray& body);
};

QByteArray reasonPhrase(int status);
