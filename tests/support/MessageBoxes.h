#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The visible windows of process `pid`, those titled exactly `title` when it is given.
QStringList VisibleWindows(qint64 pid, const QString& title = QString());
// The visible window of `pid` titled `title` other than `previous`; empty when none shows within
// `timeoutMs`.
QString WaitForWindow(qint64 pid, const QString& title, const QString& previous = QString(),
                      int timeoutMs = 30000);
// Answers a question box whose default button is Cancel: OK when `ok`, else Cancel. False, with
// nothing typed, when the box could not be given the keyboard.
bool AnswerQuestion(const QString& window, bool ok);
// The visible message boxes (dialog windows) of `pid`, those titled `title` when it is given.
QStringList VisibleDialogs(qint64 pid, const QString& title = QString());
// The first visible message box (a dialog window) of `pid` titled `title`; empty when none shows
// within `timeoutMs`.
QString WaitForDialog(qint64 pid, const QString& title, int timeoutMs = 60000);
// Presses the default button of the box `window` through the window system's input. False, with
// nothing typed, when the box could not be given the keyboard.
bool PressDefaultButton(const QString& window);

// What a message box of this process showed.
struct SeenBox {
    bool seen = false;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};
// Answers this process's next modal message box once it is on the screen, through its window as
// the player's key reaches it: Return when `button` is its default button, else Escape (its
// escape button). `inspect` first sees the box as it shows. Gives up after `timeoutMs`.
std::shared_ptr<SeenBox> AnswerNextMessageBox(QMessageBox::StandardButton button,
                                              std::function<void(QMessageBox*)> inspect = {},
                                              int timeoutMs = 30000);
