#pragma once

#include <QProcess>
#include <QRect>
#include <QStringList>

// A window of another process (tests/support/foreign-window) for the life of the object.
class ForeignWindow {
public:
    ForeignWindow() = default;
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // Starts the window of `kind` ("frameless", "fullscreen", "maximised") at `geometry` and
    // waits until it is the active window; `owned` puts a small dialog it owns in front.
    bool show(const QString& kind, const QRect& geometry = {}, const QRect& owned = {});
    void close();

private:
    QProcess m_process;
};
