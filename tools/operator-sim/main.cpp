// operator-sim: the game operator's web services on 127.0.0.1 for tests and demos.
// Flags, scenario file and request log are described in README.md beside this file;
// `operator-sim --help` lists the flags.
#include "tools/operator-sim/HttpServer.h"
#include "tools/operator-sim/OperatorSite.h"
#include "tools/operator-sim/RequestLog.h"
#include "tools/operator-sim/SimConfig.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    SimConfig config;
    QString message;
    switch (parseCommandLine(app.arguments(), config, message)) {
    case ParseResult::Help:
        out << message;
        return 0;
    case ParseResult::Error:
        err << "operator-sim: " << message << Qt::endl;
        return 2;
    case ParseResult::Run:
        break;
    }
    RequestLog log;
    if (!config.logFile.isEmpty() && !log.open(config.logFile, message)) {
        err << "operator-sim: " << message << Qt::endl;
        return 2;
    }

    QSslConfiguration tls;
    if (!config.tlsCertFile.isEmpty() &&
        !loadServerTls(config.tlsCertFile, config.tlsKeyFile, tls, message)) {
        err << "operator-sim: " << message << Qt::endl;
        return 2;
    }

    const quint16 port = config.port;
    const bool overTls = !config.tlsCertFile.isEmpty();
    OperatorSite site(std::move(config), log);
    HttpServer server([&site](const HttpRequest& request) { return site.handle(request); });
    if (overTls)
        server.useTls(tls);
    if (!server.listen(port)) {
        err << "operator-sim: cannot listen on 127.0.0.1:" << port << ": " << server.errorString()
            << Qt::endl;
        return 1;
    }
    const QString base =
        server.scheme() + QStringLiteral("://127.0.0.1:") + QString::number(server.port());
    site.setBaseUrl(base);
    // Callers wait for this line to learn the port; it is the only thing written to stdout.
    out << "listening on " << base << Qt::endl;
    return app.exec();
}
