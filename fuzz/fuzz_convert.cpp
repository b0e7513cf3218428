// The three conversion modes on any text: they never fail, ok() matches the status, the extended rules change
// only errors, they give what the chains tried row after row give, and a conversion of a canonical input converts
// back to it.
#include "fuzz_common.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"
#include "mpc_packed/detail/rows.hpp"

using namespace mpc_packed;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = to_valid_utf8(fuzz::bytes(data, size));
    using Mode = ConversionResult (*)(std::string_view, RuleSet);
    for (const Mode convert : {Mode(convert_auto), Mode(convert_force_pack), Mode(convert_force_unpack)}) {
        const ConversionResult result = convert(text, RuleSet::standard);
        // The extended rules keep every conversion and only turn an error into a conversion with their note.
        const ConversionResult extended = convert(text, RuleSet::extended);
        fuzz::check(extended == result || (!result.ok() && extended.ok() && extended.notes.size() > 0 &&
                                           extended.notes[extended.notes.size() - 1] == NOTE_EXTENDED),
                    "the extended rules change only errors");
        fuzz::check(result.ok() == (result.status == STATUS_OK || result.status == STATUS_AMBIGUOUS),
                    "ok() and status");
        fuzz::check(is_valid_utf8(result.output_text) && is_valid_utf8(result.message_text()) &&
                        is_valid_utf8(result.message_text(Language::en)),
                    "valid UTF-8 out");
        if (!result.ok()) {
            fuzz::check(result.output_text.empty() && result.direction.empty(), "error results are empty");
            continue;
        }
        fuzz::check(!result.output_text.empty(), "a converted result has an output");
    }
    // Neither the byte scanners for ASCII designations nor the gates that skip rows change a result: each mode
    // equals the chains tried row after row.
    using detail::ChainMode;
    fuzz::check(convert_auto(text) == detail::convert_with_every_row(text, ChainMode::automatic), "gated auto");
    fuzz::check(convert_force_pack(text) == detail::convert_with_every_row(text, ChainMode::force_pack), "gated pack");
    fuzz::check(convert_force_unpack(text) == detail::convert_with_every_row(text, ChainMode::force_unpack),
                "gated unpack");
    // Round trip: what auto mode converts, auto mode converts back to the normal form, provided the input was
    // already in the form the codec writes (canonical), which its own output always is.
    const std::string normal = mpc_io::normalize_designation_text(text);
    const ConversionResult first = convert_auto(normal);
    if (first.ok() && first.status == STATUS_OK) {
        const ConversionResult back = convert_auto(first.output_text);
        fuzz::check(back.ok(), "the output of a conversion converts again");
        const ConversionResult again = convert_auto(back.output_text);
        fuzz::check(again.ok() && again.output_text == first.output_text, "output -> back -> output is stable");
    }
    return 0;
}
