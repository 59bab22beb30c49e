#include "launcher/uFormLogin.h"

#include "common/Application.h"
#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "launcher/LauncherRules.h"
#include "launcher/uFormBack.h"
#include "platform/WebView.h"

#include <QWebEngineScript>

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

bool TFormLogin::browserBeforeNavigate2(const QUrl& URL) {
    const QString address = URL.toString(QUrl::FullyEncoded);
    if (!IsEnterGameUrl(address))
        return false;
    FormLoginShow = true;
    SetGameUrl(address);
    // The rest waits until the browser has left its navigation handler: it opens another
    // browser and closes this one.
    QMetaObject::invokeMethod(this, &TFormLogin::EnterGame, Qt::QueuedConnection);
    return true;
}

void TFormLogin::EnterGame() {
    // Nothing opens any more once the program is ending.
    if (Application::Terminated())
        return;
    if (!FormMain)
        FormMain = new TFormMain([] {
            if (FormBack)
                FormBack->ReleasePopupManager();
        });
    FormMain->show();
    FCLoseAndFree = false;
    close();
    if (FormBack)
        FormBack->hide();
}

void TFormLogin::browserDocumentComplete() {
    // The callbacks may outlive this window, so they touch only the login state. A result that
    // is not a string or list (the page went away) changes nothing.
    browserPage->runJavaScript(QStringLiteral("document.cookie"),
                               QWebEngineScript::ApplicationWorld, [](const QVariant& cookie) {
                                   if (cookie.typeId() == QMetaType::QString)
                                       SetUserCookie(cookie.toString());
                               });
    if (!UserName().isEmpty())
        return;
    browserPage->runJavaScript(
        InputFieldsScript, QWebEngineScript::ApplicationWorld, [](const QVariant& inputs) {
            const QString name = AccountNameFromInputs(InputFieldsFromScript(inputs));
            if (!name.isEmpty() && UserName().isEmpty())
                SetUserName(name);
        });
}
