// The two recogniser chains and the three conversion modes.
#include "mpc_packed/codec.hpp"
#include "mpc_packed/detail/rows.hpp"

namespace mpc_packed {
namespace {

using detail::ChainRow;

// The rows of each chain in the order they are tried; the first row that takes the text decides.
constexpr ChainRow UNPACK_ROWS[] = {
    detail::unpack_row_typed_comet,   // [CPDX][IJKL]\d{2}[A-HJ-Y][0-9A-Za-z]\d[0a-z], final
    detail::unpack_row_numbered_comet,
    detail::unpack_row_satellite,
    detail::unpack_row_minor_number,  // \d{5}|[A-Za-z]\d{4}|~[0-9A-Za-z]{4}, final
    detail::unpack_row_comet,         // [IJKL]\d{2}[A-HJ-Y][0-9A-Za-z]\d[0a-z], final
    detail::unpack_row_provisional,   // [IJKL]\d{2}[A-HJ-Y][0-9A-Za-z]\d[A-Z], final
};
constexpr ChainRow PACK_ROWS[] = {
    detail::pack_row_numbered_comet,  // (\d{1,4})([PD]) not beginning with 0, final
    detail::pack_row_satellite,
    detail::pack_row_comet,
    detail::pack_row_provisional,
    detail::pack_row_minor_number,  // final
};

constexpr std::string_view MSG_NOT_PACKED = "Eingabe ist keine bekannte packed designation.";
constexpr std::string_view MSG_NOT_UNPACKED = "Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.";

Expected<ConversionResult> run_chain(std::span<const ChainRow> rows, std::string_view text,
                                     std::string_view no_row_message) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return std::unexpected(ConversionError::constant(MSG_EMPTY));
    for (const ChainRow row : rows) {
        if (auto outcome = row(trimmed)) {
            // A result carries the text as the chain was handed it; the modes hand over trimmed texts.
            if (outcome->has_value() && trimmed.size() != text.size()) (*outcome)->input_text = std::string(text);
            return std::move(*outcome);
        }
    }
    return std::unexpected(ConversionError::constant(no_row_message));
}

ConversionResult empty_input(std::string_view text) {
    ConversionResult result;
    result.input_text = std::string(text);
    result.status = STATUS_ERROR;
    result.message = Text::constant(MSG_EMPTY);
    return result;
}

// An error result that quotes both reasons: "{lead} {first label}: {first}. {second label}: {second}."
ConversionResult error_result(std::string_view text, std::string_view lead, std::string_view first_label,
                              const Text& first, std::string_view second_label, const Text& second) {
    std::string message;
    message.reserve(lead.size() + first.view().size() + second.view().size() + 40);
    message.append(lead).append(" ").append(first_label).append(": ").append(first.view());
    message.append(". ").append(second_label).append(": ").append(second.view()).append(".");
    ConversionResult result;
    result.input_text = std::string(text);
    result.status = STATUS_ERROR;
    result.message = Text(std::move(message));
    result.notes.push_back(Text::constant(NOTE_NOT_PACKED));
    return result;
}

// The "already packed/unpacked" result: the input comes back unchanged with the labels of the other chain's result.
ConversionResult already_result(std::string_view text, std::string_view trimmed, std::string_view direction,
                                std::string_view form, std::string_view message, ConversionResult&& found) {
    ConversionResult result;
    result.input_text = std::string(text);
    result.output_text = std::string(trimmed);
    result.direction = direction;
    result.object_type = found.object_type;
    result.input_form = form;
    result.output_form = form;
    result.status = found.status;
    result.message = Text::constant(message);
    result.notes = std::move(found.notes);
    return result;
}

constexpr std::string_view PACKED_CHECK = "Packed-Prüfung";
constexpr std::string_view UNPACKED_CHECK = "Unpacked-Prüfung";

}  // namespace

Expected<ConversionResult> unpack_packed(std::string_view text) {
    return run_chain(UNPACK_ROWS, text, MSG_NOT_PACKED);
}

Expected<ConversionResult> pack_unpacked(std::string_view text) { return run_chain(PACK_ROWS, text, MSG_NOT_UNPACKED); }

ConversionResult convert_auto(std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return empty_input(text);
    auto unpacked = unpack_packed(trimmed);
    if (unpacked) return std::move(*unpacked);
    auto packed = pack_unpacked(trimmed);
    if (packed) return std::move(*packed);
    return error_result(text, "Nicht sicher umwandelbar.", PACKED_CHECK, unpacked.error().message, UNPACKED_CHECK,
                        packed.error().message);
}

ConversionResult convert_force_pack(std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return empty_input(text);
    auto packed = pack_unpacked(trimmed);
    if (packed) return std::move(*packed);
    auto unpacked = unpack_packed(trimmed);
    if (unpacked) {
        return already_result(text, trimmed, DIRECTION_PACK, FORM_PACKED, MSG_ALREADY_PACKED, std::move(*unpacked));
    }
    return error_result(text, "Nicht sicher packbar.", UNPACKED_CHECK, packed.error().message, PACKED_CHECK,
                        unpacked.error().message);
}

ConversionResult convert_force_unpack(std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return empty_input(text);
    auto unpacked = unpack_packed(trimmed);
    if (unpacked) return std::move(*unpacked);
    auto packed = pack_unpacked(trimmed);
    if (packed) {
        return already_result(text, trimmed, DIRECTION_UNPACK, FORM_UNPACKED, MSG_ALREADY_UNPACKED,
                              std::move(*packed));
    }
    return error_result(text, "Nicht sicher entpackbar.", PACKED_CHECK, unpacked.error().message, UNPACKED_CHECK,
                        packed.error().message);
}

namespace {
template <typename Line>
std::vector<ConversionResult> convert_lines(std::span<const Line> lines) {
    std::vector<ConversionResult> results;
    results.reserve(lines.size());
    for (const auto& line : lines) {
        if (!trim(line).empty()) results.push_back(convert_auto(line));
    }
    return results;
}
}  // namespace

std::vector<ConversionResult> convert_many(std::span<const std::string> lines) { return convert_lines(lines); }
std::vector<ConversionResult> convert_many(std::span<const std::string_view> lines) { return convert_lines(lines); }

}  // namespace mpc_packed
