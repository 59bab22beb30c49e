#include "launcher/FirstFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* window, std::function<void()> step, int fallbackMs)
        : QObject(window)
        , m_step(std::move(step)) {
        window->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, &FirstFrameWatch::Fire);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Queued: the frame is handed to the screen after its paint handlers have run.
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, &FirstFrameWatch::Fire, Qt::QueuedConnection);
        return false;
    }

private:
    void Fire() {
        if (!m_step)
            return;
        // The step may run event loops of its own; nothing of this object is touched after it.
        const std::function<void()> step = std::exchange(m_step, nullptr);
        parent()->removeEventFilter(this);
        deleteLater();
        step();
    }

    std::function<void()> m_step;
};

} // namespace

void AfterFirstFrame(QWidget* window, std::function<void()> step, int fallbackMs) {
    new FirstFrameWatch(window, std::move(step), fallbackMs);
}
