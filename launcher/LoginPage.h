#pragma once

#include "web/WebView.h"

#include <QUrl>

#include <functional>

class QWebEnginePage;

// The login browser's options: no scroll bars, no text selection.
inline const web::BrowserOptions LoginBrowserOptions{/*scrollBars=*/false,
                                                     /*textSelection=*/false};

// The login page: asks for the login address, takes the cookie and the account name from each
// completed document, and tells by GameEntered when a navigation enters the game. It may be
// made before the login window that shows it, so the engine fetches it meanwhile.
class TLoginPage : public web::WebPage {
    Q_OBJECT
public:
    // Starts loading the login address.
    explicit TLoginPage(QObject* parent = nullptr);

    // Runs `step` once this page has had its first answer (at once when it has): the engine takes
    // the navigation that far on this thread, so a window built meanwhile would hold the page
    // back. A slow answer is waited for only `answerWaitMs` after the navigation started, and
    // the whole wait lasts at most `limitMs`. Nothing runs when `owner` is destroyed first.
    void AfterFirstAnswer(QObject* owner, std::function<void()> step, int answerWaitMs = 100,
                          int limitMs = 250);

signals:
    // A navigation headed for the game, whose address is now GameUrl; told once the browser has
    // left its navigation handler.
    void GameEntered();

private:
    // Returns true to cancel the navigation.
    static bool browserBeforeNavigate2(const QUrl& URL);
    static void browserDocumentComplete(QWebEnginePage* page);
};
