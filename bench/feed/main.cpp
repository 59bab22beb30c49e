// Reading hostile and large announcement feeds: nesting 1,000, 10,000 and 100,000 levels deep,
// and a flat feed of 1 MiB whose every item is visited. Prints the median time of a selection
// and whether it chose an item.

#include "popup/PopupFeed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

const QByteArray Head = "<?xml version=\"1.0\"?><r><status>1</status><list>";
const QByteArray Tail = "</list></r>";

QByteArray nested(int levels) {
    return Head + "<item><url>http://n/x?</url><id>1</id></item>" +
           QByteArray("<d>").repeated(levels) + QByteArray("</d>").repeated(levels) + Tail;
}

// Items up to 1 MiB, all of them in the history but the last (id 0), so the selection reads
// every one and chooses the last.
QByteArray flat() {
    QByteArray items;
    for (int id = 1; Head.size() + items.size() + Tail.size() < 1024 * 1024 - 64; ++id)
        items += "<item><url>http://n/x?</url><id>" + QByteArray::number(id) +
                 "</id><delay>0</delay></item>";
    return Head + items + "<item><url>http://n/x?</url><id>0</id></item>" + Tail;
}

struct Result {
    qint64 medianUs = 0;
    bool chosen = false;
};

Result measure(const QByteArray& feed, int runs) {
    std::vector<qint64> times;
    bool chosen = false;
    const QDateTime now = QDateTime::currentDateTime();
    for (int run = 0; run < runs; ++run) {
        TPopupData data;
        QElapsedTimer clock;
        clock.start();
        chosen = SelectPopup(
            feed, now, [](qint32 id) { return id != 0; }, data);
        times.push_back(clock.nsecsElapsed() / 1000);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], chosen};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Time of reading deep and large feeds."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Selections per feed (default 5)."),
                                        QStringLiteral("N"), QStringLiteral("5"));
    parser.addOption(runsOption);
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());

    const std::vector<std::pair<QString, QByteArray>> feeds = {
        {QStringLiteral("1,000 levels"), nested(1000)},
        {QStringLiteral("10,000 levels"), nested(10000)},
        {QStringLiteral("100,000 levels"), nested(100000)},
        {QStringLiteral("1 MiB flat"), flat()},
    };
    QTextStream out(stdout);
    out << "feed              bytes      median      outcome" << Qt::endl;
    for (const auto& [name, feed] : feeds) {
        const Result result = measure(feed, runs);
        out << name.leftJustified(16) << QString::number(feed.size()).rightJustified(9)
            << QString::number(result.medianUs / 1000.0, 'f', 2).rightJustified(10) << " ms   "
            << (result.chosen ? "read, last item chosen" : "refused") << Qt::endl;
    }
    return 0;
}
