#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class PictureButton;
class QWebEnginePage;
class QWebEngineView;
namespace platform {
class CompositorWatch;
class WebPage;
} // namespace platform

// The folder's path without a trailing delimiter (identifiers as in platform/Folders.h).
QString GetSpecialFolderPath(int id);

// The running executable's file version "major.minor.release.build", or "0.0.0.0".
QString GetFileVersionStr();

// Addresses the login window opens, on the operator's hosts.
QUrl LoginPageUrl();
QUrl HomePageUrl();
QUrl PayPageUrl();
QUrl ForumPageUrl();
QUrl ServicePageUrl();

// The borderless window over the background picture: the login page in a browser, framed by
// six picture buttons.
class TFormLogin : public QWidget {
    Q_OBJECT
public:
    // A window of its own; with the background window as `parent`, drawn inside it where the
    // window system does not let the program place its top-level windows.
    explicit TFormLogin(QWidget* parent = nullptr);
    ~TFormLogin() override;

    // Asks the engine for the login page, unless it has been asked already, before the login
    // window exists. The next login window shows that page; until then `owner` owns it.
    static platform::WebPage* StartLoginPage(QObject* owner);
    // Runs `step` once the started login page has had its first answer (at once without a
    // started page): the engine takes the navigation that far on this thread, so a window built
    // meanwhile would hold the page back. A slow answer is waited for only `answerWaitMs` after
    // the navigation started, and the whole wait lasts at most `limitMs`. Nothing runs when
    // `owner` is destroyed first.
    static void AfterLoginPageAnswered(QObject* owner, std::function<void()> step,
                                       int answerWaitMs = 100, int limitMs = 250);

    // True once the game has been entered from this window.
    bool FormLoginShow = false;

    // The browser showing the login page.
    QWebEngineView* Browser() const { return browser; }
    // The background window this one is drawn over and the picture it shows: where no
    // compositor shows translucency, the resize bands show that picture under them.
    void SetBackgroundPicture(const QWidget* background, const QImage& picture);
    // Closes and frees the window for the game: the application keeps running.
    void CloseForGame();

    // A window closed for good (it frees itself) is never shown again.
    void setVisible(bool visible) override;

    // Writes the desktop shortcut and the menu entry starting `AppPath`; see
    // CreateDesktopShortCut and CreateMenuEntry. Plain file work: any thread.
    static void CreateShortCuts(const QString& AppPath);

signals:
    // The login page headed for the game, whose address is now GameUrl.
    void GameEntered();
    // The minimise button: the background goes, and this window with it.
    void BackgroundMinimizeRequested();
    // Closed other than for the game: the program ends right after.
    void ReleasePopupManagerRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class TCloseAction { caNone, caHide, caFree };

    static platform::WebPage* CreateLoginPage();
    // Shows the page started before this window, or a new one.
    void AdoptLoginPage();
    void CreateComponents();
    void FormCreate();
    void FormClose(TCloseAction& Action);
    void imgCloseClick();
    void imgMinClick();
    void Image1Click();
    void Image2Click();
    void Image3Click();
    void Image4Click();
    // Returns true to cancel the navigation.
    static bool browserBeforeNavigate2(const QUrl& URL);
    static void EnterGameFromLoginPage();
    void EnterGame();
    static void browserDocumentComplete(QWebEnginePage* page);
    // `cursor` in this window's coordinates; `pressedAt` the screen point of a press there.
    void FormDragMsg(QPoint cursor, std::optional<QPoint> pressedAt);
    void UpdateInputMask();
    void ApplyTranslucency();
    QRegion ResizeBands() const;
    // Where the background's top-left corner lies in this window's coordinates.
    QPoint BackgroundOrigin() const;

    // When true, closing the window ends the whole application.
    bool FCLoseAndFree = true;
    bool FClosed = false;

    // A resize by the mouse where the system cannot resize this window (inside the background).
    struct TResizeDrag {
        Qt::Edges edges;
        QPoint from;
        QSize size;
    };
    std::optional<TResizeDrag> FResizeDrag;

    PictureButton* imgClose = nullptr;
    PictureButton* imgMin = nullptr;
    PictureButton* Image1 = nullptr;
    PictureButton* Image2 = nullptr;
    PictureButton* Image3 = nullptr;
    PictureButton* Image4 = nullptr;
    QWebEngineView* browser = nullptr;
    platform::WebPage* browserPage = nullptr;
    platform::CompositorWatch* FCompositor = nullptr;
    QPointer<const QWidget> FBackground;
    QImage FBackgroundPicture;
};

extern QPointer<TFormLogin> FormLogin;

// Installation copy, desktop shortcut and self-update: steps of the creation sequence.

// Copies `exeName` to "vyrn.exe" in the install folder, creating the folder when missing, and
// returns that path. The copy is renamed into place once whole; when `exeName` is that file it
// is left alone. A failed copy leaves the old file and is not reported.
QString InstallCopy(const QString& exeName);
// Writes the desktop shortcut starting `AppPath`, removing the one of the former name first.
// False, with the reason logged, when it cannot be written.
bool CreateDesktopShortCut(const QString& AppPath);
// Writes the program's menu entry (the shortcut's content, in the Game category) into the
// Start Menu folder. False, with the reason logged, when it cannot be written.
bool CreateMenuEntry(const QString& AppPath);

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
    QString DownloadHost; // host[:port]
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
    NoVersionFile,  // the version file could not be fetched: nothing shown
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
