#pragma once

#include "common/AutoResetEvent.h"
#include "popup/PopupFeed.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;
class TFormWebPopup;

// Polls the announcement service on a thread of its own and shows what it picks in a popup
// window on the UI thread. Constructing starts the thread; the object deletes itself (through
// the UI thread's event loop) once the thread has ended, so a QPointer held on the UI thread
// reads as null from then on. Create it on the UI thread and never delete it.
class TPopupManager : public QObject {
    Q_OBJECT
public:
    explicit TPopupManager(const QString& iniFileName, int firstWaitMs = 5000,
                           int pollWaitMs = 50000, int readTimeoutMs = PopupReadTimeoutMs);
    ~TPopupManager() override;

    // Only signals the thread to stop at its next wait; never waits for it. Safe from any
    // thread while the object is alive, and more than once.
    void Terminate();

    // For the end of the program, on the UI thread: cuts a poll under way short, shows nothing
    // more, and waits up to `timeoutMs` for the thread to end. True once it has ended. Runs by
    // itself when the event loop ends.
    bool Stop(int timeoutMs = StopTimeoutMs);
    static constexpr int StopTimeoutMs = 5000;

private:
    void Execute();
    bool FetchPopup();
    bool ParsePopupXml(const QByteArray& text);
    bool IsPopupShown(qint32 popupId) const;
    void ShowPopup();
    void FreePopup();
    void Synchronize(void (TPopupManager::*method)());

    TPopupData FPopupData;
    bool FIsFirstRun = true;
    AutoResetEvent FCloseEvent;
    std::unique_ptr<TFormWebPopup> FFormWebPopup;
    const QString FIniFileName;
    const int FFirstWaitMs;
    const int FPollWaitMs;
    const int FReadTimeoutMs;
    QThread* FThread = nullptr;
    // Set by Stop; read and written on the UI thread only.
    bool FStopping = false;
};
