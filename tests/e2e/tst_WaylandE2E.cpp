#include "tests/support/LauncherLayout.h"
#include "tests/support/LauncherProcess.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

constexpr int StartTimeoutMs = 15000;
constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 900;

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
        QStringList arguments{
            QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
            // The screenshooter is only allowed with the debug protocols.
            QStringLiteral("--debug"), QStringLiteral("--socket=quell-wl"),
            QStringLiteral("--width=%1").arg(ScreenWidth),
            QStringLiteral("--height=%1").arg(ScreenHeight), QStringLiteral("--log=") + logPath()};
        if (xwayland)
            arguments << QStringLiteral("--xwayland");
        m_process.start(QStringLiteral("weston"), arguments);
        return m_process.waitForStarted(5000) &&
               QTest::qWaitFor(
                   [&] { return QFile::exists(m_runtime.filePath(QStringLiteral("quell-wl"))); },
                   StartTimeoutMs) &&
               (!xwayland ||
                QTest::qWaitFor([&] { return !xDisplay().isEmpty(); }, StartTimeoutMs));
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
        if (const QString display = xDisplay(); !display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        return environment;
    }

    // What the compositor shows, through its screenshooter; null when it cannot be taken.
    QImage screenshot() const {
        QDir folder(m_runtime.path());
        const QStringList pattern{QStringLiteral("wayland-screenshot*.png")};
        for (const QString& old : folder.entryList(pattern))
            folder.remove(old);
        QProcess shooter;
        shooter.setProcessEnvironment(clientEnvironment());
        shooter.setWorkingDirectory(m_runtime.path());
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!shooter.waitForFinished(15000))
            return {};
        const QStringList shots = folder.entryList(pattern);
        return shots.isEmpty() ? QImage() : QImage(folder.filePath(shots.first()));
    }

private:
    QString logPath() const { return m_runtime.filePath(QStringLiteral("weston.log")); }

    QTemporaryDir m_runtime;
    QProcess m_process;
};

QImage LauncherPicture(const char* name) {
    return QImage(QStringLiteral(QUELL_SOURCE_DIR "/resources/launcher/") + QLatin1String(name))
        .convertToFormat(QImage::Format_ARGB32);
}

int ColourDistance(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// A pixel a picture must show on the screen, in the background window's coordinates.
struct Sample {
    QPoint at;
    QRgb colour;
};

// How many of `samples` the screen does not show with the background window at `origin`,
// counted up to `limit` and one more.
qsizetype Missing(const QImage& screen, const QList<Sample>& samples, QPoint origin,
                  qsizetype limit) {
    qsizetype missing = 0;
    for (const Sample& sample : samples) {
        const QPoint at = origin + sample.at;
        if (!screen.valid(at) || ColourDistance(screen.pixel(at), sample.colour) > 12) {
            if (++missing > limit)
                break;
        }
    }
    return missing;
}

// Whether the screen shows at least 95 % of `samples` with the background window at `origin`.
bool Shows(const QImage& screen, const QList<Sample>& samples, QPoint origin) {
    const qsizetype allowed = samples.size() / 20;
    return Missing(screen, samples, origin, allowed) <= allowed;
}

// The background picture's opaque pixels outside the login window, sparsely.
QList<Sample> BackgroundSamples(const QImage& background) {
    const QRect login(LoginOffset, LoginSize);
    QList<Sample> samples;
    for (int y = 3; y < background.height(); y += 23)
        for (int x = 5; x < background.width(); x += 19)
            if (const QRgb pixel = background.pixel(x, y);
                qAlpha(pixel) == 255 && !login.contains(x, y))
                samples.append({QPoint(x, y), pixel});
    return samples;
}

// The six picture buttons' own pixels at their places in the login window, where they differ
// from the background picture under them: the screen shows them only with the login window at
// its offset and in front.
QList<Sample> LoginSamples(const QImage& background) {
    const struct {
        const char* file;
        QPoint at;
    } buttons[] = {{"close.png", {672, 4}}, {"min.png", {641, 9}},    {"home.png", {15, 50}},
                   {"pay.png", {127, 50}},  {"forum.png", {436, 50}}, {"service.png", {546, 50}}};
    QList<Sample> samples;
    for (const auto& button : buttons) {
        const QImage picture = LauncherPicture(button.file);
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2) {
                const QRgb pixel = picture.pixel(x, y);
                const QPoint at = LoginOffset + button.at + QPoint(x, y);
                // Pure black is the login window's see-through key colour.
                if (qAlpha(pixel) == 255 && (pixel & 0xffffff) != 0 &&
                    ColourDistance(pixel, background.pixel(at)) > 90)
                    samples.append({at, pixel});
            }
    }
    return samples;
}

// Where the screen shows the background window best (whole, as weston places a window that
// fits); empty when it does not show.
std::optional<QPoint> BackgroundOrigin(const QImage& screen, const QList<Sample>& samples,
                                       QSize background) {
    std::optional<QPoint> best;
    qsizetype fewest = samples.size() / 20;
    for (int y = 0; y + background.height() <= screen.height(); ++y)
        for (int x = 0; x + background.width() <= screen.width(); ++x)
            if (const qsizetype missing = Missing(screen, samples, QPoint(x, y), fewest);
                missing <= fewest) {
                best = QPoint(x, y);
                fewest = missing - 1;
            }
    return best;
}

} // namespace

class tst_WaylandE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void loginWindowOverItsBackground_data();
    void loginWindowOverItsBackground();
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
    m_launcher.start(BuiltLauncher(), {});
    return m_launcher.waitForStarted(10000);
}

void tst_WaylandE2E::loginWindowOverItsBackground_data() {
    QTest::addColumn<bool>("xwayland");
    QTest::newRow("Wayland") << false;
    QTest::newRow("XWayland") << true;
}

// Wherever the compositor puts the launcher, the screen shows the login window's pictures at
// their offset over the background picture: the login window is there and in front.
void tst_WaylandE2E::loginWindowOverItsBackground() {
    QFETCH(bool, xwayland);
    Weston weston;
    if (!weston.start(xwayland))
        QSKIP("weston cannot start here");
    QVERIFY2(m_simulator.start(), qPrintable(m_simulator.errorString()));
    m_simulator.pointHostsHere();
    QVERIFY(startLauncher(weston));

    const QImage background = LauncherPicture("LoginBackImage.png");
    QVERIFY(!background.isNull());
    const QList<Sample> backgroundSamples = BackgroundSamples(background);
    const QList<Sample> loginSamples = LoginSamples(background);
    QVERIFY(backgroundSamples.size() > 500 && loginSamples.size() > 500);

    QImage screen;
    std::optional<QPoint> origin;
    const auto loginShown = [&] {
        screen = weston.screenshot();
        origin = BackgroundOrigin(screen, backgroundSamples, background.size());
        return origin && Shows(screen, loginSamples, *origin);
    };
    if (!QTest::qWaitFor(loginShown, 90000)) {
        // Kept in the working folder, out of the temporary home that goes with the test.
        const QString saved = QDir::current().absoluteFilePath(
            QStringLiteral("tst_WaylandE2E-%1.png").arg(QLatin1String(QTest::currentDataTag())));
        screen.save(saved);
        QVERIFY2(origin,
                 qPrintable(QStringLiteral("the background does not show; screen in ") + saved));
        QFAIL(qPrintable(QStringLiteral("%1 of %2 pixels of the login window do not show at its "
                                        "offset over the background at %3,%4; screen in %5")
                             .arg(Missing(screen, loginSamples, *origin, loginSamples.size()))
                             .arg(loginSamples.size())
                             .arg(origin->x())
                             .arg(origin->y())
                             .arg(saved)));
    }
    if (xwayland) {
        // The program chose X11 by itself: its windows are X windows.
        QProcess search;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), weston.xDisplay());
        search.setProcessEnvironment(environment);
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"),
                                                 QString::number(m_launcher.processId())});
        QVERIFY(search.waitForFinished(15000));
        QVERIFY(!search.readAllStandardOutput().trimmed().isEmpty());
    }
    QCOMPARE(m_launcher.state(), QProcess::Running);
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
