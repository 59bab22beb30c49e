#include "launcher/StartupSteps.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QObject* owner, const QList<QWidget*>& windows, std::function<void()> step,
                    int fallbackMs)
        : QObject(owner)
        , m_step(std::move(step)) {
        for (QWidget* window : windows) {
            if (!window || m_waiting.contains(window))
                continue;
            m_waiting.append(window);
            window->installEventFilter(this);
            // A window that goes away unseen is waited for no longer.
            connect(window, &QObject::destroyed, this, [this](QObject* gone) {
                m_waiting.removeOne(gone);
                FireWhenAllDrawn();
            });
        }
        QTimer::singleShot(fallbackMs, this, &FirstFrameWatch::Fire);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_waiting.removeOne(watched)) {
            watched->removeEventFilter(this);
            FireWhenAllDrawn();
        }
        return false;
    }

private:
    void FireWhenAllDrawn() {
        // Queued: the frame is handed to the screen after its paint handlers have run.
        if (m_waiting.isEmpty())
            QMetaObject::invokeMethod(this, &FirstFrameWatch::Fire, Qt::QueuedConnection);
    }

    void Fire() {
        if (!m_step)
            return;
        for (QObject* window : std::as_const(m_waiting))
            window->removeEventFilter(this);
        // The step may run event loops of its own; nothing of this object is touched after it.
        const std::function<void()> step = std::exchange(m_step, nullptr);
        deleteLater();
        step();
    }

    QList<QObject*> m_waiting;
    std::function<void()> m_step;
};

} // namespace

void AfterFirstFrame(const QList<QWidget*>& windows, std::function<void()> step, int fallbackMs) {
    new FirstFrameWatch(windows.first(), windows, std::move(step), fallbackMs);
}

void AfterFirstFrame(QObject* owner, const QList<QWidget*>& windows, std::function<void()> step,
                     int fallbackMs) {
    new FirstFrameWatch(owner, windows, std::move(step), fallbackMs);
}
