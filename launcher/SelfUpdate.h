#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The running executable's file version "major.minor.release.build", or "0.0.0.0".
QString GetFileVersionStr();

// Time limits (ms) and size caps of the update's two requests.
struct TUpdateLimits {
    int VersionFileTimeoutMs = 15000;
    qint64 VersionFileMaxBytes = 64 * 1024;
    // No data for this long, or the whole download taking this long, fails it.
    int DownloadIdleTimeoutMs = 30000;
    int DownloadTimeoutMs = 15 * 60 * 1000;
    qint64 DownloadMaxBytes = 512 * 1024 * 1024;
};

// What the update check works on and the effects it has outside its files.
struct TUpdateCheck {
    QString ExeName;      // the running executable, P
    QString LocalVersion; // its file version
    QString DownloadHost; // [scheme://]host[:port]
    TUpdateLimits Limits;
    std::function<void(const QString&)> ShowMessage; // returns once dismissed
    std::function<void()> ReleasePopupManager;
    std::function<bool(const QString&, const QStringList&)> StartProcess;
    std::function<void()> EndLauncher; // closes the login window and ends the application
    // Where the day a download failed verification is remembered; empty: nowhere.
    QString RejectedFile;
};

enum class TUpdateOutcome {
    UpToDate,       // nothing newer on the server
    NoVersionFile,  // the version file could not be fetched: nothing shown, unless the
                    // server's certificate was refused, which the message names
    DownloadFailed, // the executable could not be fetched: the message was shown
    Rejected,       // the download failed verification and was deleted: the player was told
    RejectedToday,  // a download was rejected earlier today: nothing fetched or shown
    Started,        // the new process was started and the launcher asked to end
};

QUrl VersionFileUrl(const QString& downloadHost);
QUrl UpdateExecutableUrl(const QString& downloadHost);
// True when both files carry our signature with the same key and `update`'s own file version
// is newer than `exeName`'s.
bool IsTrustedUpdate(const QString& exeName, const QString& update);
// Fetches the version file and, when it names a newer version, downloads, verifies and starts
// the update; the download becomes a program under the update's name only once verified. Throws
// std::runtime_error when the update file cannot be created or written for another reason than a
// full disk, and EConvertError for a version part that is not a number.
TUpdateOutcome CheckForUpdate(const TUpdateCheck& check);
bool EndsCreationSequence(TUpdateOutcome outcome);

struct TUpdateCompletionTiming {
    int StartDelayMs = 100;
    int RenameAttempts = 50;
    int RetryPauseMs = 100;
};

// True in a process started by an update: `arguments` as QCoreApplication::arguments(), the
// first after the program exactly "updateversion".
bool IsStartedByUpdate(const QStringList& arguments);

enum class TUpdateCompletion { NotStartedByUpdate, NotAnUpdateFile, Renamed, RenameFailed };

// In a process started by an update (`arguments` as QCoreApplication::arguments(), the first
// after the program exactly "updateversion") running from a file named "..._update.exe":
// renames that file to the old name, replacing it. After the last failed attempt the process
// runs on under its update name.
TUpdateCompletion CompleteUpdate(const QStringList& arguments, const QString& exeName,
                                 const TUpdateCompletionTiming& timing = {});
