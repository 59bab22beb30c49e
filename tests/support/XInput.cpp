/*
 * Drives the X display through the xdotool and xprop programs run as child processes. RunXdotool
 * waits while spinning the event loop, so this process's own windows can react to the input it
 * sends. The other helpers block and suit windows of other processes or window manager queries.
 */
#include "tests/support/XInput.h"

#include <QProcess>
#include <QTest>

bool RunXdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(5000))
        return false;
    // qWaitFor keeps handling events while waiting, unlike waitForFinished.
    const bool ended =
        QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000);
    if (!ended)
        process.kill();
    process.waitForFinished(1000);
    // Gives the X server and this process a moment to deliver the resulting events.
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

quint64 ActiveWindow() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    if (!xprop.waitForFinished(5000))
        return 0;
    const QString printed = QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
    // xprop ends its line with the id, such as "0x1a00003", which is parsed as hex into 27262979.
    // No "0x", or text that is not hex, gives 0.
    const qsizetype at = printed.lastIndexOf(QLatin1String("0x"));
    bool ok = false;
    const quint64 id = at < 0 ? 0 : printed.mid(at + 2).toULongLong(&ok, 16);
    return ok ? id : 0;
}

QStringList PointerTo(QPoint screen) {
    return {QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())};
}

QString WindowProperties(quint64 windowId, const QStringList& names) {
    QProcess process;
    process.start(QStringLiteral("xprop"),
                  QStringList{QStringLiteral("-id"), QString::number(windowId)} + names);
    // After a timeout the process is killed, and the output returned may be partial or empty.
    if (!process.waitForFinished(10000))
        process.kill();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}
