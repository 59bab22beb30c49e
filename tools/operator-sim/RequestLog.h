#pragma once

#include "tools/operator-sim/HttpMessage.h"

#include <QFile>

// Every request received, appended to a file as one JSON object per line and flushed at once,
// so that a reader sees it while the answer is still pending.
class RequestLog {
public:
    bool open(const QString& path, QString& error);
    void record(const HttpRequest& request);

private:
    QFile m_file;
};
