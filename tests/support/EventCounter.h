#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>

#include <functional>
#include <memory>

// Counts the events of one type that reach the objects it is installed on as an event filter,
// those `accept` takes when it is given: what they handled, even when the state it left lasted
// too briefly to be polled.
class EventCounter : public QObject {
public:
    explicit EventCounter(QEvent::Type type, std::function<bool(const QEvent*)> accept = {})
        : m_type(type)
        , m_accept(std::move(accept)) {}

    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type && (!m_accept || m_accept(event)))
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<bool(const QEvent*)> m_accept;
};

// Posts a call to the end of this thread's event queue and waits until it has run: every event
// and queued call posted before it has been handled by then. False when it did not run in time.
inline bool WaitForPostedEvents(int timeoutMs = 15000) {
    const auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&ran] { return *ran; }, timeoutMs);
}
