#include "launcher/LoginPage.h"

#include "common/uPublicUnit.h"
#include "launcher/LauncherRules.h"
#include "launcher/StartupSteps.h"
#include "launcher/uFormLogin.h"

#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <utility>

namespace {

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
TLoginPage::TLoginPage(QObject* parent)
    : web::WebPage(parent) {
    web::applyPageOptions(this, LoginBrowserOptions);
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
    const QString address = URL.toString(QUrl::FullyEncoded);
    if (!IsEnterGameUrl(address))
        return false;
    SetGameUrl(address);
    return true;
}

void TLoginPage::browserDocumentComplete(QWebEnginePage* page) {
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
