// Observation lines and plain text over raw bytes (invalid UTF-8 included): never a failure, every extracted
// designation is recognised, and each reader gives for the whole text what it gives for its lines one at a time
// (the shortcut for a line that repeats the one before changes nothing).
#include "fuzz_common.hpp"
#include "mpc_io/detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw = fuzz::bytes(data, size);
    // Under both rule sets: the extended rules make some designations of a record's columns (a comet's fragment).
    for (const auto rules : {mpc_packed::RuleSet::standard, mpc_packed::RuleSet::extended}) {
        mpc_io::detail::Recognizer recognizer(rules);
        mpc_io::detail::CollectingSink text_sink, obs_sink;
        const auto scan = mpc_io::detail::text_candidates(raw, text_sink, recognizer);
        const auto rows = mpc_io::detail::obs80_candidates(raw, obs_sink, recognizer);
        fuzz::check(rows == scan.non_blank_lines, "both readers count the same lines");
        for (const auto& candidate : text_sink.items)
            fuzz::check(mpc_packed::is_valid_utf8(candidate), "valid UTF-8");
        mpc_io::detail::CollectingSink text_alone, obs_alone;
        for (const std::string_view line : mpc_io::split_lines(raw)) {
            (void)mpc_io::detail::text_candidates(line, text_alone, recognizer);
            (void)mpc_io::detail::obs80_candidates(line, obs_alone, recognizer);
        }
        fuzz::check(text_alone.items == text_sink.items, "plain text: the whole text gives what its lines give");
        fuzz::check(obs_alone.items == obs_sink.items, "observations: the whole text gives what its lines give");
    }
    const std::string text = mpc_packed::to_valid_utf8(raw);
    for (const std::string_view line : mpc_io::split_lines(text)) {
        if (const auto found = mpc_io::detail::extract_from_obs80_line(line)) {
            fuzz::check(mpc_io::is_recognized_designation(*found), "extracted designations are recognised");
        }
    }
    return 0;
}
