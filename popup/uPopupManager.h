#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;
class TFormWebPopup;

// The announcement chosen by a poll.
struct TPopupData {
    QString PopupUrl;
    qint32 PopupId = 0;
    qint32 PopupDelay = 0;
    qint32 PopupWidth = 0;
    qint32 PopupHeight = 0;
};

void ClearPopupData(TPopupData& data);

// History list rules: entries "id," in the order shown, oldest first.
inline constexpr int PopupListReadLimit = 259;
inline constexpr int PopupListTrimLength = 250;
bool PopupListContains(const QString& list, qint32 popupId);
QString PopupListAppend(const QString& list, qint32 popupId);

// The history kept as "PopupList" in the section "History" of the INI file.
bool IsPopupShown(const QString& iniFileName, qint32 popupId);
void AddPopupToHistory(const QString& iniFileName, qint32 popupId);

// Picks at most one announcement out of a feed document (bytes, so that its own encoding
// declaration holds); `isShown` is the history test. False when nothing is chosen or the
// document cannot be read; `data` is then not meaningful.
bool SelectPopup(const QByteArray& xml, const QDateTime& now,
                 const std::function<bool(qint32)>& isShown, TPopupData& data);

inline constexpr int PopupReadTimeoutMs = 10000;
inline constexpr qint64 PopupFeedMaxBytes = 1024 * 1024;
// However the answer trickles in, the poll is free again after this.
inline constexpr int PopupRequestTimeoutMs = 20000;

// The feed for the current login state from the announcement service, or nothing: no request
// while the user or the server is unknown, and every failure ends quietly.
std::optional<QByteArray> RequestPopupFeed(int readTimeoutMs = PopupReadTimeoutMs,
                                           qint64 maxBytes = PopupFeedMaxBytes,
                                           int totalTimeoutMs = PopupRequestTimeoutMs);

// The announcement page: the feed's url with the login query glued on.
QString PopupPageUrl(const QString& popupUrl, const QString& userName, const QString& serverId);

// A signal that wakes one wait and then resets itself; a signal with nobody waiting stays
// pending until the next wait.
class AutoResetEvent {
public:
    enum class WaitResult { Signalled, TimedOut };
    void Set();
    WaitResult Wait(int timeoutMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};

// Runs `method` on the thread of `context` and blocks until it has finished; what it throws is
// thrown again here. Never call it on the thread of `context`.
void Synchronize(QObject* context, const std::function<void()>& method);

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
