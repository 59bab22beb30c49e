/*
 * Queues a wrapper to the context's thread and waits for it; the wrapper catches any exception
 * into a pointer, which is rethrown here on the caller's thread.
 */
#include "common/Synchronize.h"

#include <QObject>

#include <exception>

void Synchronize(QObject* context, const std::function<void()>& method) {
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        context,
        [&method, &failure] {
            try {
                method();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}
