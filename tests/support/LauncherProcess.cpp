/*
 * Starts and stops the built launcher as a child process and inspects its windows from outside,
 * through the window system. LauncherProcess owns one QProcess. start waits up to 10 s for it to
 * begin. close sends Alt+F4 to a launcher window found by title, then waits for a clean zero exit.
 * The destructor kills whatever still runs. showsLoginWindow combines the simulator's request log
 * with the visible window list, and MainWindowOf reads each titled window's geometry and keeps the
 * one with the largest area.
 */
#include "tests/support/LauncherProcess.h"

#include "tests/support/LauncherLayout.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/Simulator.h"
#include "tests/support/XInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString BuiltLauncher() {
    return QStringLiteral(QUELL_BUILD_DIR "/vyrn.exe");
}

QString CopyOfBuiltLauncher(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite, so a path that already holds a file gives an empty string.
    return QFile::copy(BuiltLauncher(), path) ? path : QString();
}

LauncherProcess::~LauncherProcess() {
    // Kills the child and waits for it, so the QProcess is not destroyed while its child still
    // runs.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

bool LauncherProcess::start(const QString& program, const QStringList& arguments) {
    m_process.start(program, arguments);
    return m_process.waitForStarted(10000);
}

bool LauncherProcess::showsLoginWindow(const Simulator& sim) const {
    // The request shows that the page was fetched from the simulator, and the window search shows
    // that something is on screen; the login window counts as shown only when both hold.
    return !sim.requests(QStringLiteral("/gameQuell/")).isEmpty() &&
           !VisibleWindows(pid(), LauncherTitle).isEmpty();
}

void LauncherProcess::closeFromWindowManager(const QString& window) const {
    const QString target =
        window.isEmpty() ? VisibleWindows(pid(), LauncherTitle).value(0) : window;
    // --sync waits until the window is active, so that the key below reaches it and not whatever
    // had the focus.
    XdotoolOutput({QStringLiteral("windowactivate"), QStringLiteral("--sync"), target});
    XdotoolOutput({QStringLiteral("key"), QStringLiteral("alt+F4")});
}

bool LauncherProcess::close() {
    closeFromWindowManager();
    // The exit status and code are read only once the process has finished within 30 s; a crash
    // gives CrashExit and so false.
    return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

QRect MainWindowOf(qint64 pid) {
    QRect largest;
    for (const QString& window : VisibleWindows(pid, LauncherTitle)) {
        const QString shell =
            XdotoolOutput({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        // The --shell output puts each value on its own line as NAME=value, and MultilineOption
        // lets ^ and $ match at each line. moveLeft keeps the width and setWidth keeps the left,
        // so the order of the fields does not matter: X=400, Y=95, WIDTH=716, HEIGHT=486 gives
        // QRect(400, 95, 716, 486).
        static const QRegularExpression field(QStringLiteral("^(X|Y|WIDTH|HEIGHT)=(-?\\d+)$"),
                                              QRegularExpression::MultilineOption);
        QRect rect;
        for (auto it = field.globalMatch(shell); it.hasNext();) {
            const auto match = it.next();
            const int value = match.captured(2).toInt();
            if (match.captured(1) == QLatin1String("X"))
                rect.moveLeft(value);
            else if (match.captured(1) == QLatin1String("Y"))
                rect.moveTop(value);
            else if (match.captured(1) == QLatin1String("WIDTH"))
                rect.setWidth(value);
            else
                rect.setHeight(value);
        }
        // With a strict >, the first window listed wins between equal areas, and a window with
        // zero width or height never replaces the empty start.
        if (rect.width() * rect.height() > largest.width() * largest.height())
            largest = rect;
    }
    return largest;
}
