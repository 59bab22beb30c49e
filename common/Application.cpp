#include "common/Application.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <atomic>

namespace {
std::atomic_bool terminated{false};
}

namespace Application {

QString Title() {
    return QStringLiteral("QuellArdenfall");
}

void Terminate() {
    terminated = true;
    // quit() does nothing while no loop runs, so it is queued for when one does.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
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
            QCoreApplication::quit();
    });
    return QApplication::exec();
}

} // namespace Application
