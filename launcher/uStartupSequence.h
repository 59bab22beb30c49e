#pragma once

#include "launcher/SelfUpdate.h"

#include <QObject>

#include <functional>
#include <memory>

class QThread;
class QWebEngineView;

// How long the start-up work lets the login page go first: its load, then its drawing, which
// has settled once no frame came for `PageSettledMs`.
struct TStartupTiming {
    int PageLoadWaitMs = 2000;
    int PageSettledMs = 150;
    int PageDrawWaitMs = 1000;
};

// The launcher's start-up work, in this order: installation copy, desktop shortcut and menu
// entry, update check (first instance only), update completion, floating-point word. Its owner
// lives as long as the application, not a window, so entering the game or closing a window never
// cancels it; the file work runs on a worker thread, the update check's waits on this thread keep
// dispatching window events.
class TStartupSequence : public QObject {
    Q_OBJECT
public:
    // `update` holds the update check's values and its effects on the launcher; `showError`
    // reports a failure that ends the work and returns once the player has dismissed it.
    TStartupSequence(TUpdateCheck update, std::function<void(const QString&)> showError,
                     QObject* parent);
    ~TStartupSequence() override;

    // Starts the work once the login page in `browser` has loaded and its drawing has settled,
    // or at once when `browser` goes away (the game was entered), each wait bounded by `timing`.
    // Deletes itself once the work has ended.
    void Start(QWebEngineView* browser, const TStartupTiming& timing = {});

signals:
    // The work has ended, early or not.
    void Finished();

private:
    void Begin();
    // Runs `work` on a worker thread, then `next` on this thread.
    void OnWorker(std::function<void()> work, void (TStartupSequence::*next)());
    void CheckUpdate();
    void CompleteStartup();
    void Finish();

    const TUpdateCheck FUpdate;
    const std::function<void(const QString&)> FShowError;
    bool FBegun = false;
    std::unique_ptr<QThread> FWorker;
};
