#include "tests/support/MessageBoxes.h"

#include "tests/support/XInput.h"

#include <QDeadlineTimer>
#include <QTest>

QStringList VisibleWindows(qint64 pid, const QString& title) {
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--all"),
                          QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                          QString::number(pid)};
    arguments << QStringLiteral("--name")
              << (title.isEmpty() ? QStringLiteral(".*")
                                  : QLatin1Char('^') + title + QLatin1Char('$'));
    return XdotoolOutput(arguments).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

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
// The keys go through the server's input (XTEST) to the activated window: keys sent to a window
// that closes on the press leave the key held down, and its repeats would answer the next box.
bool AnswerQuestion(const QString& window, bool ok) {
    XdotoolOutput({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    if (XdotoolOutput({QStringLiteral("getwindowfocus")}) != window)
        return false;
    if (ok)
        XdotoolOutput({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")});
    else
        XdotoolOutput({QStringLiteral("key"), QStringLiteral("Return")});
    return true;
}
