/*
 * Starts the simulator on port 0 and reads the first line it prints to learn which port it listens
 * on.
 */
#include "bench/common/SimulatorProcess.h"

#include <QDeadlineTimer>

bool StartSimulator(QProcess& simulator, const QString& path, const QStringList& arguments,
                    quint16& port) {
    simulator.setProgram(path);
    simulator.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    simulator.start();
    const QByteArray marker = "listening on http://127.0.0.1:";
    QDeadlineTimer deadline(10000);
    // Waits at most 10 s in total for a complete line.
    while (!simulator.canReadLine()) {
        if (deadline.hasExpired() ||
            !simulator.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    const QByteArray line = simulator.readLine().trimmed();
    bool ok = false;
    // A line without the marker, or one with a bad number, sets port to 0 and returns false.
    port = line.startsWith(marker) ? line.mid(marker.size()).toUShort(&ok) : 0;
    return ok;
}
