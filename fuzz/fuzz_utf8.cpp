// The UTF-8 repair: its output is valid, a valid input comes back unchanged, and strict and lenient reading agree
// on where the first bad byte is.
#include "fuzz_common.hpp"
#include "mpc_packed/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes(data, size);
    const std::string repaired = mpc_packed::to_valid_utf8(input);
    fuzz::check(mpc_packed::is_valid_utf8(repaired), "repaired text is valid");
    const bool valid = mpc_packed::first_invalid_utf8(input) == std::string_view::npos;
    fuzz::check(valid == mpc_packed::is_valid_utf8(input), "both validity tests agree");
    if (valid) fuzz::check(repaired == input, "valid text unchanged");
    fuzz::check(mpc_packed::to_valid_utf8(repaired) == repaired, "repair is idempotent");
    (void)mpc_packed::trim(repaired);
    (void)mpc_packed::normalize_white_space(repaired);
    return 0;
}
