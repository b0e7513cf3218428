// orvel-cli: the console front end as a program of its own.
#include <csignal>
#include <string>
#include <vector>

#include "mpc_cli/cli.hpp"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A file-size limit then fails the write with EFBIG, reported like any other write error, instead of
    // killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return mpc_cli::main(mpc_cli::DEFAULT_PROGRAM_NAME, args);
}
