#pragma once

#include <QList>

class QWebEngineView;
class TFormLogin;
class TLauncher;
class TFormMain;

// The launcher's windows made in the test's own process, as main makes them.

// The launcher that makes the windows, as main makes it: made on first use, gone with
// CloseLauncher.
TLauncher& Launcher();
// Makes and shows the background window, whose first frame brings the login window; true once
// both are on the screen (FormBack and FormLogin then name them).
[[nodiscard]] bool ShowLauncher();
// Closes the game windows and the background window; true once the login window has gone too,
// and then ends the launcher.
[[nodiscard]] bool CloseLauncher();
// The game windows there are, shown or not.
QList<TFormMain*> GameWindows();
// The login window's browser.
QWebEngineView* LoginBrowser(const TFormLogin* login);
// The login page has loaded in the login window's browser and is not loading again.
bool LoginPageLoaded(const TFormLogin* login);
