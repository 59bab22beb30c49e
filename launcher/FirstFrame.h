#pragma once

#include <functional>

class QWidget;

// Runs `step` once, right after `window` has first been drawn, or after `fallbackMs` when that
// does not happen (a window kept off the screen), so work the first frame does not need never
// delays it. Nothing runs when the window is destroyed first.
void AfterFirstFrame(QWidget* window, std::function<void()> step, int fallbackMs = 1000);
