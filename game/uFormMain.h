#pragma once

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QMouseEvent;
class TFrameWeb;
class ClickArea;

// The window the game is played in: a borderless window with its own title bar and the game
// frame filling the rest. It opens maximised to the work area and ends the program when its
// close is confirmed.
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

signals:
    // The close was confirmed: the program is to end.
    void EndRequested();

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

    // A close request that arrives while the confirmation is open is not asked twice.
    bool FConfirmingClose = false;
    // A system move runs for the current press of a title image.
    bool FMoveStarted = false;
};

extern QPointer<TFormMain> FormMain;
