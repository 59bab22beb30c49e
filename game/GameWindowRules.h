#pragma once

#include "game/GameSettings.h"

#include <QList>
#include <QRect>
#include <QString>
#include <Qt>

#include <functional>

// Rules of the game window that need no window: where it restores to, which keys belong to the
// page, how a page title is shown, the zoom steps, where it opens and what a download is named.

constexpr int RestoredWidth = 1026;
constexpr int RestoredHeight = 717;
constexpr int RestoredTop = 2;
constexpr int TitleBarHeight = 26;

// Left edge of the restored window: screen width / 2 - 513, ties rounded to the even integer.
int RestoredLeft(int screenWidth);

// The restored window on `screen`: 1026 x 717, horizontally centred, 2 pixels below the top,
// where that lies inside `workArea`. Otherwise it is clamped to the work area, its size first,
// then its position, so that no part hides under a panel or beyond the screen's edge.
QRect RestoredGeometry(const QRect& screen, const QRect& workArea);

// Keys the game page handles itself: Backspace, Tab, Enter, anything with Ctrl held, and the
// arrow and Delete keys of the separate block (not those of the number pad).
bool IsPageKey(int key, Qt::KeyboardModifiers modifiers);

// Whether a key event goes straight to the game page: only while the game browser holds the
// focus and is not loading.
bool RouteKeyToPage(bool focusInGameBrowser, bool pageLoading, int key,
                    Qt::KeyboardModifiers modifiers);

// The caption shown for a page title: when it holds "Zorbel" in exactly that case, every
// occurrence in any case becomes "Quell"; otherwise it stays as it is.
QString GameTitle(const QString& title);

// The zoom levels in percent, as browsers step through them.
QList<int> ZoomSteps();
// The next step above or below `percent`; the last step stays where it is.
int ZoomedIn(int percent);
int ZoomedOut(int percent);

enum class TZoomKey { None, In, Out, Reset };
// Ctrl with =, + (main keyboard or number pad), - or 0; Shift may be held (+ needs it on many
// layouts), Alt and Meta may not.
TZoomKey ZoomKeyOf(int key, Qt::KeyboardModifiers modifiers);

// A monitor as the window sees it.
struct TScreenArea {
    QRect geometry;
    QRect workArea;
};

// How the window opens: its state and the rectangle to take (for a maximised or full-screen
// window the work area or the whole of its monitor).
struct TOpening {
    TWindowShow show = TWindowShow::Maximized;
    QRect geometry;
};

// Where the window opens given what it remembers and the monitors there are now, the primary
// first: as it was left, on the monitor holding the middle of its last place. A place on no
// monitor, larger than its monitor's work area, or with its title bar above or below it, opens
// maximised on the primary; so does the first start.
TOpening OpeningPlace(const TGameSettings& settings, const QList<TScreenArea>& screens);

// `name` itself when `taken` says it is free, otherwise the first free one of "base (1).ext",
// "base (2).ext", ... (the extension after the last dot; a name starting with its only dot has
// none). Empty when none of the first thousand is free.
QString FreeFileName(const QString& name, const std::function<bool(const QString&)>& taken);
