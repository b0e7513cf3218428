// The rows of the unpack chain and the pack chain, one per designation kind. Each row gets the trimmed text and
// gives nothing when it does not take the text (so the next row is tried), a result when it converts it, or an
// error that ends the chain.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "mpc_packed/codec.hpp"
#include "scan.hpp"

namespace mpc_packed::detail {

// What a chain row did with a text: left it to the next row, converted it (the result's fields other than
// input_text are filled), or ended the chain with an error.
enum class RowStatus { skipped, converted, failed };
using ChainRow = RowStatus (*)(std::string_view trimmed, ConversionResult& out, ConversionError& error);

// Tries `rows` in order on a trimmed, non-empty text with `try_row(row)`: true when one converts it; otherwise
// `error` holds the reason of the row that ended the chain, or `no_row_reason` when none took the text.
template <typename Rows, typename TryRow>
bool run_rows(const Rows& rows, TryRow&& try_row, ConversionError& error, Reason no_row_reason) {
    for (const auto& row : rows) {
        switch (try_row(row)) {
            case RowStatus::converted:
                return true;
            case RowStatus::failed:
                return false;
            case RowStatus::skipped:
                break;
        }
    }
    error = ConversionError::of(no_row_reason);
    return false;
}

// One chain on `text` as a value: trimmed, refused when empty, run by `run(trimmed, result, error)`; the result
// carries the text as the chain was handed it.
template <typename Run>
Expected<ConversionResult> convert_by_chain(std::string_view text, Run&& run) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return Unexpected(ConversionError::of(Reason::empty_input));
    ConversionResult result;
    ConversionError error;
    if (!run(trimmed, result, error)) return Unexpected(std::move(error));
    result.input_text = std::string(text);
    return result;
}

RowStatus unpack_row_typed_comet(std::string_view trimmed, ConversionResult& out, ConversionError& error);
RowStatus unpack_row_numbered_comet(std::string_view trimmed, ConversionResult& out, ConversionError& error);
RowStatus unpack_row_satellite(std::string_view trimmed, ConversionResult& out, ConversionError& error);
RowStatus unpack_row_minor_number(std::string_view trimmed, ConversionResult& out, ConversionError& error);
RowStatus unpack_row_comet(std::string_view trimmed, ConversionResult& out, ConversionError& error);
RowStatus unpack_row_provisional(std::string_view trimmed, ConversionResult& out, ConversionError& error);

RowStatus pack_row_numbered_comet(std::string_view trimmed, ConversionResult& out, ConversionError& error);
RowStatus pack_row_satellite(std::string_view trimmed, ConversionResult& out, ConversionError& error);
RowStatus pack_row_comet(std::string_view trimmed, ConversionResult& out, ConversionError& error);
RowStatus pack_row_provisional(std::string_view trimmed, ConversionResult& out, ConversionError& error);
RowStatus pack_row_minor_number(std::string_view trimmed, ConversionResult& out, ConversionError& error);

enum class ChainMode { automatic, force_pack, force_unpack };
// A conversion in a mode that tries every row of each chain in turn, with no gate skipping the rows that cannot
// take the text: the reference that convert_auto, convert_force_pack and convert_force_unpack match result for
// result.
ConversionResult convert_with_every_row(std::string_view text, ChainMode mode);
// The common designations in ASCII, converted from their bytes without the chains' scanners: true when `trimmed`
// (trimmed, not empty) is one of them and `result` holds what the mode's chains give for it, input text included;
// false, leaving `result` untouched, for every other text.
bool convert_ascii(std::string_view trimmed, ChainMode mode, ConversionResult& result);

// Labels a result of the unpack chain whose output_text is written.
inline RowStatus unpacked(ConversionResult& out, Term object_type, Term input_form, Term status = STATUS_OK,
                          MessageCode message = MSG_SUCCESS, NoteList notes = {}) {
    out.direction = DIRECTION_UNPACK;
    out.object_type = object_type;
    out.input_form = input_form;
    out.output_form = FORM_UNPACKED;
    out.status = status;
    out.message = message;
    out.notes = notes;
    return RowStatus::converted;
}
// Labels a result of the pack chain whose output_text is written.
inline RowStatus packed(ConversionResult& out, Term object_type) {
    out.direction = DIRECTION_PACK;
    out.object_type = object_type;
    out.input_form = FORM_UNPACKED;
    out.output_form = FORM_PACKED;
    out.status = STATUS_OK;
    out.message = MSG_SUCCESS;
    out.notes = {};
    return RowStatus::converted;
}
inline RowStatus fail(ConversionError& error, ConversionError&& reason) {
    error = std::move(reason);
    return RowStatus::failed;
}

// The packed provisional form shared by minor planets and comets: [IJKL]\d{2}[A-HJ-Y][0-9A-Za-z]\d then one
// last character, which tells the kinds apart.
struct PackedSeven {
    char32_t century;
    int year_in_century;
    char32_t half_month;
    char32_t sequence_high;
    int sequence_low;
    char32_t last;
};
// Reads the seven characters from the start of `text`; `rest` receives what follows them.
std::optional<PackedSeven> scan_packed_seven(std::string_view text, std::string_view& rest) noexcept;
// [0a-z]: the last character of a packed comet.
constexpr bool is_comet_fragment_char(char32_t c) noexcept {
    return c == U'0' || (c >= U'a' && c <= U'z');
}

// The year and sequence number of a packed seven; both parts are in range by the pattern.
int year_of(const PackedSeven& p) noexcept;
int sequence_of(const PackedSeven& p) noexcept;

// The packed forms, appended to `out`. Each checks its arguments and gives false (appending nothing) when a part is
// out of range; the public pack functions give the messages.
bool append_packed_provisional(std::string& out, int year, char32_t half_month, char32_t second_letter, int sequence);
bool append_packed_comet(std::string& out, const CometParts& parts);
bool append_packed_minor_number(std::string& out, std::int64_t number);
// The five characters of a packed permanent number, or false (writing nothing) outside 1 to 15396335.
bool write_packed_minor_number(std::int64_t number, std::span<char, 5> packed) noexcept;

// (18|19|20|21)(\d{2}): the year of an unpacked designation, or -1. The century digits are ASCII.
int take_year(Cursor& cursor) noexcept;

}  // namespace mpc_packed::detail
