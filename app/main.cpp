/*
 * Prepares the process environment and platform choices before the application object exists, then
 * either runs the uninstaller when the arguments ask for it or runs the launcher and returns its
 * exit code.
 */
#include "common/Application.h"
#include "common/QtTranslations.h"
#include "launcher/uLauncher.h"
#include "platform/Desktop.h"
#include "platform/ProcessEnvironment.h"
#include "platform/SceneGraph.h"
#include "uninstall/uUnInstall.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    platform::prepareProcessEnvironment();
    platform::selectPlatformPlugin();
    platform::selectSceneGraph();
    // The web engine shares its GL contexts with the widgets; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(Application::Title());
    InstallQtTranslations();

    // The program's own path is dropped before the arguments are checked.
    if (IsUninstallMode(QApplication::arguments().mid(1))) {
        RunUninstall();
        return 0;
    }

    TLauncher launcher;
    return launcher.Run();
}
