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

#include <cstdio>
#include <memory>

namespace {

QRect rectAt(const QStringList& arguments, qsizetype at) {
    if (arguments.size() < at + 4)
        return {};
    return {arguments[at].toInt(), arguments[at + 1].toInt(), arguments[at + 2].toInt(),
            arguments[at + 3].toInt()};
}

void reportWhenActive(QWidget* window) {
    auto* timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer] {
        if (!window->isActiveWindow())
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
    if (kind == QLatin1String("frameless")) {
        window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        window->setGeometry(geometry);
        bringToFront(window.get());
    } else if (kind == QLatin1String("fullscreen")) {
        window = std::make_unique<QWidget>();
        QScreen* screen = QGuiApplication::screenAt(geometry.center());
        window->setGeometry(screen ? screen->geometry() : geometry);
        window->showFullScreen();
        window->activateWindow();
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
    } else {
        reportWhenActive(window.get());
    }
    return QApplication::exec();
}
