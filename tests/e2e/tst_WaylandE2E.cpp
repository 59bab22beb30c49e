#include "tests/support/Simulator.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int StartTimeoutMs = 15000;

// A headless weston with its own runtime folder and no XWayland.
class Weston {
public:
    ~Weston() { stop(); }

    // False when weston does not come up here within the time.
    bool start() {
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
                              QStringLiteral("--socket=quell-wl"),
                              QStringLiteral("--width=1280"),
                              QStringLiteral("--height=900"),
                              QStringLiteral("--log=") + logPath()};
        m_process.start(QStringLiteral("weston"), arguments);
        return m_process.waitForStarted(5000) &&
               QTest::qWaitFor(
                   [&] { return QFile::exists(m_runtime.filePath(QStringLiteral("quell-wl"))); },
                   StartTimeoutMs);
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

    // A client of this compositor only: no X display, no platform chosen.
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("quell-wl"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        return environment;
    }

private:
    QString logPath() const { return m_runtime.filePath(QStringLiteral("weston.log")); }

    QTemporaryDir m_runtime;
    QProcess m_process;
};

} // namespace

class tst_WaylandE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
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

// Without an X display the program runs on Wayland: it comes through the login page into the game
// and fetches and shows its announcement.
void tst_WaylandE2E::gameAndAnnouncementWithoutXDisplay() {
    Weston weston;
    if (!weston.start())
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
