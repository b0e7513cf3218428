// The XML reader on any bytes: candidates, or an ImportError; nothing is fetched and nothing crashes.
#include "fuzz_common.hpp"
#include "mpc_io/detail/import.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mpc_io::detail::CollectingSink sink;
    try {
        mpc_io::detail::xml_candidates(fuzz::bytes(data, size), "fuzz.xml", sink);
    } catch (const mpc_io::ImportError& error) {
        (void)error.message(mpc_io::Language::en);
        return 0;
    }
    for (const auto& candidate : sink.items) {
        fuzz::check(mpc_packed::is_valid_utf8(candidate), "valid UTF-8");
        fuzz::check(!candidate.empty(), "no empty candidate");
    }
    return 0;
}
