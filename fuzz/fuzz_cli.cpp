// The console's option parser on any argument list (arguments separated by NUL bytes): an outcome, never a
// crash; a run with the file options removed converts and prints without failing.
#include <sstream>

#include "fuzz_common.hpp"
#include "mpc_cli/cli.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto args = fuzz::split_at_nul(fuzz::bytes(data, size));
    const mpc_cli::Parser parser = mpc_cli::build_parser();
    const auto outcome = parser.parse(args);
    if (outcome.kind == mpc_cli::ParseOutcome::Kind::error) {
        fuzz::check(!outcome.message.empty(), "an error has a reason");
        (void)parser.error_text(outcome.message, outcome.options.lang);
        return 0;
    }
    if (outcome.kind == mpc_cli::ParseOutcome::Kind::options && outcome.options.input.empty() &&
        outcome.options.output.empty()) {
        std::ostringstream out, err;
        const int status = mpc_cli::main("Orvel", args, out, err);
        fuzz::check(status >= 0 && status <= 2, "a status of the table run");
    }
    return 0;
}
