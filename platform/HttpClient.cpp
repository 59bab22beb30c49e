#include "platform/HttpClient.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace platform {

namespace {

// The manager takes a jar it is given as its child; this hands a shared one back afterwards.
class BorrowedJar {
public:
    BorrowedJar(QNetworkAccessManager& manager, QNetworkCookieJar* jar)
        : m_jar(jar)
        , m_parent(jar ? jar->parent() : nullptr) {
        if (m_jar)
            manager.setCookieJar(m_jar);
    }
    ~BorrowedJar() {
        if (m_jar)
            m_jar->setParent(m_parent);
    }
    BorrowedJar(const BorrowedJar&) = delete;
    BorrowedJar& operator=(const BorrowedJar&) = delete;

private:
    QPointer<QNetworkCookieJar> m_jar;
    QPointer<QObject> m_parent;
};

} // namespace

HttpResponse httpGet(const HttpRequest& request) {
    HttpResponse response;
    QNetworkAccessManager manager;
    const BorrowedJar jar(manager, request.cookieJar);

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setTransferTimeout(request.transferTimeoutMs);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    QEventLoop loop;
    QNetworkReply* reply = manager.get(networkRequest);
    // The network side stops reading once this much waits unread, so a slow sink holds the
    // download back instead of the reply buffering the rest of it.
    reply->setReadBufferSize(ReadBufferBytes);
    qint64 received = 0;

    const auto fail = [&](const QString& why) {
        if (response.error.isEmpty())
            response.error = why;
        reply->abort();
    };
    const auto drain = [&] {
        if (!reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (request.maxBytes >= 0 && received > request.maxBytes)
            return fail(QStringLiteral("response larger than %1 bytes").arg(request.maxBytes));
        if (!request.sink) {
            response.body += chunk;
            return;
        }
        if (request.sink->write(chunk) != chunk.size())
            fail(QStringLiteral("cannot write the response: %1").arg(request.sink->errorString()));
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    // Left unanswered, the reply refuses the certificate and fails; only the cause is kept.
    QObject::connect(reply, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) {
        response.certificateProblem = certificateProblem(errors);
        response.error = QStringLiteral("certificate refused: ") +
                         certificateProblemText(*response.certificateProblem);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop,
                     [&] { fail(QStringLiteral("no complete answer in time")); });
    if (request.totalTimeoutMs > 0)
        deadline.start(request.totalTimeoutMs);

    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    // The loop also ends when the application asks every loop to end: what has arrived by
    // then is not the whole answer.
    if (!reply->isFinished())
        fail(QStringLiteral("the request was cut short"));
    if (response.error.isEmpty())
        drain();

    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (response.error.isEmpty() && reply->error() != QNetworkReply::NoError)
        response.error = reply->errorString();
    if (response.error.isEmpty() && (response.status < 200 || response.status > 299))
        response.error = QStringLiteral("HTTP status %1").arg(response.status);
    response.ok = response.error.isEmpty();
    if (!response.ok)
        response.body.clear();
    return response;
}

} // namespace platform
