// The two recogniser chains and the three conversion modes.
#include <array>

#include "detail/rows.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {
namespace {

using detail::ChainRow;

// What the gates look at: a trimmed text's length and its first and last byte.
struct Shape {
    std::size_t size;
    char first;
    char last;
    bool ascii;  // every byte is below 0x80, so a byte is a character and `size` counts characters

    static Shape of(std::string_view trimmed) noexcept {
        unsigned char high_bits = 0;
        for (const char c : trimmed)
            high_bits |= static_cast<unsigned char>(c);
        return {trimmed.size(), trimmed.front(), trimmed.back(), high_bits < 0x80};
    }
    // A shape that every gate lets through: the chains as they are, row after row.
    static Shape unknown(std::string_view trimmed) noexcept { return {trimmed.size(), 0, 0, false}; }
};

constexpr bool is_ascii_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// A row and its gate. The gate is false only for ASCII texts the row would leave to the next row anyway, so
// skipping the row changes nothing; it lets through every text with other characters (digits of other scripts,
// white space beyond ASCII), which the rows' scanners judge themselves.
struct GatedRow {
    ChainRow convert;
    bool (*may_take)(const Shape& text) noexcept;
};

// The rows of each chain in the order they are tried; the first row that takes the text decides. Beside each
// row, the pattern it takes and its gate.
constexpr GatedRow UNPACK_ROWS[] = {
    // [CPDX][IJKL]\d{2}[A-HJ-Y][0-9A-Za-z]\d[0a-z], final
    {detail::unpack_row_typed_comet,
     [](const Shape& text) noexcept { return text.size == 8 && detail::is_comet_type(text.first); }},
    // \d{4}[PD]
    {detail::unpack_row_numbered_comet,
     [](const Shape& text) noexcept {
         return text.size == 5 && is_ascii_digit(text.first) && (text.last == 'P' || text.last == 'D');
     }},
    // [EMJSUNP]\d{3}S ignoring case
    {detail::unpack_row_satellite,
     [](const Shape& text) noexcept {
         return text.size == 5 && detail::is_ascii_letter(text.first) && (text.last == 'S' || text.last == 's');
     }},
    // \d{5}|[A-Za-z]\d{4}|~[0-9A-Za-z]{4}, final
    {detail::unpack_row_minor_number, [](const Shape& text) noexcept { return text.size == 5; }},
    // [IJKL]\d{2}[A-HJ-Y][0-9A-Za-z]\d[0a-z], final
    {detail::unpack_row_comet,
     [](const Shape& text) noexcept { return text.size == 7 && detail::is_century_letter(text.first); }},
    // [IJKL]\d{2}[A-HJ-Y][0-9A-Za-z]\d[A-Z], final
    {detail::unpack_row_provisional,
     [](const Shape& text) noexcept { return text.size == 7 && detail::is_century_letter(text.first); }},
};

// An unpacked year starts with the "1" of 18xx/19xx or the "2" of 20xx/21xx.
constexpr bool starts_year(char c) noexcept {
    return c == '1' || c == '2';
}

constexpr GatedRow PACK_ROWS[] = {
    // (\d{1,4})([PD]) ignoring case, not beginning with 0, final
    {detail::pack_row_numbered_comet,
     [](const Shape& text) noexcept {
         const char last = static_cast<char>(detail::to_ascii_upper(text.last));
         return text.size >= 2 && text.size <= 5 && text.first >= '1' && text.first <= '9' &&
                (last == 'P' || last == 'D');
     }},
    // ([A-Za-z]+)\s+([IVXLCDM]+|\d{1,3}): a planet's name or code, white space, a number
    {detail::pack_row_satellite,
     [](const Shape& text) noexcept { return text.size >= 3 && detail::is_ascii_letter(text.first); }},
    // ([CPDX]\s*/\s*)?(18|19|20|21)\d{2}\s+[A-HJ-Y]\d{1,3}(-[A-Z])? ignoring case: at least "1800 A1"
    {detail::pack_row_comet,
     [](const Shape& text) noexcept {
         return text.size >= 7 &&
                (starts_year(text.first) || detail::is_comet_type(detail::to_ascii_upper(text.first)));
     }},
    // (18|19|20|21)\d{2}\s+[A-HJ-Y][A-Z]\d{0,3} ignoring case: at least "1800 AA"
    {detail::pack_row_provisional,
     [](const Shape& text) noexcept { return text.size >= 7 && starts_year(text.first); }},
    // \d+ or \(\d+\), each with an optional name, final
    {detail::pack_row_minor_number,
     [](const Shape& text) noexcept { return text.first == '(' || is_ascii_digit(text.first); }},
};

// Runs the rows whose gates let the text through on a trimmed, non-empty text, until one converts it (true) or
// fails; `out` receives the result, `error` the reason when no row converts the text.
bool run_chain(std::span<const GatedRow> rows, std::string_view trimmed, const Shape& shape, ConversionResult& out,
               ConversionError& error, Reason no_row_reason) {
    return detail::run_rows(
        rows,
        [&](const GatedRow& row) {
            return shape.ascii && !row.may_take(shape) ? detail::RowStatus::skipped : row.convert(trimmed, out, error);
        },
        error, no_row_reason);
}

Expected<ConversionResult> chain(std::span<const GatedRow> rows, std::string_view text, Reason no_row_reason) {
    return detail::convert_by_chain(text, [&](std::string_view trimmed, ConversionResult& out, ConversionError& error) {
        return run_chain(rows, trimmed, Shape::of(trimmed), out, error, no_row_reason);
    });
}

// The error message of each mode, in the order of ChainMode; the catalogues word it with both reasons.
constexpr MessageCode ERROR_MESSAGES[] = {MessageCode::not_convertible, MessageCode::not_packable,
                                          MessageCode::not_unpackable};
static_assert(static_cast<int>(detail::ChainMode::force_pack) == 1 &&
              static_cast<int>(detail::ChainMode::force_unpack) == 2);

// Turns `result` into the error result of `mode` that quotes both reasons, the first chain's first.
void make_error(ConversionResult& result, detail::ChainMode mode, const ConversionError& first,
                const ConversionError& second) {
    result.output_text.clear();
    result.quoted = first.values.followed_by(second.values);
    result.direction = {};
    result.object_type = {};
    result.input_form = {};
    result.output_form = {};
    result.status = STATUS_ERROR;
    result.message = Message(ERROR_MESSAGES[static_cast<std::size_t>(mode)], first.reason, second.reason);
    result.notes = {NOTE_NOT_PACKED};
}

// Turns the other chain's result into the "already packed/unpacked" result: the input comes back unchanged.
void make_already(ConversionResult& result, std::string_view trimmed, Term direction, Term form, MessageCode message) {
    result.output_text = std::string(trimmed);
    result.direction = direction;
    result.input_form = form;
    result.output_form = form;
    result.message = message;
}

using detail::ChainMode;

// A conversion by the chains, into a new `result`: the texts the fast scanners leave, and every text when the
// gates are off (GATED false). Out of line, so that the common conversion does not set up its frame.
template <bool GATED>
[[gnu::noinline]] void convert_by_chains(ConversionResult& result, std::string_view text, std::string_view trimmed,
                                         ChainMode mode) {
    if (trimmed.empty()) {
        result.input_text.assign(text);
        result.status = STATUS_ERROR;
        result.message = MSG_EMPTY;
        return;
    }
    const Shape shape = GATED ? Shape::of(trimmed) : Shape::unknown(trimmed);
    ConversionError packed_reason;    // why the unpack chain refused the text
    ConversionError unpacked_reason;  // why the pack chain refused it
    const bool pack_first = mode == ChainMode::force_pack;
    if (pack_first ? run_chain(PACK_ROWS, trimmed, shape, result, unpacked_reason, Reason::no_packable_unpacked)
                   : run_chain(UNPACK_ROWS, trimmed, shape, result, packed_reason, Reason::no_known_packed)) {
        result.input_text.assign(trimmed);  // converted results carry the trimmed text
        return;
    }
    if (pack_first ? run_chain(UNPACK_ROWS, trimmed, shape, result, packed_reason, Reason::no_known_packed)
                   : run_chain(PACK_ROWS, trimmed, shape, result, unpacked_reason, Reason::no_packable_unpacked)) {
        // Auto mode converted the text; a forced mode gives it back unchanged with the text as given.
        result.input_text.assign(mode == ChainMode::automatic ? trimmed : text);
        switch (mode) {
            case ChainMode::automatic:
                break;
            case ChainMode::force_pack:
                make_already(result, trimmed, DIRECTION_PACK, FORM_PACKED, MSG_ALREADY_PACKED);
                break;
            case ChainMode::force_unpack:
                make_already(result, trimmed, DIRECTION_UNPACK, FORM_UNPACKED, MSG_ALREADY_UNPACKED);
                break;
        }
        return;
    }
    result.input_text.assign(text);  // an error carries the text as given
    if (pack_first) {
        make_error(result, mode, unpacked_reason, packed_reason);
    } else {
        make_error(result, mode, packed_reason, unpacked_reason);
    }
}

// One conversion in a mode; GATED lets the gates skip the rows that cannot take the text and the fast scanners
// convert the common designations. The result is built in place and returned by name, so that a conversion moves
// no record around.
template <bool GATED>
ConversionResult convert(std::string_view text, ChainMode mode) {
    ConversionResult result;
    const std::string_view trimmed = trim(text);
    if (GATED && !trimmed.empty() && detail::convert_ascii(trimmed, mode, result)) [[likely]]
        return result;
    convert_by_chains<GATED>(result, text, trimmed, mode);
    return result;
}

}  // namespace

Expected<ConversionResult> unpack_packed(std::string_view text) {
    return chain(UNPACK_ROWS, text, Reason::no_known_packed);
}

Expected<ConversionResult> pack_unpacked(std::string_view text) {
    return chain(PACK_ROWS, text, Reason::no_packable_unpacked);
}

ConversionResult convert_auto(std::string_view text) {
    return convert<true>(text, ChainMode::automatic);
}
ConversionResult convert_force_pack(std::string_view text) {
    return convert<true>(text, ChainMode::force_pack);
}
ConversionResult convert_force_unpack(std::string_view text) {
    return convert<true>(text, ChainMode::force_unpack);
}

ConversionResult detail::convert_with_every_row(std::string_view text, ChainMode mode) {
    return convert<false>(text, mode);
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
