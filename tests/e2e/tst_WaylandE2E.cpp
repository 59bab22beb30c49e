#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

constexpr int StartTimeoutMs = 15000;
// Where the login window sits over its background.
const QPoint LoginOffset(400, 95);

// A headless weston with its own runtime folder, optionally serving X clients through XWayland.
class Weston {
public:
    ~Weston() { stop(); }

    // False when weston does not come up here within the time.
    bool start(bool xwayland) {
        if (!m_runtime.isValid())
            return false;
        QFile::setPermissions(m_runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QStringLiteral("--backend=headless-backend.so"),
                              QStringLiteral("--use-pixman"),
                              // The screenshooter is only allowed with the debug protocols.
                              QStringLiteral("--debug"), QStringLiteral("--socket=quell-wl"),
                              QStringLiteral("--width=1280"), QStringLiteral("--height=900"),
                              QStringLiteral("--log=") + logPath()};
        if (xwayland)
            arguments << QStringLiteral("--xwayland");
        m_process.start(QStringLiteral("weston"), arguments);
        return m_process.waitForStarted(5000) &&
               QTest::qWaitFor(
                   [&] { return QFile::exists(m_runtime.filePath(QStringLiteral("quell-wl"))); },
                   StartTimeoutMs) &&
               (!xwayland || QTest::qWaitFor([&] { return !xDisplay().isEmpty(); }, 5000));
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The X display XWayland listens on; empty without it.
    QString xDisplay() const {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const auto match = QRegularExpression(QStringLiteral("listening on display (:\\d+)"))
                               .match(QString::fromUtf8(log.readAll()));
        return match.hasMatch() ? match.captured(1) : QString();
    }

    // A client of this compositor only: no X display unless XWayland's, no platform chosen.
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("quell-wl"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        if (!xDisplay().isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), xDisplay());
        return environment;
    }

    // What the compositor shows, through its screenshooter; null when it cannot be taken.
    QImage screenshot() const {
        QDir folder(m_runtime.path());
        for (const QString& old : folder.entryList({QStringLiteral("wayland-screenshot*.png")}))
            folder.remove(old);
        QProcess shooter;
        shooter.setProcessEnvironment(clientEnvironment());
        shooter.setWorkingDirectory(m_runtime.path());
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!shooter.waitForFinished(10000))
            return {};
        const QStringList shots = folder.entryList({QStringLiteral("wayland-screenshot*.png")});
        return shots.isEmpty() ? QImage() : QImage(folder.filePath(shots.first()));
    }

private:
    QString logPath() const { return m_runtime.filePath(QStringLiteral("weston.log")); }

    QTemporaryDir m_runtime;
    QProcess m_process;
};

// Runs an X tool against `display`; its output, or empty when it fails.
QString xTool(const QString& display, const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

struct XWindow {
    QString id;
    QRect geometry;
};

std::optional<XWindow> xWindow(const QString& display, const QString& id) {
    const QString shell =
        xTool(display, QStringLiteral("xdotool"),
              {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    QHash<QString, int> values;
    for (const QString& line : shell.split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0),
                      line.section(QLatin1Char('='), 1).toInt());
    if (!values.contains(QStringLiteral("WIDTH")))
        return std::nullopt;
    return XWindow{id, QRect(values[QStringLiteral("X")], values[QStringLiteral("Y")],
                             values[QStringLiteral("WIDTH")], values[QStringLiteral("HEIGHT")])};
}

// The launcher's login window and its background: of its visible windows, one inside another.
std::optional<std::pair<XWindow, XWindow>> loginAndBackground(const QString& display, qint64 pid) {
    const QStringList ids =
        xTool(display, QStringLiteral("xdotool"),
              {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
               QString::number(pid), QStringLiteral("--name"), QStringLiteral(".")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<XWindow> windows;
    for (const QString& id : ids)
        if (const auto window = xWindow(display, id))
            windows.append(*window);
    for (const XWindow& inner : windows)
        for (const XWindow& outer : windows)
            if (inner.id != outer.id && outer.geometry.contains(inner.geometry))
                return std::make_pair(inner, outer);
    return std::nullopt;
}

// Share of the login window's own picture (its buttons and marks: neither the black of its
// see-through parts nor the white of its browser, which a grab may not hold) that the screen shows
// differently near `where`, at the best-matching shift: the compositor may draw an X window a few
// pixels away from where X places it (frame and shadow margins). 1 when there is nothing to
// compare.
double differingShare(const QImage& screen, const QImage& window, QPoint where) {
    if (screen.isNull() || window.isNull())
        return 1.0;
    const auto sum = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
    QList<QPoint> samples;
    for (int y = 0; y < window.height(); y += 3)
        for (int x = 0; x < window.width(); x += 3)
            if (const int level = sum(window.pixel(x, y)); level >= 60 && level <= 700)
                samples.append(QPoint(x, y));
    if (samples.size() < 300)
        return 1.0;
    // A spread of about 1500 points is plenty and keeps the search quick.
    const qsizetype stride = std::max<qsizetype>(1, samples.size() / 1500);
    QList<QPoint> spread;
    for (qsizetype i = 0; i < samples.size(); i += stride)
        spread.append(samples[i]);
    samples = spread;
    constexpr int MaxShift = 64;
    double best = 1.0;
    for (int dy = -MaxShift; dy <= MaxShift; ++dy)
        for (int dx = -MaxShift; dx <= MaxShift; ++dx) {
            qint64 differing = 0;
            for (const QPoint& sample : samples) {
                const QPoint at = where + QPoint(dx, dy) + sample;
                const QRgb own = window.pixel(sample);
                const QRgb shown = screen.valid(at) ? screen.pixel(at) : 0;
                if (qAbs(qRed(own) - qRed(shown)) + qAbs(qGreen(own) - qGreen(shown)) +
                        qAbs(qBlue(own) - qBlue(shown)) >
                    48)
                    ++differing;
            }
            best = std::min(best, double(differing) / samples.size());
        }
    return best;
}

} // namespace

class tst_WaylandE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void loginWindowOverItsBackgroundWithXWayland();
    void gameAndAnnouncementWithoutXDisplay();

private:
    bool startLauncher(const Weston& weston);

    TestHome m_home;
    Simulator m_simulator;
    QProcess m_launcher;
};

void tst_WaylandE2E::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
        QSKIP("weston is not installed");
}

void tst_WaylandE2E::cleanup() {
    m_launcher.kill();
    m_launcher.waitForFinished(10000);
    m_simulator.stop();
}

bool tst_WaylandE2E::startLauncher(const Weston& weston) {
    m_launcher.setProcessEnvironment(weston.clientEnvironment());
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher.setStandardOutputFile(QProcess::nullDevice());
    m_launcher.start(QStringLiteral(QUELL_BUILD_DIR "/vyrn.exe"), {});
    return m_launcher.waitForStarted(10000);
}

// The program picks X11 through XWayland by itself; the login window sits at its offset over the
// background and in front of it: the screen shows the login window's own picture there.
void tst_WaylandE2E::loginWindowOverItsBackgroundWithXWayland() {
    Weston weston;
    if (!weston.start(true))
        QSKIP("weston with XWayland cannot start here");
    QVERIFY2(m_simulator.start(), qPrintable(m_simulator.errorString()));
    m_simulator.pointHostsHere();
    QVERIFY(startLauncher(weston));

    const QString display = weston.xDisplay();
    // The window manager may map a window where it likes first; the program then moves it.
    std::optional<std::pair<XWindow, XWindow>> windows;
    const auto atOffset = [&] {
        windows = loginAndBackground(display, m_launcher.processId());
        return windows && windows->first.geometry.topLeft() ==
                              windows->second.geometry.topLeft() + LoginOffset;
    };
    static_cast<void>(QTest::qWaitFor(atOffset, 30000));
    QVERIFY2(windows, "the launcher's login and background windows do not show on X");
    const auto& [login, background] = *windows;
    QCOMPARE(login.geometry.topLeft(), background.geometry.topLeft() + LoginOffset);

    // Both pictures settle once the login page has loaded.
    QVERIFY(QTest::qWaitFor(
        [&] { return !m_simulator.requests(QStringLiteral("/gameQuell/")).isEmpty(); }, 30000));
    const QString grab = m_home.file(QStringLiteral("login.png"));
    double share = 1.0;
    const bool settled = QTest::qWaitFor(
        [&] {
            QFile::remove(grab);
            xTool(display, QStringLiteral("import"), {QStringLiteral("-window"), login.id, grab});
            share = differingShare(weston.screenshot(), QImage(grab), login.geometry.topLeft());
            return share < 0.05;
        },
        20000);
    Q_UNUSED(settled);
    QVERIFY2(share < 0.05, qPrintable(QStringLiteral("%1 of the login window's pixels differ on "
                                                     "screen")
                                          .arg(share)));
}

// Without an X display the program runs on Wayland: it comes through the login page into the game
// and fetches and shows its announcement.
void tst_WaylandE2E::gameAndAnnouncementWithoutXDisplay() {
    Weston weston;
    if (!weston.start(false))
        QSKIP("weston cannot start here");
    QVERIFY2(m_simulator.start({QStringLiteral("--auto-enter-ms"), QStringLiteral("1500")}),
             qPrintable(m_simulator.errorString()));
    m_simulator.pointHostsHere();
    QVERIFY(startLauncher(weston));

    QTRY_VERIFY_WITH_TIMEOUT(!m_simulator.requests(QStringLiteral("/gameQuell/")).isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_simulator.requests(QStringLiteral("/game/enter")).isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_simulator.requests(QStringLiteral("/notice/")).isEmpty(), 60000);
    QCOMPARE(m_launcher.state(), QProcess::Running);
}

QTEST_MAIN(tst_WaylandE2E)
#include "tst_WaylandE2E.moc"
