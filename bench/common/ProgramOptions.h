#pragma once

#include <QCommandLineOption>
#include <QString>

// The programs a benchmark compares and the simulator it runs them against, as command-line
// options whose defaults lie in the build folder `build`.
struct ProgramOptions {
    QCommandLineOption launcher;
    QCommandLineOption minimal;
    QCommandLineOption chromium;
    QCommandLineOption simulator;
};

ProgramOptions MakeProgramOptions(const QString& build);
