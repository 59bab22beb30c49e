#include "popup/uPopupManager.h"

#include "common/Synchronize.h"
#include "common/uPublicUnit.h"
#include "popup/PopupHistory.h"
#include "popup/uFormWebPopup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

TPopupManager::TPopupManager(const QString& iniFileName, int firstWaitMs, int pollWaitMs,
                             int readTimeoutMs)
    : FIniFileName(iniFileName)
    , FFirstWaitMs(firstWaitMs)
    , FPollWaitMs(pollWaitMs)
    , FReadTimeoutMs(readTimeoutMs) {
    ClearPopupData(FPopupData);
    FThread = QThread::create([this] {
        // As with any thread of the program, a failure that escapes ends just this thread.
        try {
            Execute();
        } catch (...) {
        }
    });
    FThread->setParent(this);
    connect(FThread, &QThread::finished, this, &QObject::deleteLater);
    // Once the event loop has ended, no window work reaches the UI thread any more: the thread
    // ends here, before the application goes, and the window with it.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        Stop();
        FreePopup();
    });
    FThread->start();
}

TPopupManager::~TPopupManager() = default;

void TPopupManager::Terminate() {
    FCloseEvent.Set();
}

bool TPopupManager::Stop(int timeoutMs) {
    FStopping = true;
    Terminate();
    // Ends every event loop of the thread, the one a request waits in included, and makes later
    // ones return at once: a poll under way fails instead of waiting for its time-out.
    FThread->exit();
    const QDeadlineTimer deadline(timeoutMs);
    while (!FThread->wait(QDeadlineTimer(10))) {
        // The thread may be waiting for the UI thread, which no event loop serves any more.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (deadline.hasExpired())
            return false;
    }
    return true;
}

void TPopupManager::Execute() {
    for (;;) {
        const int waitMs = FIsFirstRun ? FFirstWaitMs : FPollWaitMs;
        FIsFirstRun = false;
        if (FCloseEvent.Wait(waitMs) == AutoResetEvent::WaitResult::Signalled)
            break;
        if (FetchPopup())
            Synchronize(&TPopupManager::ShowPopup);
    }
    Synchronize(&TPopupManager::FreePopup);
}

bool TPopupManager::FetchPopup() {
    const std::optional<QByteArray> feed = RequestPopupFeed(FReadTimeoutMs);
    return feed && ParsePopupXml(*feed);
}

bool TPopupManager::ParsePopupXml(const QByteArray& text) {
    return SelectPopup(
        text, QDateTime::currentDateTime(),
        [this](qint32 popupId) { return IsPopupShown(popupId); }, FPopupData);
}

bool TPopupManager::IsPopupShown(qint32 popupId) const {
    return ::IsPopupShown(FIniFileName, popupId);
}

void TPopupManager::ShowPopup() {
    // Never over a full-screen game or film; the announcement comes again at the next poll.
    // Nothing new while the program ends.
    if (FStopping || IsFullScreenForeground())
        return;
    FFormWebPopup.reset();
    FFormWebPopup = std::make_unique<TFormWebPopup>();
    FFormWebPopup->InitPopupParam(PopupPageUrl(FPopupData.PopupUrl, UserName(), ServerId()),
                                  FPopupData.PopupId, FPopupData.PopupDelay, FPopupData.PopupWidth,
                                  FPopupData.PopupHeight);
}

void TPopupManager::FreePopup() {
    FFormWebPopup.reset();
}

void TPopupManager::Synchronize(void (TPopupManager::*method)()) {
    ::Synchronize(this, [this, method] { (this->*method)(); });
}
