#pragma once

#include <QObject>
#include <QPointer>

class TFormBack;
class TLoginPage;
class TPopupManager;
class TStartupSequence;

// The launcher's life, from the first window to the end of the program: it runs the
// announcement thread and the start-up work, and makes the windows in their order (background,
// login window once the background is on the screen, game window when the game is entered).
// The windows only say what happened; what follows is decided here. Lives as long as the
// application.
class TLauncher : public QObject {
    Q_OBJECT
public:
    TLauncher();
    // Stops the announcements; the windows stay to whoever frees them.
    ~TLauncher() override;

    // The program's run after its set-up: takes this instance's web profile, runs the
    // application with the background as its main window until it ends, then frees the windows
    // still open. Returns the application's exit code.
    int Run();

    // Starts the announcement thread (first instance only), then builds the background window
    // into FormBack: the application's main window.
    TFormBack* CreateMainForm();

    // Asks the announcement thread to stop. Harmless when repeated or after the thread ended.
    void ReleasePopupManager();
    // The one way the program ends: the announcement thread is asked to stop, then the
    // message loop to end. Harmless when repeated.
    void EndProgram();

    // The start-up work, from the login window's creation until it has ended and gone.
    TStartupSequence* StartupSequence() const;

private:
    // The background's show handler wants its login window: made once the background is on the
    // screen and the login page has had its first answer.
    void PrepareLoginWindow();
    void CreateLoginWindow(TFormBack* background);
    void StartStartupSequence();
    void OpenGameWindow();
    // The player logged out in the game: the game window goes and the login window comes back.
    void ReturnToLogin();
    void MinimizeBackground();

    QPointer<TPopupManager> FPopupManager;
    QPointer<TStartupSequence> FStartupSequence;
    // The login page asked for before its window exists, which then shows it.
    QPointer<TLoginPage> FStartedLoginPage;
    // That page headed for the game before its window existed.
    bool FEnterGamePending = false;
    // The start-up work runs once, however often the login window comes.
    bool FStartupStarted = false;
};
