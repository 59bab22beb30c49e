#pragma once

#include "tools/operator-sim/HttpMessage.h"
#include "tools/operator-sim/RequestLog.h"
#include "tools/operator-sim/SimConfig.h"

// The game operator as the launcher sees it: game site, download server and announcement
// service behind one address, with the configured delays and failures laid over every route.
class OperatorSite {
public:
    OperatorSite(SimConfig config, RequestLog& log);

    // Called once the port is known; links in served pages point back here.
    void setBaseUrl(const QString& base) { m_base = base; }
    HttpReply handle(const HttpRequest& request);

private:
    HttpReply route(const HttpRequest& request) const;
    HttpReply gameEntry(const HttpRequest& request) const;
    HttpReply linkPage(const HttpRequest& request) const;
    HttpReply updateExecutable() const;
    HttpReply servedFile(const QString& path) const;
    HttpReply announcements(const HttpRequest& request) const;
    HttpReply notice(const QString& path) const;
    HttpReply receipt() const;
    HttpReply appIni() const;

    SimConfig m_config;
    RequestLog& m_log;
    QString m_base;
};
