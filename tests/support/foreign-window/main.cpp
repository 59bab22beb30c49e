// A window of another program, for tests of what the launcher does about windows it does not
// own. Usage: quell-foreign-window KIND [X Y W H] [--owned X Y W H]
//   KIND: frameless (borderless at the given geometry), fullscreen (full screen on the monitor
//   holding the geometry's centre), maximised (an ordinary window with a title bar).
// With --owned a small borderless dialog owned by the first window comes in front of it.
// Prints "active ID" once the window in front is active, then runs until it is killed.
#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

QRect rectAt(const QStringList& arguments, qsizetype at) {
    if (arguments.size() < at + 4)
        return {};
    return {arguments[at].toInt(), arguments[at + 1].toInt(), arguments[at + 2].toInt(),
            arguments[at + 3].toInt()};
}

// `placed` tells whether the window manager has put the window where it was asked to.
void reportWhenActive(
    QWidget* window, std::function<bool()> placed = [] { return true; }) {
    auto* timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer, placed] {
        if (!window->isActiveWindow() || !placed())
            return;
        timer->stop();
        std::printf("active %llu\n", static_cast<unsigned long long>(window->winId()));
        std::fflush(stdout);
    });
    timer->start(50);
}

void bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    const QString kind = arguments[1];
    const QRect geometry = rectAt(arguments, 2);

    std::unique_ptr<QWidget> window;
    QRect fullScreenOn;
    if (kind == QLatin1String("frameless")) {
        window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        window->setGeometry(geometry);
        bringToFront(window.get());
    } else if (kind == QLatin1String("fullscreen")) {
        window = std::make_unique<QWidget>();
        QScreen* screen = QGuiApplication::screenAt(geometry.center());
        const QRect monitor = screen ? screen->geometry() : geometry;
        // Full screen on that monitor, not on the one the window manager would pick (the
        // pointer's, under load).
        window->winId();
        if (screen)
            window->windowHandle()->setScreen(screen);
        window->setGeometry(monitor);
        window->showFullScreen();
        window->activateWindow();
        fullScreenOn = monitor;
    } else if (kind == QLatin1String("maximised")) {
        window = std::make_unique<QWidget>();
        window->showMaximized();
        window->activateWindow();
    } else {
        return 2;
    }
    window->setWindowTitle(QStringLiteral("foreign window"));

    std::unique_ptr<QDialog> owned;
    const qsizetype ownedAt = arguments.indexOf(QStringLiteral("--owned"));
    if (ownedAt > 0) {
        owned = std::make_unique<QDialog>(window.get(), Qt::FramelessWindowHint);
        owned->setGeometry(rectAt(arguments, ownedAt + 1));
        QTimer::singleShot(300, owned.get(), [&owned] { bringToFront(owned.get()); });
        reportWhenActive(owned.get());
    } else if (!fullScreenOn.isNull()) {
        reportWhenActive(window.get(), [&window, fullScreenOn] {
            return window->isFullScreen() && window->geometry() == fullScreenOn;
        });
    } else {
        reportWhenActive(window.get());
    }
    return QApplication::exec();
}
