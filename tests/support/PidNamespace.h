#pragma once

#include <optional>

// Runs this test program again as the first process of a process-id namespace of its own, so
// the only processes it sees are its own: a program under test that ends "every other instance"
// of its name can then reach nothing else on the machine. Gives the exit code to end with, or
// nothing when this is already that run, or when no namespace can be made here: then the caller
// runs the tests itself and InOwnPidNamespace() is false.
std::optional<int> RerunInOwnPidNamespace(int argc, char** argv);
bool InOwnPidNamespace();
