#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of a launcher under measurement: this one's, with the temporary folder `home`
// as its home, its XDG folders and its temporary folder (made here), and every operator host at
// `hostPort`.
QProcessEnvironment LauncherEnvironment(const QString& home, const QString& hostPort);
