// The one entry of the program: special switches, the console front end, or the window.
#pragma once

#include <span>
#include <string>

namespace orvel_app {

// Runs the program once on `args` (the arguments after the program's own name) and gives the exit status:
// "--self-test", "--gui-smoke" and "--open-website" anywhere among them run their check; other arguments go to
// the console front end; no arguments open the window.
int main(std::span<const std::string> args);

// Converts fourteen fixed designations and compares them with their expected forms; prints the outcome.
int run_self_test();
// Builds the window without showing it, converts the examples and checks the result; prints nothing.
int run_gui_smoke();

}  // namespace orvel_app
