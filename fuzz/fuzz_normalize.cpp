// The normal form and the de-duplication: idempotent, no white space at the ends or doubled, order kept.
#include "fuzz_common.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = mpc_packed::to_valid_utf8(fuzz::bytes(data, size));
    const auto parts = fuzz::split_at_nul(text);
    for (const std::string& part : parts) {
        const std::string normal = mpc_io::normalize_designation_text(part);
        fuzz::check(mpc_io::normalize_designation_text(normal) == normal, "normal form is idempotent");
        fuzz::check(mpc_packed::trim(normal) == normal, "no white space at the ends");
        fuzz::check(normal.find("  ") == std::string::npos, "no doubled blank");
    }
    const auto unique = mpc_io::unique_preserve(parts);
    for (std::size_t i = 0; i < unique.size(); ++i) {
        fuzz::check(!unique[i].empty(), "no empty text");
        for (std::size_t j = 0; j < i; ++j)
            fuzz::check(unique[i] != unique[j], "no repeats");
    }
    const auto results = mpc_io::convert_designations(parts, {mpc_io::Mode::auto_});
    fuzz::check(results.size() == unique.size(), "one result per distinct text");
    return 0;
}
