/*
 * Brings a web view's page back after its renderer dies abnormally. A cover widget over the view
 * shows a message, and RendererCrashes decides whether to reload at once or wait for the player's
 * button, based on the time since the previous death. The event filter keeps the cover sized to
 * the view. loadFinished uncovers the page only after a reload that this object started, which
 * m_reloading tracks.
 */
#include "web/PageRecovery.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace web {

RendererCrashes::RendererCrashes(qint64 repeatWindowMs)
    : m_repeatWindowMs(repeatWindowMs) {}

RendererCrashes::Recovery RendererCrashes::crashed(qint64 nowMs) {
    // The first death has no earlier time, so it always reloads. With a 60000 ms window, deaths at
    // 10000 and 50000 are 40000 apart, so the second asks. The time is recorded even when asking,
    // so each repeat is measured from the latest death.
    const bool again = m_lastCrashMs && nowMs - *m_lastCrashMs < m_repeatWindowMs;
    m_lastCrashMs = nowMs;
    return again ? Recovery::AskToReload : Recovery::Reload;
}

PageRecovery::PageRecovery(QWebEngineView* view, qint64 repeatWindowMs)
    : QObject(view)
    , m_view(view)
    , m_crashes(repeatWindowMs)
    , m_cover(new QWidget(view))
    , m_message(new QLabel(m_cover))
    , m_reload(new QPushButton(QStringLiteral("重新加载"), m_cover)) {
    // Started here, so the times passed to crashed are milliseconds since this object was made.
    m_clock.start();
    QPalette palette = m_cover->palette();
    palette.setColor(QPalette::Window, QColor(24, 18, 36));
    palette.setColor(QPalette::WindowText, Qt::white);
    m_cover->setPalette(palette);
    m_cover->setAutoFillBackground(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    auto* layout = new QVBoxLayout(m_cover);
    layout->addStretch();
    layout->addWidget(m_message);
    layout->addWidget(m_reload, 0, Qt::AlignHCenter);
    layout->addStretch();
    m_reload->hide();
    m_cover->hide();
    // The view's resizes reach eventFilter, which sizes the cover to match.
    view->installEventFilter(this);

    QWebEnginePage* page = view->page();
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            &PageRecovery::renderProcessTerminated);
    connect(page, &QWebEnginePage::loadFinished, this, &PageRecovery::loadFinished);
    connect(m_reload, &QPushButton::clicked, this, &PageRecovery::reload);
}

bool PageRecovery::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::Resize)
        m_cover->setGeometry(m_view->rect());
    // Returning false lets the view handle the resize as well.
    return false;
}

void PageRecovery::renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status) {
    // A renderer also ends normally when its page goes away.
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
    // The cover may never have seen a resize since it was made, so it is sized here too.
    m_cover->setGeometry(m_view->rect());
    m_cover->raise();
    m_cover->show();
    if (m_crashes.crashed(m_clock.elapsed()) == RendererCrashes::Recovery::Reload) {
        // Not from inside the engine's own notification of the death.
        QMetaObject::invokeMethod(this, &PageRecovery::reload, Qt::QueuedConnection);
        return;
    }
    m_message->setText(QStringLiteral("页面再次意外停止。"));
    m_reload->show();
}

void PageRecovery::reload() {
    m_message->setText(QStringLiteral("页面意外停止，正在重新加载……"));
    m_reload->hide();
    // Set before the reload so that the loadFinished it leads to uncovers the page.
    m_reloading = true;
    m_view->reload();
}

void PageRecovery::loadFinished() {
    // The load that the death cut short also ends; only the reload's end uncovers the page.
    if (!m_reloading)
        return;
    m_reloading = false;
    m_cover->hide();
}

} // namespace web
