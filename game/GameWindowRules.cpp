/*
 * Free functions over plain values that settle where the game window opens and restores, which
 * keys go to the page, how a title is shown, how zoom steps and what a download is named. The
 * window feeds them its saved settings, monitor rectangles and key events, and FreeFileName probes
 * names through a test the caller supplies.
 */
#include "game/GameWindowRules.h"

#include <algorithm>
#include <cmath>

// Half-way values round to the even neighbour: width 1920 gives 960 - 513 = 447; width 1921 gives
// 447.5, whose lower neighbour 447 is odd, so 448; width 1923 gives 448.5 and stays 448.
int RestoredLeft(int screenWidth) {
    const double left = screenWidth / 2.0 - RestoredWidth / 2.0;
    const double floor = std::floor(left);
    const double fraction = left - floor;
    if (fraction < 0.5)
        return static_cast<int>(floor);
    if (fraction > 0.5)
        return static_cast<int>(floor) + 1;
    const int lower = static_cast<int>(floor);
    return lower % 2 == 0 ? lower : lower + 1;
}

QRect RestoredGeometry(const QRect& screen, const QRect& workArea) {
    QRect restored(screen.left() + RestoredLeft(screen.width()), screen.top() + RestoredTop,
                   RestoredWidth, RestoredHeight);
    if (workArea.contains(restored))
        return restored;
    // Shrinking first keeps each clamp's upper bound at or above its lower one, as std::clamp
    // requires; an 800 x 600 work area at 0,0 gives 800 x 600, and both clamps land on 0.
    restored.setSize(restored.size().boundedTo(workArea.size()));
    restored.moveLeft(std::clamp(restored.left(), workArea.left(),
                                 workArea.left() + workArea.width() - restored.width()));
    restored.moveTop(std::clamp(restored.top(), workArea.top(),
                                workArea.top() + workArea.height() - restored.height()));
    return restored;
}

bool IsPageKey(int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    // Only keys not caught by the first switch reach this, so Ctrl with any other key counts,
    // keypad arrows included.
    if (modifiers.testFlag(Qt::ControlModifier))
        return true;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Delete:
        return !modifiers.testFlag(Qt::KeypadModifier);
    default:
        return false;
    }
}

bool RouteKeyToPage(bool focusInGameBrowser, bool pageLoading, int key,
                    Qt::KeyboardModifiers modifiers) {
    return focusInGameBrowser && !pageLoading && IsPageKey(key, modifiers);
}

QString GameTitle(const QString& title) {
    const QString word = QStringLiteral("Zorbel");
    if (!title.contains(word, Qt::CaseSensitive))
        return title;
    QString shown = title;
    return shown.replace(word, QStringLiteral("Quell"), Qt::CaseInsensitive);
}

QList<int> ZoomSteps() {
    return {67, 75, 80, 90, 100, 110, 125, 150, 175, 200};
}

int ZoomedIn(int percent) {
    const QList<int> steps = ZoomSteps();
    // upper_bound finds the first step above percent, so 100 gives 110, an off-step 105 also gives
    // 110, and 200 or more gives 200.
    const auto next = std::upper_bound(steps.begin(), steps.end(), percent);
    return next == steps.end() ? steps.last() : *next;
}

int ZoomedOut(int percent) {
    const QList<int> steps = ZoomSteps();
    // lower_bound finds the first step not below percent, and the one before it is the largest
    // step below: 100 gives 90, 105 gives 100, and 67 or less gives 67.
    const auto next = std::lower_bound(steps.begin(), steps.end(), percent);
    return next == steps.begin() ? steps.first() : *(next - 1);
}

TZoomKey ZoomKeyOf(int key, Qt::KeyboardModifiers modifiers) {
    // Shift and the keypad flag are dropped and Ctrl must then be alone, so Ctrl+Alt+= yields
    // None.
    const Qt::KeyboardModifiers held = modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (held != Qt::ControlModifier)
        return TZoomKey::None;
    switch (key) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return TZoomKey::In;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return TZoomKey::Out;
    case Qt::Key_0:
        return TZoomKey::Reset;
    default:
        return TZoomKey::None;
    }
}

TOpening OpeningPlace(const TGameSettings& settings, const QList<TScreenArea>& screens) {
    // The empty rectangle tells the window's ApplyOpeningPlace to leave its geometry as it is.
    if (screens.isEmpty())
        return {TWindowShow::Maximized, {}};
    const TOpening primary{TWindowShow::Maximized, screens.first().workArea};
    const QRect& place = settings.Place;
    if (place.isEmpty())
        return primary;
    // The earliest monitor in the list whose whole area holds the centre wins.
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const TScreenArea& s) {
        return s.geometry.contains(place.center());
    });
    if (screen == screens.end())
        return primary;
    switch (settings.Show) {
    case TWindowShow::Maximized:
        return {TWindowShow::Maximized, screen->workArea};
    case TWindowShow::FullScreen:
        return {TWindowShow::FullScreen, screen->geometry};
    case TWindowShow::Restored:
        break;
    }
    const QRect& work = screen->workArea;
    const bool fits = place.width() <= work.width() && place.height() <= work.height();
    // QRect::bottom is top + height - 1: on a 1080-high monitor at 0 the top must lie in 0..1052,
    // keeping the 26-pixel bar on the monitor.
    const bool titleReachable = place.top() >= screen->geometry.top() &&
                                place.top() < screen->geometry.bottom() - TitleBarHeight;
    if (!fits || !titleReachable)
        return primary;
    return {TWindowShow::Restored, place};
}

QString FreeFileName(const QString& name, const std::function<bool(const QString&)>& taken) {
    if (!taken(name))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 rather than >= 0: ".bashrc" gets ".bashrc (1)", while "a.tar.gz" gets "a.tar
    // (1).gz".
    const bool hasExtension = dot > 0;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    for (int number = 1; number <= 1000; ++number) {
        const QString candidate =
            base + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')') + extension;
        if (!taken(candidate))
            return candidate;
    }
    return {};
}
