#include "launcher/uFormLogin.h"

#include "common/Application.h"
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
// The login page headed for the game before a login window existed. Navigations that come after
// its window has closed for the game set nothing: a later login window must not enter by itself.
bool EnterGamePending = false;

// Every input element of the document, in document order, as [type, name, value].
const auto InputFieldsScript = QStringLiteral(
    "(function(){var r=[],all=document.all;"
    "for(var i=0;i<all.length;i++){var e=all[i];"
    "if(e instanceof HTMLInputElement)r.push([String(e.type),String(e.name),String(e.value)]);}"
    "return r;})()");

QList<InputField> InputFieldsFromScript(const QVariant& result) {
    QList<InputField> fields;
    for (const QVariant& entry : result.toList()) {
        const QVariantList parts = entry.toList();
        if (parts.size() == 3)
            fields.append({parts[0].toString(), parts[1].toString(), parts[2].toString()});
    }
    return fields;
}

} // namespace

// The navigation filter and the document handler are in place before the first navigation
// can complete, whether or not a window shows the page yet.
platform::WebPage* TFormLogin::CreateLoginPage() {
    auto* page = new platform::WebPage();
    platform::applyPageOptions(page, LoginBrowserOptions);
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
    const QString address = URL.toString(QUrl::FullyEncoded);
    if (!IsEnterGameUrl(address))
        return false;
    SetGameUrl(address);
    // The rest waits until the browser has left its navigation handler: it opens another
    // browser and closes this one.
    QMetaObject::invokeMethod(qApp, &TFormLogin::EnterGameFromLoginPage, Qt::QueuedConnection);
    return true;
}

void TFormLogin::EnterGameFromLoginPage() {
    if (FormLogin)
        FormLogin->EnterGame();
    else if (StartedLoginPage)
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
    // The callbacks may outlive the page's window, so they touch only the login state. A result
    // that is not a string or list (the page went away) changes nothing.
    page->runJavaScript(QStringLiteral("document.cookie"), QWebEngineScript::ApplicationWorld,
                        [](const QVariant& cookie) {
                            if (cookie.typeId() == QMetaType::QString)
                                SetUserCookie(cookie.toString());
                        });
    if (!UserName().isEmpty())
        return;
    page->runJavaScript(
        InputFieldsScript, QWebEngineScript::ApplicationWorld, [](const QVariant& inputs) {
            const QString name = AccountNameFromInputs(InputFieldsFromScript(inputs));
            if (!name.isEmpty() && UserName().isEmpty())
                SetUserName(name);
        });
}
