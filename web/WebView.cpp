#include "web/WebView.h"

#include "web/InstanceSlot.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

namespace web {

NewWindowPlace newWindowPlace(const QUrl& url, const AddressTest& isOwnAddress) {
    const bool webAddress =
        url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!webAddress || url.host().isEmpty())
        return NewWindowPlace::Refused;
    if (isOwnAddress && isOwnAddress(url))
        return NewWindowPlace::Program;
    return NewWindowPlace::SystemBrowser;
}

QWebEngineProfile* sharedWebProfile() {
    // Parented to the application so it outlives every window and goes with the application.
    static QWebEngineProfile* const profile = [] {
        // Each running instance has a profile of its own, so their logins stay apart.
        auto* created =
            new QWebEngineProfile(webProfileName(instanceSlot()), QCoreApplication::instance());
        created->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        created->settings()->setUnknownUrlSchemePolicy(
            QWebEngineSettings::DisallowUnknownUrlSchemes);
        return created;
    }();
    return profile;
}

WebPage::WebPage(QObject* parent)
    : QWebEnginePage(sharedWebProfile(), parent) {
    // A page opens windows when the player asks for one (a click), never by itself.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // A page's link to another program (mailto:, an application's own scheme) opens nothing.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    connect(this, &QWebEnginePage::newWindowRequested, this, &WebPage::openNewWindow);
    connect(this, &QWebEnginePage::loadFinished, this, [this] {
        m_finishedALoad = true;
        noteFirstAnswer();
    });
    // A certificate the system does not accept is refused, never waved through.
    connect(this, &QWebEnginePage::certificateError, this,
            [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    // Progress past zero is reported once the answer's document is being read.
    connect(this, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (progress > 0)
            noteFirstAnswer();
    });
}

void WebPage::noteFirstAnswer() {
    if (std::exchange(m_hasFirstAnswer, true))
        return;
    emit firstAnswered();
}

void WebPage::setNavigationFilter(NavigationFilter filter) {
    m_navigationFilter = std::move(filter);
}

void WebPage::setJavaScriptDialogsSuppressed(bool suppressed) {
    m_dialogsSuppressed = suppressed;
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (m_navigationFilter && !m_navigationFilter(url, isMainFrame))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void WebPage::setOwnAddresses(AddressTest isOwnAddress) {
    m_isOwnAddress = std::move(isOwnAddress);
}

void WebPage::openNewWindow(QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    switch (newWindowPlace(url, m_isOwnAddress)) {
    case NewWindowPlace::Program: {
        auto* window = new BrowserWindow();
        window->page()->setOwnAddresses(m_isOwnAddress);
        window->show();
        // The player asked for it: in front of the window it came from, not lost behind it.
        window->raise();
        window->activateWindow();
        request.openIn(window->page());
        break;
    }
    case NewWindowPlace::SystemBrowser:
        QDesktopServices::openUrl(url);
        break;
    case NewWindowPlace::Refused:
        break;
    }
}

void WebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
    if (!m_dialogsSuppressed)
        QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool WebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    return !m_dialogsSuppressed && QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
}

bool WebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                               const QString& defaultValue, QString* result) {
    return !m_dialogsSuppressed &&
           QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

BrowserWindow::BrowserWindow()
    : QWidget(nullptr, Qt::Window)
    , m_view(new QWebEngineView(this))
    , m_page(new WebPage(m_view)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing a page's window is never a reason to end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_view->setPage(m_page);
    applyBrowserOptions(m_view, {});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(1024, 768);
    connect(m_page, &QWebEnginePage::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
}

BrowserWindow::~BrowserWindow() = default;

namespace {

QWebEngineScript noTextSelectionScript() {
    QWebEngineScript script;
    script.setName(QStringLiteral("quell-no-text-selection"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QStringLiteral(
        "(function(){var s=document.createElement('style');"
        "s.textContent='*{-webkit-user-select:none!important;user-select:none!important}';"
        "(document.head||document.documentElement).appendChild(s);})();"));
    return script;
}

} // namespace

void keepRunningWhenHidden(QWebEnginePage* page) {
    // Answered at once, before the engine acts on the hidden state.
    QObject::connect(page, &QWebEnginePage::visibleChanged, page, [page](bool visible) {
        if (!visible)
            page->setVisible(true);
    });
}

void applyBrowserOptions(QWebEngineView* view, const BrowserOptions& options) {
    view->setContextMenuPolicy(Qt::NoContextMenu);
    applyPageOptions(view->page(), options);
}

void applyPageOptions(QWebEnginePage* page, const BrowserOptions& options) {
    page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, options.scrollBars);
    const QWebEngineScript script = noTextSelectionScript();
    if (!options.textSelection && page->scripts().find(script.name()).isEmpty())
        page->scripts().insert(script);
}

} // namespace web
