#include "launcher/LoginPage.h"

#include "common/OperatorSites.h"
#include "common/uPublicUnit.h"
#include "launcher/LauncherRules.h"
#include "launcher/StartupSteps.h"
#include "launcher/uFormLogin.h"

#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <utility>

// The navigation filter and the document handler are in place before the first navigation
// can complete, whether or not a window shows the page yet.
TLoginPage::TLoginPage(QObject* parent)
    : web::WebPage(parent) {
    web::applyPageOptions(this, LoginBrowserOptions);
    setOwnAddresses(OperatorSites::IsOperatorAddress);
    setNavigationFilter([this](const QUrl& url, bool) {
        if (!browserBeforeNavigate2(url))
            return true;
        // The rest waits until the browser has left its navigation handler: it opens another
        // browser and closes this one.
        QMetaObject::invokeMethod(this, &TLoginPage::GameEntered, Qt::QueuedConnection);
        return false;
    });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok)
            browserDocumentComplete(this);
    });
    load(LoginPageUrl());
}

void TLoginPage::AfterFirstAnswer(QObject* owner, std::function<void()> step, int answerWaitMs,
                                  int limitMs) {
    if (hasFirstAnswer()) {
        QTimer::singleShot(0, owner, std::move(step));
        return;
    }
    QTimer* const gate =
        WhenSignalledOrAfter(this, &web::WebPage::firstAnswered, limitMs, std::move(step), owner);
    connect(this, &QWebEnginePage::loadStarted, gate, [gate, answerWaitMs] {
        if (gate->remainingTime() > answerWaitMs)
            gate->start(answerWaitMs);
    });
}

bool TLoginPage::browserBeforeNavigate2(const QUrl& URL) {
    // Elsewhere the marker means nothing: the navigation goes on like any other.
    if (!IsEnterGameUrl(URL, OperatorSites::EnterGameSites()))
        return false;
    SetGameUrl(URL.toString(QUrl::FullyEncoded));
    return true;
}

void TLoginPage::browserDocumentComplete(QWebEnginePage* page) {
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
