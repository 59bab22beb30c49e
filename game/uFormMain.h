#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QMouseEvent;
class TFrameWeb;
class TTitleButton;

// The window the game is played in: a borderless window with its own title bar and the game
// frame filling the rest. It opens maximised to the work area and ends the program when its
// close is confirmed.
class TFormMain : public QWidget {
    Q_OBJECT
public:
    // `releasePopupManager` asks the announcement thread to stop; a confirmed close calls it
    // right before ending the program. The launcher passes the background window's
    // ReleasePopupManager; without one, nothing else is stopped.
    explicit TFormMain(std::function<void()> releasePopupManager = {});
    ~TFormMain() override;

    // The game frame, created with the window and started on GameUrl.
    TFrameWeb* NewFrame = nullptr;

    QWidget* pnlTitle = nullptr;
    QLabel* imgTitleLeft = nullptr;
    QLabel* imgTitleMiddle = nullptr;
    QLabel* imgTitleRight = nullptr;
    TTitleButton* imgSetting = nullptr;
    TTitleButton* imgMin = nullptr;
    TTitleButton* imgMax = nullptr;
    TTitleButton* imgClose = nullptr;
    // The page title; at most 200 pixels wide, cut beyond.
    QLabel* Label1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* imgFoot = nullptr;
    QMenu* popmenuSetting = nullptr;
    QAction* mitemFresh = nullptr;
    QAction* mitemClearCache = nullptr;
    QAction* test1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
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
    void imgTitleLeftMouseMove(QMouseEvent* event);
    // Keys meant for the game page go to it before the application's shortcuts and focus
    // handling see them. Returns true when the event is taken.
    bool ApplicationEvents1Message(QObject* receiver, QEvent* Msg);

    std::function<void()> FReleasePopupManager;
    // A close request that arrives while the confirmation is open is not asked twice.
    bool FConfirmingClose = false;
    // A system move runs for the current press of a title image.
    bool FMoveStarted = false;
};

extern QPointer<TFormMain> FormMain;
