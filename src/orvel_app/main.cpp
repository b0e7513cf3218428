// orvel: hands the process's arguments to the program entry and ends with its status.
#include <string>
#include <vector>

#include "orvel_app/entry.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return orvel_app::main(args);
}
