/*
 * Starts the helper program at QUELL_FOREIGN_WINDOW with a window kind and rectangles. It reads
 * the helper's output for an "active <id>" line, then polls ActiveWindow until that id is
 * reported, all within one 10 s deadline.
 */
#include "tests/support/ForeignWindow.h"
#include "tests/support/XInput.h"

#include <QDeadlineTimer>
#include <QTest>

namespace {

// The helper takes the rectangle as x, y, width and height.
QStringList rectArguments(const QRect& rect) {
    return {QString::number(rect.x()), QString::number(rect.y()), QString::number(rect.width()),
            QString::number(rect.height())};
}

} // namespace

ForeignWindow::~ForeignWindow() {
    close();
}

bool ForeignWindow::show(const QString& kind, const QRect& geometry, const QRect& owned) {
    // Closing first means one object runs at most one helper.
    close();
    QStringList arguments{kind};
    arguments += rectArguments(geometry);
    if (!owned.isNull())
        arguments += QStringList{QStringLiteral("--owned")} + rectArguments(owned);
    // The helper's errors go to this process's stderr, and its standard output stays readable for
    // the "active" line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUELL_FOREIGN_WINDOW), arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    // Events of this process keep being handled meanwhile: its own windows may be watched.
    const QDeadlineTimer deadline(10000);
    quint64 window = 0;
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running && !window) {
        // Lines that do not start with "active " are skipped.
        const QByteArray line = m_process.canReadLine() ? m_process.readLine().trimmed() : "";
        if (line.startsWith("active "))
            window = line.mid(7).toULongLong();
        else
            QTest::qWait(20);
    }
    // Qt may see the activation before the window manager has announced it.
    while (window && !deadline.hasExpired() && ActiveWindow() != window)
        QTest::qWait(50);
    // False if the helper exited, the deadline passed, or the window never became active.
    return window && ActiveWindow() == window;
}

void ForeignWindow::close() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The helper is killed rather than asked to quit, and the wait is capped at 5 s.
    m_process.kill();
    m_process.waitForFinished(5000);
}
