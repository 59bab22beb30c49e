#include "launcher/uFormLogin.h"

#include "common/Application.h"
#include "common/OperatorSites.h"
#include "common/uPublicUnit.h"
#include "launcher/LauncherRules.h"
#include "launcher/StartupSteps.h"
#include "platform/PageRecovery.h"
#include "platform/SiteRetry.h"
#include "platform/WebView.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <utility>

namespace {

const platform::BrowserOptions LoginBrowserOptions{/*scrollBars=*/false, /*textSelection=*/false};

QPointer<platform::WebPage> StartedLoginPage;
// The login page headed for the game before a login window existed.
bool EnterGamePending = false;

} // namespace

// The navigation filter and the document handler are in place before the first navigation
// can complete, whether or not a window shows the page yet.
platform::WebPage* TFormLogin::CreateLoginPage() {
    auto* page = new platform::WebPage();
    platform::applyPageOptions(page, LoginBrowserOptions);
    page->setOwnAddresses(OperatorSites::IsOperatorAddress);
    page->setNavigationFilter([](const QUrl& url, bool) { return !browserBeforeNavigate2(url); });
    connect(page, &QWebEnginePage::loadFinished, page, [page](bool ok) {
        if (ok)
            browserDocumentComplete(page);
    });
    page->load(LoginPageUrl());
    return page;
}

platform::WebPage* TFormLogin::StartLoginPage(QObject* owner) {
    if (!StartedLoginPage) {
        StartedLoginPage = CreateLoginPage();
        StartedLoginPage->setParent(owner);
    }
    return StartedLoginPage;
}

void TFormLogin::AfterLoginPageAnswered(QObject* owner, std::function<void()> step,
                                        int answerWaitMs, int limitMs) {
    platform::WebPage* const page = StartedLoginPage;
    if (!page || page->hasFirstAnswer()) {
        QTimer::singleShot(0, owner, std::move(step));
        return;
    }
    QTimer* const gate = WhenSignalledOrAfter(page, &platform::WebPage::firstAnswered, limitMs,
                                              std::move(step), owner);
    connect(page, &QWebEnginePage::loadStarted, gate, [gate, answerWaitMs] {
        if (gate->remainingTime() > answerWaitMs)
            gate->start(answerWaitMs);
    });
}

void TFormLogin::AdoptLoginPage() {
    browserPage = StartedLoginPage ? StartedLoginPage.data() : CreateLoginPage();
    StartedLoginPage = nullptr;
    browserPage->setParent(browser);
    browser->setPage(browserPage);
    platform::applyBrowserOptions(browser, LoginBrowserOptions);
    new platform::PageRecovery(browser);
    new platform::SiteRetry(browser);
    if (std::exchange(EnterGamePending, false))
        QMetaObject::invokeMethod(this, &TFormLogin::EnterGame, Qt::QueuedConnection);
}

bool TFormLogin::browserBeforeNavigate2(const QUrl& URL) {
    // Elsewhere the marker means nothing: the navigation goes on like any other.
    if (!IsEnterGameUrl(URL, OperatorSites::EnterGameSites()))
        return false;
    SetGameUrl(URL.toString(QUrl::FullyEncoded));
    // The rest waits until the browser has left its navigation handler: it opens another
    // browser and closes this one.
    QMetaObject::invokeMethod(qApp, &TFormLogin::EnterGameFromLoginPage, Qt::QueuedConnection);
    return true;
}

void TFormLogin::EnterGameFromLoginPage() {
    if (FormLogin)
        FormLogin->EnterGame();
    else
        EnterGamePending = true;
}

void TFormLogin::EnterGame() {
    // Nothing opens any more once the program is ending.
    if (Application::Terminated())
        return;
    FormLoginShow = true;
    // The owner opens the game window, then closes this one for the game.
    emit GameEntered();
}

void TFormLogin::browserDocumentComplete(QWebEnginePage* page) {
    // The callback may outlive the page's window, so it touches only the login state.
    page->runJavaScript(
        LoginDocumentScript(), QWebEngineScript::ApplicationWorld, [](const QVariant& result) {
            const std::optional<LoginDocument> document = LoginDocumentFromScript(result);
            // Only the game site's own documents say who is logged in.
            if (!document || !OperatorSites::IsOn(document->address, {OperatorSites::GameSite()}))
                return;
            SetUserCookie(document->cookie);
            if (!UserName().isEmpty())
                return;
            const QString name = AccountNameFromInputs(document->accountInputs);
            if (!name.isEmpty())
                SetUserName(name);
        });
}
