// The rows of the unpack chain and the pack chain, one per designation kind. Each row gets the trimmed text and
// gives nothing when it does not take the text (so the next row is tried), a result when it converts it, or an
// error that ends the chain.
#pragma once

#include <optional>
#include <string_view>

#include "mpc_packed/codec.hpp"
#include "mpc_packed/detail/scan.hpp"

namespace mpc_packed::detail {

using RowOutcome = std::optional<Expected<ConversionResult>>;
using ChainRow = RowOutcome (*)(std::string_view trimmed);

RowOutcome unpack_row_typed_comet(std::string_view trimmed);
RowOutcome unpack_row_numbered_comet(std::string_view trimmed);
RowOutcome unpack_row_satellite(std::string_view trimmed);
RowOutcome unpack_row_minor_number(std::string_view trimmed);
RowOutcome unpack_row_comet(std::string_view trimmed);
RowOutcome unpack_row_provisional(std::string_view trimmed);

RowOutcome pack_row_numbered_comet(std::string_view trimmed);
RowOutcome pack_row_satellite(std::string_view trimmed);
RowOutcome pack_row_comet(std::string_view trimmed);
RowOutcome pack_row_provisional(std::string_view trimmed);
RowOutcome pack_row_minor_number(std::string_view trimmed);

// A result of the unpack chain for `trimmed`.
inline ConversionResult unpacked_result(std::string_view trimmed, std::string output, std::string_view object_type,
                                        std::string_view input_form, std::string_view status = STATUS_OK,
                                        Text message = {}, NoteList notes = {}) {
    return _result(std::string(trimmed), std::move(output), DIRECTION_UNPACK, object_type, input_form, FORM_UNPACKED,
                   status, std::move(message), std::move(notes));
}
// A result of the pack chain for `trimmed`.
inline ConversionResult packed_result(std::string_view trimmed, std::string output, std::string_view object_type) {
    return _result(std::string(trimmed), std::move(output), DIRECTION_PACK, object_type, FORM_UNPACKED, FORM_PACKED);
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
constexpr bool is_comet_fragment_char(char32_t c) noexcept { return c == U'0' || (c >= U'a' && c <= U'z'); }

// The year and sequence number of a packed seven; both parts are in range by the pattern.
int year_of(const PackedSeven& p) noexcept;
int sequence_of(const PackedSeven& p) noexcept;

// (18|19|20|21)(\d{2}): the year of an unpacked designation, or -1. The century digits are ASCII.
int take_year(Cursor& cursor) noexcept;

}  // namespace mpc_packed::detail
