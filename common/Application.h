#pragma once

#include <QString>

class QWidget;

// The application object's operations that the windows share.
namespace Application {

QString Title();

// Asks the message loop to end. Also holds when called before the loop runs: Run then
// returns right after showing the main window.
void Terminate();
bool Terminated();

// Shows the main window (when there is one) and runs the message loop until Terminate.
int Run(QWidget* mainForm);

} // namespace Application
