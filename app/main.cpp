#include "common/Application.h"
#include "uninstall/uUnInstall.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The web engine shares its GL contexts with the widgets; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(Application::Title());

    if (IsUninstallMode(QApplication::arguments().mid(1))) {
        RunUninstall();
        return 0;
    }

    return Application::Run(nullptr);
}
