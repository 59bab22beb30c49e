#pragma once

#include <condition_variable>
#include <mutex>

// A signal that wakes one wait and then resets itself; a signal with nobody waiting stays
// pending until the next wait.
class AutoResetEvent {
public:
    enum class WaitResult { Signalled, TimedOut };
    void Set();
    WaitResult Wait(int timeoutMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};
