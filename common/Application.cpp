#include "common/Application.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <atomic>

namespace {
std::atomic_bool terminated{false};
// True while Run's loop runs; the UI thread's alone.
bool running = false;

// exit(), not quit(): quit() first sends every window a close event, and a window that asks
// before closing would ask again. Only Run's loop is ended: a loop of its own that runs before
// (a message box) is not cut short, and Run sees the request by itself.
void EndLoop() {
    if (running)
        QCoreApplication::exit(0);
}
} // namespace

namespace Application {

QString Title() {
    return QStringLiteral("QuellArdenfall");
}

void Terminate() {
    terminated = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), EndLoop, Qt::QueuedConnection);
}

bool Terminated() {
    return terminated;
}

int Run(std::function<QWidget*()> createMainForm) {
    if (terminated)
        return 0;
    QTimer::singleShot(0, qApp, [createMainForm = std::move(createMainForm)] {
        if (terminated)
            return;
        if (QWidget* mainForm = createMainForm())
            mainForm->show();
        else
            EndLoop();
    });
    running = true;
    const int result = QApplication::exec();
    running = false;
    return result;
}

} // namespace Application
