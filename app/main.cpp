#include "common/Application.h"
#include "common/QtTranslations.h"
#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "launcher/uLauncher.h"
#include "platform/Desktop.h"
#include "platform/InstanceSlot.h"
#include "platform/ProcessEnvironment.h"
#include "platform/SceneGraph.h"
#include "uninstall/uUnInstall.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>

namespace {

QIcon LauncherIcon() {
    QIcon icon;
    for (int size : {24, 32, 48, 64, 256})
        icon.addFile(QStringLiteral(":/launcher/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Windows still open when the loop ends go before the application and the web profile it owns.
void FreeWindows() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const QList<QPointer<QWidget>> alive(windows.cbegin(), windows.cend());
    for (const QPointer<QWidget>& window : alive)
        delete window.data();
}

} // namespace

int main(int argc, char* argv[]) {
    platform::prepareProcessEnvironment();
    platform::selectPlatformPlugin();
    platform::selectSceneGraph();
    // The web engine shares its GL contexts with the widgets; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(Application::Title());
    InstallQtTranslations();

    if (IsUninstallMode(QApplication::arguments().mid(1))) {
        RunUninstall();
        return 0;
    }

    // A process started by an update takes over the web profile of the one it replaces, which
    // is ending.
    platform::takeInstanceSlot(IsStartedByUpdate(QApplication::arguments())
                                   ? std::chrono::milliseconds(10000)
                                   : std::chrono::milliseconds(0));
    // The picture is decoded while the application starts its loop. The engine starts once the
    // background is on the screen, and the login window follows the login page's first answer.
    PrepareLayeredBackground(QStringLiteral("LoginBackImage"));
    QApplication::setWindowIcon(LauncherIcon());
    TLauncher launcher;
    const int result =
        Application::Run([&launcher]() -> QWidget* { return launcher.CreateMainForm(); });
    FreeWindows();
    return result;
}
