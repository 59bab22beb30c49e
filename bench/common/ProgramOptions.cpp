/*
 * Builds the four path options a benchmark accepts; each defaults to a program inside the build
 * folder, except chromium, which defaults to a system path.
 */
#include "bench/common/ProgramOptions.h"

ProgramOptions MakeProgramOptions(const QString& build) {
    // Each option takes one value named path, with the default last; without --launcher, for
    // example, the path is build plus /vyrn.exe.
    return {
        QCommandLineOption(QStringLiteral("launcher"), QStringLiteral("launcher"),
                           QStringLiteral("path"), build + QStringLiteral("/vyrn.exe")),
        QCommandLineOption(QStringLiteral("minimal"), QStringLiteral("bare web view program"),
                           QStringLiteral("path"), build + QStringLiteral("/bench/minimal-window")),
        QCommandLineOption(QStringLiteral("chromium"),
                           QStringLiteral("chromium to compare with; left out when not installed "
                                          "(bench/startup/install-chromium)"),
                           QStringLiteral("path"), QStringLiteral("/usr/bin/chromium")),
        QCommandLineOption(QStringLiteral("simulator"), QStringLiteral("operator simulator"),
                           QStringLiteral("path"),
                           build + QStringLiteral("/tools/operator-sim/operator-sim")),
    };
}
