#pragma once

#include <QRect>
#include <QString>
#include <Qt>

// Rules of the game window that need no window: where it restores to, which keys belong to the
// page, and how a page title is shown.

constexpr int RestoredWidth = 1026;
constexpr int RestoredHeight = 717;
constexpr int RestoredTop = 2;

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
