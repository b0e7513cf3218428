// The three conversion modes (auto, pack, unpack) and the two chains they are made of.
//
// A designation that does not convert is data, never an exception: the modes always return a result, and the
// chains return Expected<ConversionResult>.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mpc_packed/result.hpp"
#include "mpc_packed/rules.hpp"

namespace mpc_packed {

// The three conversion modes: detect the direction, pack, unpack.
enum class Mode { auto_, pack, unpack };

// The mode of its name ("auto", "pack", "unpack"), or none.
constexpr std::optional<Mode> parse_mode(std::string_view name) noexcept {
    if (name == "auto") return Mode::auto_;
    if (name == "pack") return Mode::pack;
    if (name == "unpack") return Mode::unpack;
    return std::nullopt;
}
// The name of a mode: "auto", "pack" or "unpack".
constexpr std::string_view mode_name(Mode mode) noexcept {
    return mode == Mode::pack ? "pack" : mode == Mode::unpack ? "unpack" : "auto";
}

// Detects the direction: tries the unpack chain, then the pack chain. Never fails.
ConversionResult convert_auto(std::string_view text);
// Packs; a text that is already packed comes back unchanged with the message that says so. Never fails.
ConversionResult convert_force_pack(std::string_view text);
// Unpacks; a text that is already unpacked comes back unchanged with the message that says so. Never fails.
ConversionResult convert_force_unpack(std::string_view text);
// convert_auto of every line that is not blank, in order; repeats are converted again.
std::vector<ConversionResult> convert_many(std::span<const std::string> lines);
std::vector<ConversionResult> convert_many(std::span<const std::string_view> lines);

// The same under a rule set. With RuleSet::standard each gives exactly the result of the function above. With
// RuleSet::extended a result with status "ok" or "ambiguous" is the same as well; only where the standard rules
// give an error are the extended forms tried (the unpack side, then the pack side in auto mode; the pack side in
// pack mode and the unpack side in unpack mode, the other side giving the "already" result), and the first form
// that takes the text gives the result, with the note "Erweiterte MPC-Form."; otherwise the error stands.
namespace detail {
ConversionResult convert_auto_extended(std::string_view text);
ConversionResult convert_force_pack_extended(std::string_view text);
ConversionResult convert_force_unpack_extended(std::string_view text);
}  // namespace detail
// Inline, so that the standard rules cost one comparison over the plain call.
inline ConversionResult convert_auto(std::string_view text, RuleSet rules) {
    return rules == RuleSet::standard ? convert_auto(text) : detail::convert_auto_extended(text);
}
inline ConversionResult convert_force_pack(std::string_view text, RuleSet rules) {
    return rules == RuleSet::standard ? convert_force_pack(text) : detail::convert_force_pack_extended(text);
}
inline ConversionResult convert_force_unpack(std::string_view text, RuleSet rules) {
    return rules == RuleSet::standard ? convert_force_unpack(text) : detail::convert_force_unpack_extended(text);
}
std::vector<ConversionResult> convert_many(std::span<const std::string> lines, RuleSet rules);
std::vector<ConversionResult> convert_many(std::span<const std::string_view> lines, RuleSet rules);

// How a text is converted: the direction and the rules. A front end makes this one value of its settings, and it
// travels unchanged to the conversion.
struct ConvertOptions {
    Mode mode = Mode::auto_;
    RuleSet rules = RuleSet::standard;
    friend constexpr bool operator==(const ConvertOptions&, const ConvertOptions&) = default;
};
// One conversion as a plain function of the text, for the loops that call it for every value.
using Converter = ConversionResult (*)(std::string_view);
// convert_auto, convert_force_pack or convert_force_unpack as `options.mode` says; under the extended rules each
// of them with RuleSet::extended.
Converter converter_for(ConvertOptions options) noexcept;

// The unpack chain: reads `text` as a packed designation. Fails with the reason of the row that ended the chain,
// or Reason::no_known_packed when no row takes the text.
Expected<ConversionResult> unpack_packed(std::string_view text);
// The pack chain: reads `text` as an unpacked designation. Fails with the reason of the row that ended the chain,
// or Reason::no_packable_unpacked when no row takes the text.
Expected<ConversionResult> pack_unpacked(std::string_view text);

}  // namespace mpc_packed
