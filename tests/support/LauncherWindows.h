#pragma once

#include <QList>

class QWebEngineView;
class TFormLogin;
class TFormMain;

// The launcher's windows made in the test's own process, as main makes them.

// Makes and shows the background window, whose first frame brings the login window; true once
// both are on the screen (FormBack and FormLogin then name them).
[[nodiscard]] bool ShowLauncher();
// Closes the game windows and the background window; true once the login window has gone too.
[[nodiscard]] bool CloseLauncher();
// The game windows there are, shown or not.
QList<TFormMain*> GameWindows();
// The login window's browser.
QWebEngineView* LoginBrowser(const TFormLogin* login);
// The login page has loaded in the login window's browser and is not loading again.
bool LoginPageLoaded(const TFormLogin* login);
