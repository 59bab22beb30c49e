#pragma once

#include <QWebEnginePage>
#include <QWidget>

#include <functional>

class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace web {

// Whether an address belongs to the program's own sites.
using AddressTest = std::function<bool(const QUrl& url)>;

// Where a window that a page asks for goes.
enum class NewWindowPlace {
    Program,       // a browser window of the program, on the shared profile
    SystemBrowser, // the player's own web browser
    Refused,       // nowhere
};

// Only web addresses open at all: those of the program's own sites in the program, any other in
// the player's browser. No other scheme is handed to the system from a page.
NewWindowPlace newWindowPlace(const QUrl& url, const AddressTest& isOwnAddress);

// The one persistent profile every browser of the program shares, so cookies flow from the
// login page to the game and survive restarts. Created on first use, on the UI thread.
QWebEngineProfile* sharedWebProfile();

// A page on the shared profile that lets its owner veto navigations and mute script dialogs.
// The windows it asks for open as newWindowPlace() says; a page hands no address of an unknown
// scheme to the system.
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Returns false to cancel the navigation to `url`, of the top-level page or of a frame.
    using NavigationFilter = std::function<bool(const QUrl& url, bool isMainFrame)>;

    explicit WebPage(QObject* parent = nullptr);

    void setNavigationFilter(NavigationFilter filter);
    // The addresses whose windows open in the program; without a test, none does. The windows'
    // pages keep the same test.
    void setOwnAddresses(AddressTest isOwnAddress);
    void setJavaScriptDialogsSuppressed(bool suppressed);
    // A load of this page has ended (with any result). Before its first load has even started,
    // isLoading() is false too.
    bool hasFinishedALoad() const { return m_finishedALoad; }
    // The page's first navigation has had its answer: the document is loading (or the load has
    // ended without one).
    bool hasFirstAnswer() const { return m_hasFirstAnswer; }

signals:
    // hasFirstAnswer() became true.
    void firstAnswered();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;

private:
    void noteFirstAnswer();
    // A page's own new windows (target=_blank, window.open).
    void openNewWindow(QWebEngineNewWindowRequest& request);

    NavigationFilter m_navigationFilter;
    AddressTest m_isOwnAddress;
    bool m_dialogsSuppressed = false;
    bool m_finishedALoad = false;
    bool m_hasFirstAnswer = false;
};

// A plain browser window of the program on the shared profile, for the windows pages open
// themselves: titled by its page, resizable, closable, with a taskbar entry of its own. Its
// page may open further windows. Frees itself when closed.
class BrowserWindow : public QWidget {
    Q_OBJECT
public:
    BrowserWindow();
    ~BrowserWindow() override;

    WebPage* page() const { return m_page; }

private:
    QWebEngineView* const m_view;
    WebPage* const m_page;
};

struct BrowserOptions {
    bool scrollBars = true;
    bool textSelection = true;
};

// Keeps `page` told that it is shown while its window is minimised, covered or on another
// workspace, so that the engine neither slows its timers nor stops its animation frames: a game
// goes on keeping time (and its server's heartbeats) there. Other pages keep the engine's
// behaviour for hidden pages.
void keepRunningWhenHidden(QWebEnginePage* page);

// Host options: never a context menu; scroll bars and text selection as asked. Call after the
// view's page is set.
void applyBrowserOptions(QWebEngineView* view, const BrowserOptions& options);
// The page's share of them, for a page that loads before it has a view; applying them again
// with its view adds nothing twice.
void applyPageOptions(QWebEnginePage* page, const BrowserOptions& options);

} // namespace web
