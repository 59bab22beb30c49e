#include "game/GameWindowRules.h"

#include <algorithm>
#include <cmath>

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
