#pragma once

#include "platform/CertificateProblem.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

class QIODevice;
class QNetworkCookieJar;

namespace platform {

struct HttpRequest {
    QUrl url;
    // Sent as given, in this order, besides what the HTTP layer adds itself.
    QList<QPair<QByteArray, QByteArray>> headers;
    // No data for this long ends the request as failed; 0 waits for ever.
    int transferTimeoutMs = 0;
    // The whole request may take this long; 0 means no bound.
    int totalTimeoutMs = 0;
    // A body larger than this ends the request as failed; negative means no bound.
    qint64 maxBytes = -1;
    // When set, the body is streamed here instead of kept in the response.
    QIODevice* sink = nullptr;
    // Shared between requests when set (stays the caller's); otherwise a fresh empty jar.
    QNetworkCookieJar* cookieJar = nullptr;
};

struct HttpResponse {
    // True only for a complete 2xx answer; redirects are not followed and count as failures.
    bool ok = false;
    int status = 0;
    QByteArray body;
    QString error;
    // The server's certificate was refused; `error` names why.
    std::optional<CertificateProblem> certificateProblem;
};

// At most this much of an answer waits in memory between reads.
inline constexpr qint64 ReadBufferBytes = 1024 * 1024;

// A blocking GET over a client made for this request. It waits in a local event loop, so on
// the UI thread window events keep being dispatched meanwhile.
HttpResponse httpGet(const HttpRequest& request);

} // namespace platform
