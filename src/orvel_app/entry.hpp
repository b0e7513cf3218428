// The one entry of the program: special switches, the console front end, or the window.
#pragma once

#include <span>
#include <string>

namespace orvel_app {

// Runs the program once on `args` (the arguments after the program's own name) and gives the exit status.
int main(std::span<const std::string> args);

}  // namespace orvel_app
