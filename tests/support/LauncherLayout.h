#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// The title of the launcher's windows and of its message boxes.
inline const QString LauncherTitle = QStringLiteral("QuellArdenfall");

// The login window: its place inside the background window, its size, its browser's area.
inline const QPoint LoginOffset(400, 95);
inline const QSize LoginSize(716, 486);
inline const QRect LoginBrowserGeometry(13, 105, 665, 370);

// Simulator flags that offer no update, whatever version this build carries.
inline const QStringList NoUpdate{QStringLiteral("--current-version"), QStringLiteral("0.0.0.0")};
