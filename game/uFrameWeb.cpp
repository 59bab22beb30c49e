/*
 * Builds the game frame: a web view on its own page that knows the operator's addresses, recovers
 * failed pages and keeps running while hidden. Load signals keep the busy flag; each successful
 * top-level load refreshes the user name and server id from the address, and title changes go out
 * as title-bar text. An application-wide key filter swallows Ctrl+N aimed into the page.
 */
#include "game/uFrameWeb.h"

#include "common/OperatorSites.h"
#include "common/uPublicUnit.h"
#include "game/GameWindowRules.h"
#include "platform/Fpu.h"
#include "web/PageRecovery.h"
#include "web/WebView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// Ctrl+N with no other modifier: the page may not open a new window with it.
bool IsDisabledCtrlShortcut(const QKeyEvent* key) {
    // The keypad flag is ignored, but any other extra modifier such as Shift or Alt makes the key
    // not match.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return key->key() == Qt::Key_N && modifiers == Qt::ControlModifier;
}

} // namespace

TFrameWeb::TFrameWeb(QWidget* AOwner)
    : QWidget(AOwner)
    , embeddedwb(new QWebEngineView(this))
    , FPage(new web::WebPage(embeddedwb)) {
    embeddedwb->setPage(FPage);
    FPage->setOwnAddresses(OperatorSites::IsOperatorAddress);
    new web::PageRecovery(embeddedwb);
    // The game page keeps its scroll bars and text selection; script dialogs may show.
    web::applyBrowserOptions(embeddedwb, {});
    // The game goes on while its window is minimised or covered.
    web::keepRunningWhenHidden(FPage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(embeddedwb);

    // Busy is cleared on every finish, failed or not, so a failed load does not leave the frame
    // busy.
    connect(FPage, &QWebEnginePage::loadStarted, this, [this] { FBusy = true; });
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        FBusy = false;
        // Only a successful load updates the user name and server id; after a failure the previous
        // values stay.
        if (ok)
            embeddedwbDocumentComplete();
    });
    connect(FPage, &QWebEnginePage::titleChanged, this, &TFrameWeb::embeddedwbTitleChange);
    // Installed on the whole application because key events go to widgets inside the view or to
    // the focus object, not to this frame.
    qApp->installEventFilter(this);

    platform::setFpuControlWord(platform::BrowserFpuControlWord);
}

TFrameWeb::~TFrameWeb() = default;

QString TFrameWeb::LocationURL() const {
    return FPage->url().toString(QUrl::FullyEncoded);
}

bool TFrameWeb::HoldsFocus() const {
    QWidget* focus = QApplication::focusWidget();
    // Focus on the view widget itself does not count; only a widget inside it does.
    return focus && focus != embeddedwb && embeddedwb->isAncestorOf(focus);
}

bool TFrameWeb::IsKeyForPage(QObject* receiver) const {
    auto* widget = qobject_cast<QWidget*>(receiver);
    // A receiver that is not a widget is mapped to the focus widget only when it is the
    // application's current focus object.
    if (!widget && receiver == QGuiApplication::focusObject())
        widget = QApplication::focusWidget();
    return widget && widget != embeddedwb && embeddedwb->isAncestorOf(widget);
}

bool TFrameWeb::IsWidgetAroundPage(QObject* receiver) const {
    auto* widget = qobject_cast<QWidget*>(receiver);
    // A receiver that is not a widget gives false.
    return widget && (widget == embeddedwb || !embeddedwb->isAncestorOf(widget));
}

bool TFrameWeb::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    // The shortcut override is taken as well, so an application shortcut on Ctrl+N never fires
    // either.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    default:
        return false;
    }
    if (!IsKeyForPage(watched) || !IsDisabledCtrlShortcut(static_cast<QKeyEvent*>(event)))
        return false;
    // Reported as handled, and nothing acts on it.
    event->accept();
    return true;
}

void TFrameWeb::embeddedwbDocumentComplete() {
    // The fields always come from the top-level address.
    const QString url = LocationURL();
    const QString server = GetServerIdFromUrl(url);
    // The user name is set even when empty, clearing it; the server id is changed only when one is
    // found.
    SetUserName(GetUserNameFromUrl(url));
    if (!server.isEmpty())
        SetServerId(UpperCase(server));
}

void TFrameWeb::embeddedwbTitleChange(const QString& Text) {
    emit PageTitleChanged(GameTitle(Text));
}
