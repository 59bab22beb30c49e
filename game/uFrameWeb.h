#pragma once

#include <QWidget>

class QWebEngineView;
namespace web {
class WebPage;
}

// The container of the game browser. After every completed document it refreshes UserName and
// ServerId from the page's address, and it passes the page title on for the title bar.
class TFrameWeb : public QWidget {
    Q_OBJECT
public:
    explicit TFrameWeb(QWidget* AOwner);
    ~TFrameWeb() override;

    // The browser; the game window drives it directly (navigate, refresh, cache, keys).
    QWebEngineView* const embeddedwb;

    // True from the start of a top-level load until it ends.
    bool Busy() const { return FBusy; }
    // The address of the document in the browser's top level, escapes kept.
    QString LocationURL() const;
    // Whether the keyboard focus is inside the browser (not on the browser widget itself).
    bool HoldsFocus() const;
    // Whether a key event for `receiver` is one for the page: a widget inside the browser, or
    // the focus object that the browser's focused widget hands its keys on to.
    bool IsKeyForPage(QObject* receiver) const;
    // Whether `receiver` is a widget around the page (the browser widget itself or one outside
    // it): the browser hands the keys the page leaves unhandled back to these.
    bool IsWidgetAroundPage(QObject* receiver) const;

signals:
    // The page's title as the title bar shows it.
    void PageTitleChanged(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void embeddedwbDocumentComplete();
    void embeddedwbTitleChange(const QString& Text);

    web::WebPage* const FPage;
    bool FBusy = false;
};
