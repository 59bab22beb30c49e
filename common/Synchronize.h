#pragma once

#include <functional>

class QObject;

// Runs `method` on the thread of `context` and blocks until it has finished; what it throws is
// thrown again here. Never call it on the thread of `context`.
void Synchronize(QObject* context, const std::function<void()>& method);
