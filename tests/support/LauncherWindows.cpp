/*
 * Drives the launcher's windows inside the test process. One TLauncher is held in a file-level
 * pointer: Launcher() makes it on first use and CloseLauncher() drops it after the windows go.
 * Game windows are found by type among the top-level widgets, and the login browser by its object
 * name.
 */
#include "tests/support/LauncherWindows.h"

#include "game/uFormMain.h"
#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "launcher/uLauncher.h"

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace {

// A loaded machine may take this long to make and show a window with a browser.
constexpr int WindowTimeoutMs = 15000;

std::unique_ptr<TLauncher> launcher;

} // namespace

TLauncher& Launcher() {
    if (!launcher)
        launcher = std::make_unique<TLauncher>();
    return *launcher;
}

bool ShowLauncher() {
    Launcher().CreateMainForm()->show();
    // Waits for FormLogin to be set before waiting for either window to be exposed.
    return QTest::qWaitFor([] { return !FormLogin.isNull(); }, WindowTimeoutMs) &&
           QTest::qWaitForWindowExposed(FormBack, WindowTimeoutMs) &&
           QTest::qWaitForWindowExposed(FormLogin, WindowTimeoutMs);
}

bool CloseLauncher() {
    for (TFormMain* game : GameWindows())
        delete game;
    // data() unwraps the guarded pointer. The login window is not deleted here; the wait below
    // only sees its pointer turn null.
    delete FormBack.data();
    const bool loginGone = QTest::qWaitFor([] { return FormLogin.isNull(); }, WindowTimeoutMs);
    // The launcher is reset even when the wait failed, so the next Launcher() call makes a fresh
    // one.
    launcher.reset();
    return loginGone;
}

QList<TFormMain*> GameWindows() {
    QList<TFormMain*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* game = qobject_cast<TFormMain*>(window))
            windows.append(game);
    }
    return windows;
}

QWebEngineView* LoginBrowser(const TFormLogin* login) {
    return login->findChild<QWebEngineView*>(QStringLiteral("browser"));
}

bool LoginPageLoaded(const TFormLogin* login) {
    const QWebEngineView* browser = LoginBrowser(login);
    // The path check ensures the expected page is shown, and isLoading rules out a page that is
    // still loading or reloading.
    return browser->url().path() == QStringLiteral("/gameQuell/") && !browser->page()->isLoading();
}
