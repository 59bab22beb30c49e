#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "tests/support/LauncherSite.h"
#include "tests/support/LauncherWindows.h"
#include "tests/support/XInput.h"

#include <QDateTime>
#include <QTest>
#include <QUrlQuery>
#include <QWindow>

namespace {

// One report of a page's heartbeat (simulator --heartbeat).
struct Beat {
    qint64 arrivedMs = 0; // when the simulator read it
    qint64 sentMs = 0;
    qint64 ticks = 0;
    QString state;
};

// The heartbeats of the page whose address contains `pagePath`, sent at or after `sinceMs`.
QList<Beat> Beats(const Simulator& simulator, const QString& pagePath, qint64 sinceMs) {
    QList<Beat> beats;
    for (const SimRequest& request : simulator.requests(QStringLiteral("/beat"))) {
        if (!QString::fromLatin1(request.header("Referer")).contains(pagePath))
            continue;
        const QUrlQuery query(request.target.section(QLatin1Char('?'), 1));
        Beat beat{request.timeMs, query.queryItemValue(QStringLiteral("sent")).toLongLong(),
                  query.queryItemValue(QStringLiteral("ticks")).toLongLong(),
                  query.queryItemValue(QStringLiteral("state"))};
        if (beat.sentMs >= sinceMs)
            beats.append(beat);
    }
    return beats;
}

// How a hidden page kept time over a stretch of its heartbeats.
struct Pace {
    double ticksPerSecond = 0;
    qint64 longestGapMs = 0;
    QStringList states;
};

Pace PaceOf(const QList<Beat>& beats) {
    Pace pace;
    for (qsizetype i = 1; i < beats.size(); ++i)
        pace.longestGapMs =
            std::max(pace.longestGapMs, beats[i].arrivedMs - beats[i - 1].arrivedMs);
    for (const Beat& beat : beats)
        if (!pace.states.contains(beat.state))
            pace.states.append(beat.state);
    const qint64 spanMs = beats.last().sentMs - beats.first().sentMs;
    pace.ticksPerSecond =
        1000.0 * double(beats.last().ticks - beats.first().ticks) / double(spanMs);
    return pace;
}

// Minimises `window` through the window manager and returns the heartbeats of `pagePath` over
// the next `spanMs` after it has been minimised for a second (the engine's throttling shows
// within that).
QList<Beat> BeatsWhileMinimised(const Simulator& simulator, QWidget* window,
                                const QString& pagePath, qint64 spanMs) {
    if (!RunXdotool({QStringLiteral("windowminimize"), QString::number(window->winId())}))
        return {};
    if (!QTest::qWaitFor([window] { return window->isMinimized(); }, 10000))
        return {};
    const qint64 since = QDateTime::currentMSecsSinceEpoch() + 1000;
    QList<Beat> beats;
    // The caller judges what arrived, however much that is.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            beats = Beats(simulator, pagePath, since);
            return beats.size() >= 2 && beats.last().sentMs - beats.first().sentMs >= spanMs;
        },
        int(spanMs) + 30000));
    return beats;
}

} // namespace

class tst_HiddenPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void gamePageKeepsTimeMinimised();
    void loginPageSlowsMinimised();

private:
    LauncherSite m_site;
};

void tst_HiddenPages::initTestCase() {
    QVERIFY2(m_site.start(NoUpdate + QStringList{QStringLiteral("--heartbeat")}),
             qPrintable(m_site.sim.errorString()));
}

void tst_HiddenPages::gamePageKeepsTimeMinimised() {
    const QString page = QStringLiteral("/game/enter");
    SetGameUrl(m_site.sim.url(page + QStringLiteral("?server_id=s12&user=alice")).toString());
    FormMain = new TFormMain();
    FormMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormMain));
    const qint64 shown = QDateTime::currentMSecsSinceEpoch();
    QTRY_VERIFY_WITH_TIMEOUT(Beats(m_site.sim, page, shown).size() >= 2, 30000);

    const QList<Beat> beats = BeatsWhileMinimised(m_site.sim, FormMain, page, 6000);
    QVERIFY2(beats.size() >= 2, "no heartbeats while minimised");
    const Pace pace = PaceOf(beats);
    // Ten ticks a second, of which a loaded machine may lose some, against the three at most of
    // a throttled page below.
    QVERIFY2(pace.ticksPerSecond >= 6, qPrintable(QString::number(pace.ticksPerSecond)));
    // A once-a-second request comes within seconds, not at a throttled page's minute.
    QVERIFY2(pace.longestGapMs <= 5000, qPrintable(QString::number(pace.longestGapMs)));
    QCOMPARE(pace.states, QStringList{QStringLiteral("visible")});
    delete FormMain.data();
}

// The positive control: the engine's own throttling of hidden pages, kept for the login page.
void tst_HiddenPages::loginPageSlowsMinimised() {
    const QString page = QStringLiteral("/gameQuell/");
    QVERIFY(ShowLauncher());
    const qint64 shown = QDateTime::currentMSecsSinceEpoch();
    QTRY_VERIFY_WITH_TIMEOUT(Beats(m_site.sim, page, shown).size() >= 2, 30000);

    const QList<Beat> beats = BeatsWhileMinimised(m_site.sim, FormLogin->window(), page, 6000);
    QVERIFY2(beats.size() >= 2, "no heartbeats while minimised");
    const Pace pace = PaceOf(beats);
    QVERIFY2(pace.ticksPerSecond <= 3, qPrintable(QString::number(pace.ticksPerSecond)));
    QCOMPARE(pace.states, QStringList{QStringLiteral("hidden")});
    QVERIFY(CloseLauncher());
}

QTEST_MAIN(tst_HiddenPages)
#include "tst_HiddenPages.moc"
