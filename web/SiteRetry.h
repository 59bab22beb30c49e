#pragma once

#include "platform/CertificateProblem.h"

#include <QObject>
#include <QUrl>

#include <optional>

class QLabel;
class QTimer;
class QWebEngineCertificateError;
class QWebEngineLoadingInfo;
class QWebEngineView;
class QWidget;

namespace web {

// The pauses between attempts to reach a site that is down: each one twice the last, up to a
// ceiling, until the site answers.
class RetryPauses {
public:
    static constexpr int DefaultFirstMs = 2000;
    static constexpr int DefaultLongestMs = 60000;

    explicit RetryPauses(int firstMs = DefaultFirstMs, int longestMs = DefaultLongestMs);

    // The pause before the next attempt.
    int next();
    // The site answered: the next failure starts again with the first pause.
    void reset();

private:
    int m_firstMs;
    int m_longestMs;
    int m_nextMs;
};

// While the site of the page in `view` cannot be reached, or its certificate is refused, covers
// the page area with the program's own message (naming the certificate's problem) and a retry
// button instead of the engine's error page, and tries again by itself after growing pauses (at
// once when the system reports the network back). F5 and Ctrl+R in the view's window reload the
// page. Attach after the view's page is set; goes with the view.
class SiteRetry : public QObject {
    Q_OBJECT
public:
    explicit SiteRetry(QWebEngineView* view, RetryPauses pauses = RetryPauses());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void certificateRefused(const QWebEngineCertificateError& error);
    void retry();
    void reload();
    void networkChanged();
    QWidget* cover();
    bool isCovered() const;

    QWebEngineView* const m_view;
    RetryPauses m_pauses;
    QTimer* const m_timer;
    QWidget* m_cover = nullptr;
    QLabel* m_message = nullptr;
    QUrl m_failedUrl;
    std::optional<platform::CertificateProblem> m_certificateProblem;
};

} // namespace web
