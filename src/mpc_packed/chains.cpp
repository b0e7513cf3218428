// The two recogniser chains and the three conversion modes.
#include "mpc_packed/codec.hpp"
#include "mpc_packed/detail/rows.hpp"

namespace mpc_packed {
namespace {

using detail::ChainRow;

// The rows of each chain in the order they are tried; the first row that takes the text decides.
constexpr ChainRow UNPACK_ROWS[] = {
    detail::unpack_row_typed_comet,  // [CPDX][IJKL]\d{2}[A-HJ-Y][0-9A-Za-z]\d[0a-z], final
    detail::unpack_row_numbered_comet, detail::unpack_row_satellite,
    detail::unpack_row_minor_number,  // \d{5}|[A-Za-z]\d{4}|~[0-9A-Za-z]{4}, final
    detail::unpack_row_comet,         // [IJKL]\d{2}[A-HJ-Y][0-9A-Za-z]\d[0a-z], final
    detail::unpack_row_provisional,   // [IJKL]\d{2}[A-HJ-Y][0-9A-Za-z]\d[A-Z], final
};
constexpr ChainRow PACK_ROWS[] = {
    detail::pack_row_numbered_comet,  // (\d{1,4})([PD]) not beginning with 0, final
    detail::pack_row_satellite,      detail::pack_row_comet, detail::pack_row_provisional,
    detail::pack_row_minor_number,  // final
};

constexpr std::string_view PACKED_CHECK = "Packed-Prüfung";
constexpr std::string_view UNPACKED_CHECK = "Unpacked-Prüfung";
constexpr std::string_view MSG_NOT_PACKED = "Eingabe ist keine bekannte packed designation.";
constexpr std::string_view MSG_NOT_UNPACKED = "Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.";

// Runs the rows on a trimmed, non-empty text until one converts it (true) or fails; `out` receives the result,
// `error` the reason when no row converts the text.
bool run_chain(std::span<const ChainRow> rows, std::string_view trimmed, ConversionResult& out, ConversionError& error,
               std::string_view no_row_message) {
    for (const ChainRow row : rows) {
        switch (row(trimmed, out, error)) {
            case detail::RowStatus::converted:
                return true;
            case detail::RowStatus::failed:
                return false;
            case detail::RowStatus::skipped:
                break;
        }
    }
    error = ConversionError::constant(no_row_message);
    return false;
}

Expected<ConversionResult> chain(std::span<const ChainRow> rows, std::string_view text,
                                 std::string_view no_row_message) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return Unexpected(ConversionError::constant(MSG_EMPTY));
    ConversionResult result;
    ConversionError error;
    if (!run_chain(rows, trimmed, result, error, no_row_message)) return Unexpected(std::move(error));
    // A result carries the text as the chain was handed it.
    result.input_text = std::string(text);
    return result;
}

// Turns `result` into the error result that quotes both reasons: "{lead} {first label}: {first}. {second
// label}: {second}.".
void make_error(ConversionResult& result, std::string_view lead, std::string_view first_label,
                const ConversionError& first, std::string_view second_label, const ConversionError& second) {
    const std::string_view a = first.message, b = second.message;
    std::string message;
    message.reserve(lead.size() + a.size() + b.size() + 40);
    message.append(lead).append(" ").append(first_label).append(": ").append(a);
    message.append(". ").append(second_label).append(": ").append(b).append(".");
    result.output_text.clear();
    result.direction = {};
    result.object_type = {};
    result.input_form = {};
    result.output_form = {};
    result.status = STATUS_ERROR;
    result.message = Text(message);
    result.notes = {Text::constant(NOTE_NOT_PACKED)};
}

// Turns the other chain's result into the "already packed/unpacked" result: the input comes back unchanged.
void make_already(ConversionResult& result, std::string_view trimmed, Term direction, Term form,
                  std::string_view message) {
    result.output_text = std::string(trimmed);
    result.direction = direction;
    result.input_form = form;
    result.output_form = form;
    result.message = Text::constant(message);
}

enum class Mode { automatic, force_pack, force_unpack };

// One conversion in a mode. The result is built in place and returned by name, so that a conversion moves no
// record around.
ConversionResult convert(std::string_view text, Mode mode) {
    ConversionResult result;
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) {
        result.input_text.assign(text);
        result.status = STATUS_ERROR;
        result.message = Text::constant(MSG_EMPTY);
        return result;
    }
    ConversionError packed_reason;    // why the unpack chain refused the text
    ConversionError unpacked_reason;  // why the pack chain refused it
    const bool pack_first = mode == Mode::force_pack;
    if (pack_first ? run_chain(PACK_ROWS, trimmed, result, unpacked_reason, MSG_NOT_UNPACKED)
                   : run_chain(UNPACK_ROWS, trimmed, result, packed_reason, MSG_NOT_PACKED)) {
        result.input_text.assign(trimmed);  // converted results carry the trimmed text
        return result;
    }
    result.input_text.assign(text);  // every other result carries the text as given
    if (pack_first ? run_chain(UNPACK_ROWS, trimmed, result, packed_reason, MSG_NOT_PACKED)
                   : run_chain(PACK_ROWS, trimmed, result, unpacked_reason, MSG_NOT_UNPACKED)) {
        switch (mode) {
            case Mode::automatic:
                result.input_text.assign(trimmed);
                break;
            case Mode::force_pack:
                make_already(result, trimmed, DIRECTION_PACK, FORM_PACKED, MSG_ALREADY_PACKED);
                break;
            case Mode::force_unpack:
                make_already(result, trimmed, DIRECTION_UNPACK, FORM_UNPACKED, MSG_ALREADY_UNPACKED);
                break;
        }
        return result;
    }
    switch (mode) {
        case Mode::automatic:
            make_error(result, "Nicht sicher umwandelbar.", PACKED_CHECK, packed_reason, UNPACKED_CHECK,
                       unpacked_reason);
            break;
        case Mode::force_pack:
            make_error(result, "Nicht sicher packbar.", UNPACKED_CHECK, unpacked_reason, PACKED_CHECK, packed_reason);
            break;
        case Mode::force_unpack:
            make_error(result, "Nicht sicher entpackbar.", PACKED_CHECK, packed_reason, UNPACKED_CHECK,
                       unpacked_reason);
            break;
    }
    return result;
}

}  // namespace

Expected<ConversionResult> unpack_packed(std::string_view text) {
    return chain(UNPACK_ROWS, text, MSG_NOT_PACKED);
}

Expected<ConversionResult> pack_unpacked(std::string_view text) {
    return chain(PACK_ROWS, text, MSG_NOT_UNPACKED);
}

ConversionResult convert_auto(std::string_view text) {
    return convert(text, Mode::automatic);
}
ConversionResult convert_force_pack(std::string_view text) {
    return convert(text, Mode::force_pack);
}
ConversionResult convert_force_unpack(std::string_view text) {
    return convert(text, Mode::force_unpack);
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

std::vector<ConversionResult> convert_many(std::span<const std::string> lines) {
    return convert_lines(lines);
}
std::vector<ConversionResult> convert_many(std::span<const std::string_view> lines) {
    return convert_lines(lines);
}

}  // namespace mpc_packed
