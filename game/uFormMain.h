#pragma once

#include "game/GameSettings.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QMouseEvent;
class QTimer;
class QWheelEvent;
class TFrameWeb;
class ClickArea;

// The window the game is played in: a borderless window with its own title bar and the game
// frame filling the rest. It opens maximised to the work area the first time and as the player
// left it afterwards, and ends the program when its close is confirmed.
class TFormMain : public QWidget {
    Q_OBJECT
public:
    TFormMain();
    ~TFormMain() override;

    // The game frame, created with the window and started on GameUrl.
    TFrameWeb* NewFrame = nullptr;

    QWidget* pnlTitle = nullptr;
    QLabel* imgTitleLeft = nullptr;
    QLabel* imgTitleMiddle = nullptr;
    QLabel* imgTitleRight = nullptr;
    ClickArea* imgSetting = nullptr;
    ClickArea* imgMin = nullptr;
    ClickArea* imgMax = nullptr;
    ClickArea* imgClose = nullptr;
    // The page title; at most 200 pixels wide, cut beyond.
    QLabel* Label1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* imgFoot = nullptr;
    QMenu* popmenuSetting = nullptr;
    QAction* mitemFresh = nullptr;
    QAction* mitemClearCache = nullptr;
    QAction* test1 = nullptr;
    QAction* mitemFullScreen = nullptr;
    QAction* mitemZoomIn = nullptr;
    QAction* mitemZoomOut = nullptr;
    QAction* mitemZoomReset = nullptr;
    QAction* mitemMute = nullptr;
    QAction* mitemLogOut = nullptr;

    // The game page's zoom in percent.
    int ZoomPercent() const { return FSettings.ZoomPercent; }

signals:
    // The close was confirmed: the program is to end.
    void EndRequested();
    // The player logged out: the saved login is gone and the login window is wanted again.
    void LoggedOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class TCloseAction { caNone, caFree };

    void CreateComponents();
    void FormCreate();
    void AddNewFrame();
    void FormClose(TCloseAction& Action);
    void imgMaxClick();
    void imgMinClick();
    void imgCloseClick();
    void imgSettingClick();
    void mitemFreshClick();
    void mitemClearCacheClick();
    void test1Click();
    void mitemFullScreenClick();
    void mitemMuteClick();
    void mitemLogOutClick();
    // Opens as the settings say: maximised on the primary the first time.
    void ApplyOpeningPlace();
    void SetFullScreen(bool on);
    void SetZoom(int percent);
    // F11, and Esc in full screen: the window's own, whoever holds the focus.
    bool WindowKey(QObject* receiver, QEvent* event);
    bool ZoomKey(const QKeyEvent* key);
    bool ZoomWheel(QWheelEvent* wheel);
    // Whether an event for `receiver` is one of this window's.
    bool BelongsHere(QObject* receiver) const;
    // The window's state and place go into the settings a moment after they settle.
    void ScheduleSave();
    void SaveSettings();
    void imgTitleLeftMouseMove(QMouseEvent* event);
    // Keys meant for the game page go to it before the application's shortcuts and focus
    // handling see them. Returns true when the event is taken.
    bool ApplicationEvents1Message(QObject* receiver, QEvent* Msg);

    // A close request that arrives while the confirmation is open is not asked twice.
    bool FConfirmingClose = false;
    // A system move runs for the current press of a title image.
    bool FMoveStarted = false;

    const QString FSettingsFile;
    TGameSettings FSettings;
    TGameSettings FSavedSettings;
    QTimer* const FSaveTimer;
    // Leaving full screen goes back to maximised when the window was.
    bool FMaximizedBeforeFullScreen = true;
    // Wheel turns with Ctrl held, in eighths of a degree, until they make a step.
    int FZoomWheel = 0;
};

extern QPointer<TFormMain> FormMain;
