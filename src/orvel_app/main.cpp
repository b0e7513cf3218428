// orvel: hands the process's arguments to the program entry and ends with its status.
#include <csignal>
#include <string>
#include <vector>

#include "orvel_app/entry.hpp"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A file-size limit then fails the write with EFBIG, reported like any other write error, instead of
    // killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return orvel_app::main(args);
}
