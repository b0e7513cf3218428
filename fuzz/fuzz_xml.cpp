// The XML reader on any bytes: candidates, or an ImportError; nothing is fetched and nothing crashes. The quick
// reader accepts nothing expat refuses and gives what expat gives, or a first part of it where it stops.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.hpp"
#include "mpc_io/detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace {

// The candidates with the places they were located at.
class PlacedSink final : public mpc_io::detail::CandidateSink {
public:
    void locate(std::uint64_t offset) override { located_ = offset; }
    void add(std::string_view candidate) override {
        items.push_back(std::to_string(located_.value_or(UINT64_MAX)) + " " + std::string(candidate));
        located_.reset();
    }
    std::vector<std::string> items;

private:
    std::optional<std::uint64_t> located_;
};

void compare_readers(std::string_view document) {
    PlacedSink expat;
    bool expat_read = true;
    try {
        mpc_io::detail::expat_xml_candidates(document, "fuzz.xml", expat);
    } catch (const mpc_io::ImportError&) {
        expat_read = false;
    }
    PlacedSink quick;
    std::uint64_t given = 0;
    const bool quick_read = mpc_io::detail::quick_xml_candidates(document, quick, given);
    fuzz::check(!quick_read || expat_read, "the quick reader accepts only what expat accepts");
    fuzz::check(!quick_read || quick.items == expat.items, "the quick reader gives what expat gives");
    fuzz::check(quick.items.size() <= expat.items.size() &&
                    std::equal(quick.items.begin(), quick.items.end(), expat.items.begin()),
                "the quick reader gives a first part of expat's candidates");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compare_readers(fuzz::bytes(data, size));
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
