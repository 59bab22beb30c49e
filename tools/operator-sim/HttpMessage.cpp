/*
 * Helpers for a parsed request and a reply. They find a header by name regardless of case, split
 * the target at its first '?', decode the path and apply each HTTP version's keep-alive rule. They
 * also build a simple content reply and give a reason phrase for a status code.
 */
#include "tools/operator-sim/HttpMessage.h"

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray HttpRequest::rawPath() const {
    // The target is split at the first '?': '/a?b?c' gives the path '/a' and the query 'b?c'. With
    // no '?', the query is empty.
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray HttpRequest::rawQuery() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

QString HttpRequest::path() const {
    // Decoding comes after the split, so an encoded '%3F' stays part of the path. Invalid UTF-8
    // becomes replacement characters.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath()));
}

bool HttpRequest::wantsKeepAlive() const {
    const QByteArray connection = header("Connection").toLower();
    // HTTP/1.0 closes unless it asks for keep-alive, and any other version stays open unless
    // 'close' appears. Matching is by substring of the lowercased header, so 'Keep-Alive, Upgrade'
    // counts.
    if (version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

HttpReply HttpReply::content(int status, const QByteArray& contentType, const QByteArray& body) {
    HttpReply reply;
    reply.status = status;
    // Only Content-Type is set here. HttpConnection adds Content-Length, Connection and the other
    // fixed headers when it writes the head.
    reply.headers.emplaceBack("Content-Type", contentType);
    reply.body = body;
    return reply;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        // An unlisted code still gets a phrase, so the status line keeps its three parts.
        return "Status";
    }
}
