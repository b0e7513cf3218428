// The JSON reader on any bytes: candidates, or an ImportError; nothing else escapes and nothing crashes. Its own
// scanner must take exactly the documents nlohmann's parser takes, with the same candidates, and the reader must
// fail as the parser alone does.
#include "fuzz_common.hpp"
#include "mpc_io/detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace {

struct Outcome {
    std::vector<std::string> candidates;
    std::string error;  // empty when the document was read
};

template <typename Read>
Outcome read_with(Read&& read, std::string_view bytes) {
    mpc_io::detail::CollectingSink sink;
    try {
        read(bytes, std::string("fuzz.json"), sink);
    } catch (const mpc_io::ImportError& error) {
        return {{}, error.message(mpc_io::Language::de) + error.message(mpc_io::Language::en)};
    }
    return {std::move(sink.items), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytes(data, size);
    const Outcome read = read_with(mpc_io::detail::json_candidates, bytes);
    for (const auto& candidate : read.candidates)
        fuzz::check(mpc_packed::is_valid_utf8(candidate), "valid UTF-8");

    const Outcome parsed = read_with(mpc_io::detail::parsed_json_candidates, bytes);
    fuzz::check(read.error == parsed.error, "the same error as the parser alone");
    fuzz::check(read.candidates == parsed.candidates, "the same candidates as the parser alone");
    mpc_io::detail::CollectingSink sink;
    const bool scanned = mpc_io::detail::scanned_json_candidates(bytes, sink);
    fuzz::check(scanned == parsed.error.empty(), "the scanner takes what the parser takes");
    fuzz::check(!scanned || sink.items == parsed.candidates, "the scanner's candidates are the parser's");
    return 0;
}
