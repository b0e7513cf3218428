#include "orvel_app/entry.hpp"

#include "mpc_cli/cli.hpp"

namespace orvel_app {

int main(std::span<const std::string> args) {
    // Every argument list goes to the console front end; without arguments it shows its help.
    return mpc_cli::main(mpc_cli::DEFAULT_PROGRAM_NAME, "auto", args);
}

}  // namespace orvel_app
