#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class ClickArea;
class QWebEngineView;
class TLoginPage;
namespace platform {
class CompositorWatch;
} // namespace platform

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
    // window system does not let the program place its top-level windows. It shows `loginPage`,
    // started before it, or a login page of its own.
    explicit TFormLogin(QWidget* parent = nullptr, TLoginPage* loginPage = nullptr);
    ~TFormLogin() override;

    // True once the game has been entered from this window.
    bool FormLoginShow = false;

    // The browser showing the login page.
    QWebEngineView* Browser() const { return browser; }
    // The background window this one is drawn over and the picture it shows: where no
    // compositor shows translucency, the resize bands show that picture under them.
    void SetBackgroundPicture(const QWidget* background, const QImage& picture);
    // Closes and frees the window for the game: the application keeps running.
    void CloseForGame();
    // The login page headed for the game: tells GameEntered, unless the program is ending.
    void EnterGame();

    // A window closed for good (it frees itself) is never shown again.
    void setVisible(bool visible) override;

signals:
    // The login page headed for the game, whose address is now GameUrl.
    void GameEntered();
    // The minimise button: the background goes, and this window with it.
    void BackgroundMinimizeRequested();
    // Closed other than for the game: the program is to end.
    void EndRequested();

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

    ClickArea* imgClose = nullptr;
    ClickArea* imgMin = nullptr;
    ClickArea* Image1 = nullptr;
    ClickArea* Image2 = nullptr;
    ClickArea* Image3 = nullptr;
    ClickArea* Image4 = nullptr;
    // The buttons above with their pictures, pure black keyed out, as shown with translucency.
    QList<QPair<ClickArea*, QImage>> FButtonPictures;
    QWebEngineView* browser = nullptr;
    TLoginPage* browserPage = nullptr;
    platform::CompositorWatch* FCompositor = nullptr;
    QPointer<const QWidget> FBackground;
    QImage FBackgroundPicture;
};

extern QPointer<TFormLogin> FormLogin;
