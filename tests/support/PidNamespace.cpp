/*
 * Runs the test program again under unshare in a new pid namespace and hands back its exit code.
 * An environment marker set for the child tells the rerun that it is already inside, so it does
 * not start another one. Plain namespace options are tried first, then the same ones inside a user
 * namespace. Each option set is first probed with `true` before the real command is run.
 */
#include "tests/support/PidNamespace.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace {

const char* const marker = "QUELL_TEST_OWN_PID_NAMESPACE";

int runUnshare(const QStringList& options, const QStringList& command) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    // A user namespace makes the program root inside; the web engine's sandbox refuses that.
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("unshare"), options + QStringList{QStringLiteral("--")} + command);
    // waitForFinished(-1) waits without limit. A failed start or a crash gives -1, which is never
    // the probe's 0.
    if (!process.waitForStarted() || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace

bool InOwnPidNamespace() {
    return qEnvironmentVariableIsSet(marker);
}

std::optional<int> RerunInOwnPidNamespace(int argc, char** argv) {
    if (InOwnPidNamespace())
        return std::nullopt;
    QStringList command;
    for (int i = 0; i < argc; ++i)
        command << QString::fromLocal8Bit(argv[i]);
    // --fork makes the command a child and so the first process of the new namespace, and
    // --mount-proc remounts /proc so that it lists only the namespace's processes.
    const QStringList pidNamespace{QStringLiteral("--pid"), QStringLiteral("--fork"),
                                   QStringLiteral("--mount-proc")};
    // Without privileges a user namespace gives the right to make the others.
    const QStringList unprivileged =
        QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user")} + pidNamespace;
    for (const QStringList& options : {pidNamespace, unprivileged}) {
        // Probing first means that a failing exit code from the tests is not taken as "no
        // namespace", which would run the tests a second time.
        if (runUnshare(options, {QStringLiteral("true")}) == 0)
            return runUnshare(options, command);
    }
    // Nullopt tells the caller to run the tests in this process.
    return std::nullopt;
}
