#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

class Simulator;

// The launcher this build made.
QString BuiltLauncher();
// A copy of the built launcher at `path`, its folders made; empty when it could not be copied.
QString CopyOfBuiltLauncher(const QString& path);

// The largest visible window of `pid` with the program's title: the background window before the
// game is entered, the game window afterwards; empty when none shows.
QRect MainWindowOf(qint64 pid);

// The launcher run as the player starts it, with this process's environment unless process()
// is given another one; killed if it still runs when the object goes.
class LauncherProcess {
public:
    LauncherProcess() = default;
    ~LauncherProcess();
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    // True once it has started.
    bool start(const QString& program = BuiltLauncher(), const QStringList& arguments = {});
    QProcess& process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    // The login page was asked for and a window of the launcher is on the screen.
    bool showsLoginWindow(const Simulator& sim) const;
    // Alt+F4 through the window manager to its window `window` (its first one when empty), as the
    // player closes it, without waiting for the result.
    void closeFromWindowManager(const QString& window = {}) const;
    // closeFromWindowManager(), then true when it ended cleanly within 30 s.
    bool close();

private:
    QProcess m_process;
};
