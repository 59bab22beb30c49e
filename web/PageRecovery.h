#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QWebEnginePage>

#include <optional>

class QLabel;
class QPushButton;
class QWebEngineView;
class QWidget;

namespace web {

// How a browser comes back after its page's renderer process died: it reloads by itself,
// unless the renderer died already a short while before; then the player is asked.
class RendererCrashes {
public:
    enum class Recovery { Reload, AskToReload };
    static constexpr qint64 DefaultRepeatWindowMs = 60000;

    explicit RendererCrashes(qint64 repeatWindowMs = DefaultRepeatWindowMs);

    // Records a death at `nowMs` (any steady clock) and says what to do about it.
    Recovery crashed(qint64 nowMs);

private:
    qint64 m_repeatWindowMs;
    std::optional<qint64> m_lastCrashMs;
};

// Brings the page of `view` back after its renderer process died: a short message covers the
// page area while the page reloads by itself, or, after a second death within the repeat
// window, stays with a button that reloads. Attach after the view's page is set; goes with
// the view.
class PageRecovery : public QObject {
    Q_OBJECT
public:
    explicit PageRecovery(QWebEngineView* view,
                          qint64 repeatWindowMs = RendererCrashes::DefaultRepeatWindowMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status);
    void reload();
    void loadFinished();

    QWebEngineView* const m_view;
    RendererCrashes m_crashes;
    QElapsedTimer m_clock;
    QWidget* const m_cover;
    QLabel* const m_message;
    QPushButton* const m_reload;
    bool m_reloading = false;
};

} // namespace web
