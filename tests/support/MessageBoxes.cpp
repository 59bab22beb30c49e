#include "tests/support/MessageBoxes.h"

#include "tests/support/XInput.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

QStringList VisibleWindows(qint64 pid, const QString& title) {
    const QStringList arguments{QStringLiteral("search"),
                                QStringLiteral("--all"),
                                QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"),
                                QString::number(pid),
                                QStringLiteral("--name"),
                                title.isEmpty() ? QStringLiteral(".*")
                                                : QLatin1Char('^') + title + QLatin1Char('$')};
    // The search walks every window on the display and gives up, printing nothing, when one of
    // them is destroyed under it (a program building its windows makes and drops helper windows):
    // that is asked again, not taken for "none".
    for (int attempt = 0; attempt < 20; ++attempt) {
        QProcess search;
        search.start(QStringLiteral("xdotool"), arguments);
        if (!search.waitForFinished(10000))
            return {};
        if (search.exitCode() == 0 || !search.readAllStandardError().contains("X Error"))
            return QString::fromUtf8(search.readAllStandardOutput())
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return {};
}

namespace {

bool IsDialog(const QString& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")});
    return xprop.waitForFinished(5000) &&
           xprop.readAllStandardOutput().contains("_NET_WM_WINDOW_TYPE_DIALOG");
}

// The keys go through the server's input (XTEST) to the activated window: keys sent to a window
// that closes on the press leave the key held down, and its repeats would answer the next box.
bool GiveKeyboard(const QString& window) {
    XdotoolOutput({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    return XdotoolOutput({QStringLiteral("getwindowfocus")}) == window;
}

} // namespace

QString WaitForWindow(qint64 pid, const QString& title, const QString& previous, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (const QString& window : VisibleWindows(pid, title)) {
            if (window != previous)
                return window;
        }
        QTest::qWait(100);
    }
    return {};
}

// Cancel is the default button, so Return declines; OK is the other button, one Tab away.
bool AnswerQuestion(const QString& window, bool ok) {
    if (!ok)
        return PressDefaultButton(window);
    if (!GiveKeyboard(window))
        return false;
    XdotoolOutput({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")});
    return true;
}

QStringList VisibleDialogs(qint64 pid, const QString& title) {
    QStringList dialogs = VisibleWindows(pid, title);
    dialogs.removeIf([](const QString& window) { return !IsDialog(window); });
    return dialogs;
}

QString WaitForDialog(qint64 pid, const QString& title, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QStringList dialogs = VisibleDialogs(pid, title);
        if (!dialogs.isEmpty())
            return dialogs.first();
        QTest::qWait(100);
    }
    return {};
}

bool PressDefaultButton(const QString& window) {
    if (!GiveKeyboard(window))
        return false;
    XdotoolOutput({QStringLiteral("key"), QStringLiteral("Return")});
    return true;
}

std::shared_ptr<SeenBox> AnswerNextMessageBox(QMessageBox::StandardButton button,
                                              std::function<void(QMessageBox*)> inspect,
                                              int timeoutMs) {
    auto seen = std::make_shared<SeenBox>();
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const bool onScreen = box && box->windowHandle() && box->windowHandle()->isExposed();
        if (!onScreen && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (!onScreen)
            return;
        seen->seen = true;
        seen->text = box->text();
        seen->caption = box->windowTitle();
        seen->icon = box->icon();
        seen->defaultButton = box->standardButton(box->defaultButton());
        if (inspect)
            inspect(box);
        QTest::keyClick(box->windowHandle(),
                        seen->defaultButton == button ? Qt::Key_Return : Qt::Key_Escape);
    });
    timer->start(20);
    return seen;
}
