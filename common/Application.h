#pragma once

#include <QString>

#include <functional>

class QWidget;

// The application object's operations that the windows share.
namespace Application {

QString Title();

// Asks the message loop to end, without asking any window to close first. Also holds when
// called before the loop runs: Run then returns without building the main window.
void Terminate();
bool Terminated();

// Runs the message loop until Terminate. Its first step builds the main window with
// `createMainForm` and shows it; without one the loop ends.
int Run(std::function<QWidget*()> createMainForm);

} // namespace Application
