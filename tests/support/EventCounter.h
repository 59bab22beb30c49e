#pragma once

#include <QEvent>
#include <QObject>

// Counts the events of one type that reach the objects it is installed on as an event filter:
// what they handled, even when the state it left lasted too briefly to be polled.
class EventCounter : public QObject {
public:
    explicit EventCounter(QEvent::Type type)
        : m_type(type) {}

    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};
