#pragma once

#include <QDeadlineTimer>
#include <QPoint>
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

// The script's result once `done` takes it, or its last result when the time is up. A loaded
// machine can keep a page from answering for seconds and take as long to hand it typed keys;
// asking every few milliseconds would hold them back further.
template <typename Done>
QVariant ScriptResultOnce(QWebEngineView* view, const QString& script, Done done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QVariant result = EvaluateScript(view, script);
    while (!done(result) && !deadline.hasExpired()) {
        QTest::qWait(400);
        result = EvaluateScript(view, script);
    }
    return result;
}

// The script's text once it is `expected`, or its last text when the time is up.
inline QString ScriptTextOnceItIs(QWebEngineView* view, const QString& script,
                                  const QString& expected, int timeoutMs = 40000) {
    return ScriptResultOnce(
               view, script, [&](const QVariant& text) { return text.toString() == expected; },
               timeoutMs)
        .toString();
}

// The screen point at the middle of the page element with `id`; null when the page gives none
// within 30 s.
inline QPoint ElementCentre(QWebEngineView* view, const QString& id) {
    const QString script = QStringLiteral("(function(){var r=document.getElementById('%1')"
                                          ".getBoundingClientRect();"
                                          "return [r.left+r.width/2,r.top+r.height/2];})()")
                               .arg(id);
    const QVariantList centre =
        ScriptResultOnce(
            view, script, [](const QVariant& point) { return point.toList().size() == 2; }, 30000)
            .toList();
    if (centre.size() != 2)
        return {};
    return view->mapToGlobal(QPoint(centre[0].toInt(), centre[1].toInt()));
}
