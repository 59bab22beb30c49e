#include "tests/support/XInput.h"

#include <QProcess>
#include <QTest>

bool RunXdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(5000))
        return false;
    const bool ended =
        QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000);
    if (!ended)
        process.kill();
    process.waitForFinished(1000);
    QTest::qWait(50);
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString XdotoolOutput(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList PointerTo(QPoint screen) {
    return {QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())};
}
