#pragma once

#include <QProcess>
#include <QStringList>

// Starts the operator simulator at `path` on a free loopback port with `arguments` and waits
// until it listens; `port` is where.
bool StartSimulator(QProcess& simulator, const QString& path, const QStringList& arguments,
                    quint16& port);
