#include "launcher/StartupSteps.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(const QList<QWidget*>& windows, std::function<void()> step, int fallbackMs)
        : QObject(windows.first())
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

class SettleWatch : public QObject {
public:
    SettleWatch(QObject* owner, QWidget* surface, int quietMs, int limitMs,
                std::function<void()> step)
        : QObject(owner)
        , m_step(std::move(step)) {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(quietMs);
        connect(&m_quiet, &QTimer::timeout, this, &SettleWatch::Fire);
        surface->installEventFilter(this);
        connect(surface, &QObject::destroyed, this, &SettleWatch::Fire, Qt::QueuedConnection);
        QTimer::singleShot(limitMs, this, &SettleWatch::Fire);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_quiet.start();
        return false;
    }

private:
    void Fire() {
        if (!m_step)
            return;
        // The step may run event loops of its own; nothing of this object is touched after it.
        const std::function<void()> step = std::exchange(m_step, nullptr);
        m_quiet.stop();
        deleteLater();
        step();
    }

    QTimer m_quiet;
    std::function<void()> m_step;
};

} // namespace

void AfterFirstFrame(const QList<QWidget*>& windows, std::function<void()> step, int fallbackMs) {
    new FirstFrameWatch(windows, std::move(step), fallbackMs);
}

void AfterDrawingSettles(QObject* owner, QWidget* surface, int quietMs, int limitMs,
                         std::function<void()> step) {
    new SettleWatch(owner, surface, quietMs, limitMs, std::move(step));
}
