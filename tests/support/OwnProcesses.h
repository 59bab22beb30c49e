#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// This user's processes running from a file named `fileName`.
QList<qint64> ProcessesRunning(const QString& fileName);
// Ends every process of this user running from a file of one of `fileNames`.
void KillProcessesRunning(const QStringList& fileNames);
