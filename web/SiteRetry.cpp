#include "web/SiteRetry.h"

#include <QEvent>
#include <QLabel>
#include <QNetworkInformation>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

namespace web {

namespace {

const QString UnreachableText = QStringLiteral("无法连接到游戏服务器");

// The connection or the name lookup failed, or the site's certificate was refused: the site is
// down, the network is, or something else answers in its name. An answer of the site, an error
// page included, is its own to show.
bool isUnreachable(const QWebEngineLoadingInfo& info) {
    return info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
           (info.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain ||
            info.errorDomain() == QWebEngineLoadingInfo::DnsErrorDomain ||
            info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain);
}

// The engine's certificate errors in the terms the update check and the poll use too.
platform::CertificateProblem certificateProblemOf(QWebEngineCertificateError::Type type) {
    using platform::CertificateProblem;
    switch (type) {
    case QWebEngineCertificateError::CertificateAuthorityInvalid:
        return CertificateProblem::Untrusted;
    case QWebEngineCertificateError::CertificateCommonNameInvalid:
        return CertificateProblem::WrongHost;
    case QWebEngineCertificateError::CertificateDateInvalid:
        return CertificateProblem::Expired;
    default:
        return CertificateProblem::Invalid;
    }
}

} // namespace

RetryPauses::RetryPauses(int firstMs, int longestMs)
    : m_firstMs(firstMs)
    , m_longestMs(longestMs)
    , m_nextMs(firstMs) {}

int RetryPauses::next() {
    const int pause = m_nextMs;
    m_nextMs = std::min(m_longestMs, m_nextMs * 2);
    return pause;
}

void RetryPauses::reset() {
    m_nextMs = m_firstMs;
}

SiteRetry::SiteRetry(QWebEngineView* view, RetryPauses pauses)
    : QObject(view)
    , m_view(view)
    , m_pauses(pauses)
    , m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SiteRetry::retry);
    view->installEventFilter(this);

    connect(view->page(), &QWebEnginePage::loadingChanged, this, &SiteRetry::loadingChanged);
    connect(view->page(), &QWebEnginePage::certificateError, this, &SiteRetry::certificateRefused);
    // Whole window: the keyboard may be anywhere in it, also on the cover's button.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)})
        connect(new QShortcut(keys, view), &QShortcut::activated, this, &SiteRetry::reload);
}

// Made the first time the site cannot be reached: most runs never need it, nor the system's
// network state that comes with it (a backend to load, off the start's path).
QWidget* SiteRetry::cover() {
    if (m_cover)
        return m_cover;
    // Where the system reports the network's state (not everywhere), its return retries at once.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                &SiteRetry::networkChanged);
    m_cover = new QWidget(m_view);
    QPalette palette = m_cover->palette();
    palette.setColor(QPalette::Window, QColor(24, 18, 36));
    palette.setColor(QPalette::WindowText, Qt::white);
    m_cover->setPalette(palette);
    m_cover->setAutoFillBackground(true);
    m_message = new QLabel(m_cover);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    auto* button = new QPushButton(QStringLiteral("重试"), m_cover);
    auto* layout = new QVBoxLayout(m_cover);
    layout->addStretch();
    layout->addWidget(m_message);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(button, &QPushButton::clicked, this, &SiteRetry::retry);
    return m_cover;
}

bool SiteRetry::isCovered() const {
    return m_cover && m_cover->isVisible();
}

bool SiteRetry::eventFilter(QObject* watched, QEvent* event) {
    if (m_cover && watched == m_view && event->type() == QEvent::Resize)
        m_cover->setGeometry(m_view->rect());
    return false;
}

void SiteRetry::loadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        m_timer->stop();
        m_pauses.reset();
        if (m_cover)
            m_cover->hide();
        return;
    }
    if (!isUnreachable(info))
        return;
    m_failedUrl = info.url();
    QString message = UnreachableText;
    if (info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain)
        message = QStringLiteral("无法安全连接到游戏服务器：") +
                  platform::certificateProblemText(
                      m_certificateProblem.value_or(platform::CertificateProblem::Invalid));
    m_certificateProblem.reset();
    cover()->setGeometry(m_view->rect());
    m_message->setText(message);
    m_cover->raise();
    m_cover->show();
    m_timer->start(m_pauses.next());
}

void SiteRetry::certificateRefused(const QWebEngineCertificateError& error) {
    m_certificateProblem = certificateProblemOf(error.type());
}

void SiteRetry::retry() {
    m_timer->stop();
    m_view->page()->load(m_failedUrl);
}

void SiteRetry::reload() {
    if (isCovered())
        retry();
    else
        m_view->page()->triggerAction(QWebEnginePage::Reload);
}

void SiteRetry::networkChanged() {
    if (isCovered() && QNetworkInformation::instance()->reachability() ==
                           QNetworkInformation::Reachability::Online)
        retry();
}

} // namespace web
