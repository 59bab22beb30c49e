#include "common/Application.h"

#include <QApplication>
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

int Run(QWidget* mainForm) {
    if (!mainForm)
        return 0;
    mainForm->show();
    if (terminated)
        return 0;
    return QApplication::exec();
}

} // namespace Application
