#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QThread;
class QWebEngineView;
class QWidget;

// How long the start-up work lets the login page go first: its load, then its drawing, which
// has settled once no frame came for `PageSettledMs`.
struct TStartupTiming {
    int PageLoadWaitMs = 2000;
    int PageSettledMs = 150;
    int PageDrawWaitMs = 1000;
};

// The launcher's start-up work, in this order: installation copy, desktop shortcut and menu
// entry, update check (first instance only), update completion, floating-point word. It belongs
// to the application, not to a window, so entering the game or closing a window never cancels
// it; the file work runs on a worker thread, the update check's waits on this thread keep
// dispatching window events.
class TStartupSequence : public QObject {
    Q_OBJECT
public:
    // Starts the work unless it is running already: once the login page in `browser` has loaded
    // and its drawing has settled, or at once when `browser` goes away (the game was entered),
    // each wait bounded by `timing`.
    static void Start(QWebEngineView* browser, const TStartupTiming& timing = {});
    // The running sequence; null before it starts and once it has finished.
    static TStartupSequence* Running();

    ~TStartupSequence() override;

signals:
    // The work has ended, early or not.
    void Finished();

private:
    TStartupSequence();
    void WaitForLoginPage(QWebEngineView* browser, const TStartupTiming& timing);
    void Begin();
    // Runs `work` on a worker thread, then `next` on this thread.
    void OnWorker(std::function<void()> work, void (TStartupSequence::*next)());
    void CheckUpdate();
    void CompleteStartup();
    void Finish();

    bool FBegun = false;
    std::unique_ptr<QThread> FWorker;
};

// The launcher window in front: the game window once it is open, otherwise the login window,
// otherwise the background; null when none is left.
QWidget* FrontLauncherWindow();
// Shows `text` in a box owned by the window in front and returns once the player has dismissed
// it. A box whose window closes meanwhile (the game was entered) shows again over the next one;
// nothing shows once the application is ending.
void ShowLauncherMessage(const QString& text, bool error = false);
