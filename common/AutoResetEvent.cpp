/*
 * Set raises one flag under the mutex and wakes one waiter, and a successful Wait clears it, so
 * several Sets before a Wait release only one Wait.
 */
#include "common/AutoResetEvent.h"

#include <chrono>

void AutoResetEvent::Set() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_condition.notify_one();
}

AutoResetEvent::WaitResult AutoResetEvent::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_condition.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_signalled; }))
        return WaitResult::TimedOut;
    // Cleared while still locked, so a second waiter woken at the same time finds no signal and
    // waits on.
    m_signalled = false;
    return WaitResult::Signalled;
}
