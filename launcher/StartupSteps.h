#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

class QWidget;

// Steps of the launcher's start that wait for the engine or the screen, each with a bound.

// Runs `step` once, right after every one of `windows` has first been drawn, or after
// `fallbackMs` when that does not happen (a window kept off the screen), so work the first
// frame does not need never delays it. Nothing runs when the first window is destroyed first.
void AfterFirstFrame(const QList<QWidget*>& windows, std::function<void()> step,
                     int fallbackMs = 1000);
// Runs `step` once, when `surface` has been drawn and then not again for `quietMs` (what it
// shows has settled), or after `limitMs` in any case, or when `surface` goes away. Nothing runs
// when `owner` is destroyed first.
void AfterDrawingSettles(QObject* owner, QWidget* surface, int quietMs, int limitMs,
                         std::function<void()> step);

// Runs `step` once, when `sender` first emits `signal` or after `limitMs`, whichever comes first.
// Nothing runs when `owner` (by default `sender`) is destroyed first. Returns the timer counting
// down the limit: started again, it sets a new one.
template <typename Sender, typename Signal>
QTimer* WhenSignalledOrAfter(Sender* sender, Signal signal, int limitMs, std::function<void()> step,
                             QObject* owner = nullptr) {
    auto* gate = new QTimer(owner ? owner : sender);
    gate->setSingleShot(true);
    QObject::connect(sender, signal, gate, [gate] { gate->start(0); });
    QObject::connect(gate, &QTimer::timeout, gate,
                     [gate, sender = QPointer<QObject>(sender), step = std::move(step)] {
                         if (sender)
                             QObject::disconnect(sender, nullptr, gate, nullptr);
                         gate->deleteLater();
                         // The step may run event loops of its own: it runs from a copy.
                         const std::function<void()> run = step;
                         run();
                     });
    gate->start(limitMs);
    return gate;
}
