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

// The script's text once it is `expected`, or its last text when the time is up. A loaded machine
// can take seconds to hand typed keys to a page, and asking the page every few milliseconds holds
// them back further.
inline QString ScriptTextOnceItIs(QWebEngineView* view, const QString& script,
                                  const QString& expected, int timeoutMs = 40000) {
    const QDeadlineTimer deadline(timeoutMs);
    QString text = EvaluateScript(view, script).toString();
    while (text != expected && !deadline.hasExpired()) {
        QTest::qWait(400);
        text = EvaluateScript(view, script).toString();
    }
    return text;
}

// The screen point at the middle of the page element with `id`; null when the page gives none
// within 30 s (a loaded machine can keep a page from answering for seconds).
inline QPoint ElementCentre(QWebEngineView* view, const QString& id) {
    const QString script = QStringLiteral("(function(){var r=document.getElementById('%1')"
                                          ".getBoundingClientRect();"
                                          "return [r.left+r.width/2,r.top+r.height/2];})()")
                               .arg(id);
    const QDeadlineTimer deadline(30000);
    QVariantList centre = EvaluateScript(view, script).toList();
    while (centre.size() != 2 && !deadline.hasExpired()) {
        QTest::qWait(400);
        centre = EvaluateScript(view, script).toList();
    }
    if (centre.size() != 2)
        return {};
    return view->mapToGlobal(QPoint(centre[0].toInt(), centre[1].toInt()));
}
