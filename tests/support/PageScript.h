#pragma once

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

// Runs `script` in the view's page and waits for its result; invalid when none came in time.
// Header-only: only tests that already link the web engine use it.
inline QVariant EvaluateScript(QWebEngineView* view, const QString& script) {
    // The answer may come after the wait has given up, so it must not land on this frame.
    struct Answer {
        QVariant result;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    view->page()->runJavaScript(script, [answer](const QVariant& value) {
        answer->result = value;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, 10000))
        return {};
    return answer->result;
}
