#include "tests/support/LauncherProcess.h"

#include "tests/support/LauncherLayout.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/Simulator.h"
#include "tests/support/XInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString BuiltLauncher() {
    return QStringLiteral(QUELL_BUILD_DIR "/vyrn.exe");
}

QString CopyOfBuiltLauncher(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFile::copy(BuiltLauncher(), path) ? path : QString();
}

LauncherProcess::~LauncherProcess() {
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
    return !sim.requests(QStringLiteral("/gameQuell/")).isEmpty() &&
           !VisibleWindows(pid(), LauncherTitle).isEmpty();
}

void LauncherProcess::closeFromWindowManager(const QString& window) const {
    const QString target =
        window.isEmpty() ? VisibleWindows(pid(), LauncherTitle).value(0) : window;
    XdotoolOutput({QStringLiteral("windowactivate"), QStringLiteral("--sync"), target});
    XdotoolOutput({QStringLiteral("key"), QStringLiteral("alt+F4")});
}

bool LauncherProcess::close() {
    closeFromWindowManager();
    return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}
