// Desktops: plain dual dual-right
#include "common/uPublicUnit.h"
#include "popup/PopupHistory.h"
#include "popup/uFormWebPopup.h"
#include "popup/uPopupManager.h"

#include "tests/support/ForeignWindow.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestHome.h"
#include "tests/support/XInput.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

constexpr int LoadTimeoutMs = 20000;
constexpr int PollMs = 300;

QRect secondaryScreen() {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            return screen->geometry();
    return {};
}

// The window's child of the root: the frame the window manager put around it, or the window.
quint64 topLevelOf(quint64 window) {
    for (int depth = 0; window && depth < 16; ++depth) {
        QProcess xwininfo;
        xwininfo.start(QStringLiteral("xwininfo"),
                       {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(window)});
        if (!xwininfo.waitForFinished(5000))
            return 0;
        const QString tree = QString::fromLatin1(xwininfo.readAllStandardOutput());
        const auto idAfter = [&tree](QLatin1String label) {
            const qsizetype at = tree.indexOf(label);
            return at < 0 ? 0
                          : tree.mid(at + label.size())
                                .section(QLatin1Char(' '), 0, 0)
                                .toULongLong(nullptr, 16);
        };
        const quint64 parent = idAfter(QLatin1String("Parent window id: 0x"));
        if (parent == 0 || parent == idAfter(QLatin1String("Root window id: 0x")))
            return window;
        window = parent;
    }
    return 0;
}

// True when the window is on top at the given point, as the X server stacks top-level windows.
bool onTopAt(const QWidget* window, QPoint point) {
    const QString shell =
        XdotoolOutput(PointerTo(point) +
                      QStringList{QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    for (const QString& line : shell.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("WINDOW=")))
            return topLevelOf(line.mid(7).toULongLong()) == topLevelOf(window->winId());
    return false;
}

TFormWebPopup* visiblePopup() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* popup = qobject_cast<TFormWebPopup*>(window); popup && popup->isVisible())
            return popup;
    return nullptr;
}

} // namespace

class tst_PopupDesktops : public QObject {
    Q_OBJECT
public:
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private slots:
    void initTestCase();
    void cleanup();
    void announcementOnTheDesktop_data();
    void announcementOnTheDesktop();

private:
    TestHome m_home;
    Simulator m_simulator;
};

void tst_PopupDesktops::initTestCase() {
    const bool twoMonitors = DesktopName().startsWith(QLatin1String("dual"));
    if (QGuiApplication::screens().size() != (twoMonitors ? 2 : 1))
        QSKIP("the display is not the desktop QUELL_DESKTOP names (DISPLAY set from outside?)");
    QVERIFY2(m_simulator.start(), qPrintable(m_simulator.errorString()));
    m_simulator.pointHostsHere();
    SetUserName(QStringLiteral("alice"));
    SetServerId(QStringLiteral("S12"));
}

void tst_PopupDesktops::cleanup() {
    QFile::remove(GetIniFileName());
}

void tst_PopupDesktops::announcementOnTheDesktop_data() {
    QTest::addColumn<QString>("inFront");
    QTest::addColumn<bool>("shown");
    // What is in front when the announcement comes: "own" is a maximised borderless window of the
    // program on the primary monitor, as the game window (covering it where there is no panel);
    // "primary" and "secondary" are another program's full-screen window on that monitor.
    struct Row {
        const char* desktop;
        const char* inFront;
        bool shown;
    };
    const Row rows[] = {
        {"panel", "own", true},           {"panel", "primary", false}, {"plain", "own", true},
        {"plain", "primary", false},      {"dual", "primary", false},  {"dual", "secondary", true},
        {"dual-right", "primary", false}, {"dual-right", "own", true},
    };
    for (const Row& row : rows)
        if (DesktopName() == QLatin1String(row.desktop))
            QTest::addRow("%s, %s in front", row.desktop, row.inFront)
                << QString::fromLatin1(row.inFront) << row.shown;
}

// Shown means in the corner of the primary monitor's work area, on top, and recorded; not shown
// means neither on screen nor recorded, so it is offered again.
void tst_PopupDesktops::announcementOnTheDesktop() {
    QFETCH(QString, inFront);
    QFETCH(bool, shown);

    QWidget own(nullptr, Qt::FramelessWindowHint);
    ForeignWindow foreign;
    if (inFront == QLatin1String("own")) {
        own.setGeometry(QGuiApplication::primaryScreen()->geometry());
        own.setWindowState(Qt::WindowMaximized);
        own.show();
        own.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&own, 5000));
    } else {
        const QRect monitor = inFront == QLatin1String("primary")
                                  ? QGuiApplication::primaryScreen()->geometry()
                                  : secondaryScreen();
        QVERIFY(foreign.show(QStringLiteral("fullscreen"), monitor));
    }

    const qsizetype pollsBefore = m_simulator.requests(QStringLiteral("/api/")).size();
    QPointer<TPopupManager> manager = new TPopupManager(GetIniFileName(), 50, PollMs);
    const auto stop = qScopeGuard([&] {
        if (manager)
            manager->Terminate();
        static_cast<void>(QTest::qWaitFor([&] { return manager.isNull(); }, 5000));
    });
    if (shown) {
        QTRY_VERIFY_WITH_TIMEOUT(visiblePopup() && IsPopupShown(GetIniFileName(), 1),
                                 LoadTimeoutMs);
        // The popup hides and goes after its delay (a minute): a slow machine may see it gone.
        // It slides in, and asking the X server through processes is slow under load.
        const QPointer<TFormWebPopup> popup = visiblePopup();
        QTRY_VERIFY_WITH_TIMEOUT(popup && popup->frameGeometry().topLeft() ==
                                              PopupCornerPosition(ExpectedPrimaryWorkArea(),
                                                                  popup->frameGeometry().size()),
                                 LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(popup && onTopAt(popup, popup->frameGeometry().center()),
                                 LoadTimeoutMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(
            m_simulator.requests(QStringLiteral("/api/")).size() >= pollsBefore + 3, 10000);
        QVERIFY(!IsPopupShown(GetIniFileName(), 1));
        const TFormWebPopup* popup = visiblePopup();
        QVERIFY(!popup || !onTopAt(popup, popup->frameGeometry().center()));
    }
}

QTEST_MAIN(tst_PopupDesktops)
#include "tst_PopupDesktops.moc"
