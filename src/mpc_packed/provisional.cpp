// Provisional minor-planet designations, and the century and sequence codes that comets share.
#include <algorithm>

#include "detail/rows.hpp"
#include "detail/scan.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {
namespace {

using detail::Cursor;

// The only letter of a one-letter text, as a capital; END for any other text.
char32_t single_letter_upper(std::string_view text) noexcept {
    Cursor cursor(text);
    const char32_t c = cursor.take();
    return cursor.done() && c != detail::END ? detail::to_ascii_upper(c) : detail::END;
}

constexpr bool in_half_months(char32_t c) noexcept {
    return c < 0x80 && HALF_MONTHS.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

Expected<std::string> year_to_code(std::int64_t year) {
    if (year < 1800 || year > 2199) {
        return Unexpected(ConversionError::of(Reason::year_range));
    }
    std::string out(1, YEAR_TO_CODE[static_cast<std::size_t>(year / 100 - 18)].letter);
    detail::append_decimal(out, year % 100, 2);
    return out;
}

Expected<int> code_to_year(char32_t letter, std::string_view two_digits) {
    const auto it = std::ranges::find(YEAR_TO_CODE, letter, [](const CenturyCode& c) { return char32_t(c.letter); });
    Cursor cursor(two_digits);
    const std::int64_t value = cursor.take_digits(2, 2);
    if (it == YEAR_TO_CODE.end() || value < 0 || !cursor.done()) {
        return Unexpected(ConversionError::of(Reason::unknown_year_code));
    }
    return (18 + static_cast<int>(it - YEAR_TO_CODE.begin())) * 100 + static_cast<int>(value);
}

Expected<std::string> pack_two_digit_sequence(std::int64_t number) {
    if (number < 0 || number > 619) {
        return Unexpected(ConversionError::of(Reason::sequence_range));
    }
    return std::string{BASE62[static_cast<std::size_t>(number / 10)], static_cast<char>('0' + number % 10)};
}

Expected<int> unpack_two_digit_sequence(std::string_view code) {
    Cursor cursor(code);
    const char32_t first = cursor.take();
    const int second = cursor.take_digit();
    if (first == detail::END || second < 0 || !cursor.done()) {
        return Unexpected(ConversionError::of(Reason::packed_sequence));
    }
    const auto high = base62_value(first);
    if (!high) return Unexpected(high.error());
    return *high * 10 + second;
}

Expected<std::string> pack_provisional_minor(std::int64_t year, std::string_view half_month,
                                             std::string_view second_letter, std::int64_t sequence) {
    const char32_t half = single_letter_upper(half_month);
    if (!in_half_months(half)) return Unexpected(ConversionError::of(Reason::half_month));
    const char32_t second = single_letter_upper(second_letter);
    if (!detail::is_ascii_upper(second)) {
        return Unexpected(ConversionError::of(Reason::second_letter));
    }
    if (auto code = year_to_code(year); !code) return code;
    if (auto code = pack_two_digit_sequence(sequence); !code) return code;
    std::string out;
    detail::append_packed_provisional(out, static_cast<int>(year), half, second, static_cast<int>(sequence));
    return out;
}

namespace detail {

std::optional<PackedSeven> scan_packed_seven(std::string_view text, std::string_view& rest) noexcept {
    Cursor cursor(text);
    PackedSeven p{};
    if ((p.century = cursor.take_when(is_century_letter)) == END) return std::nullopt;
    const std::int64_t year = cursor.take_digits(2, 2);
    if (year < 0) return std::nullopt;
    p.year_in_century = static_cast<int>(year);
    if ((p.half_month = cursor.take_when(is_half_month_letter)) == END) return std::nullopt;
    if ((p.sequence_high = cursor.take_when(is_base62)) == END) return std::nullopt;
    if ((p.sequence_low = cursor.take_digit()) < 0) return std::nullopt;
    if ((p.last = cursor.take()) == END) return std::nullopt;
    rest = cursor.rest();
    return p;
}

int year_of(const PackedSeven& p) noexcept {
    return (18 + static_cast<int>(p.century - U'I')) * 100 + p.year_in_century;
}

int sequence_of(const PackedSeven& p) noexcept {
    return *base62_value(p.sequence_high) * 10 + p.sequence_low;
}

namespace {

// ([IJKL])(\d{2})([A-HJ-Y])([0-9A-Za-z])(\d)([A-Z]) on the whole text.
std::optional<PackedSeven> scan_packed_provisional(std::string_view text) noexcept {
    std::string_view rest;
    const auto p = scan_packed_seven(text, rest);
    if (!p || !rest.empty() || !is_ascii_upper(p->last)) return std::nullopt;
    return p;
}

void append_unpacked_provisional(std::string& out, const PackedSeven& p) {
    append_decimal(out, year_of(p), 4);
    out.push_back(' ');
    out.push_back(static_cast<char>(p.half_month));
    out.push_back(static_cast<char>(p.last));
    if (const int sequence = sequence_of(p); sequence != 0) append_decimal(out, sequence);
}

}  // namespace

RowStatus unpack_row_provisional(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    const auto p = scan_packed_provisional(trimmed);
    if (!p) return RowStatus::skipped;
    out.output_text.clear();
    append_unpacked_provisional(out.output_text, *p);
    return unpacked(out, TYPE_PROVISIONAL_MINOR, FORM_PACKED);
}

RowStatus pack_row_provisional(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    const auto parts = parse_unpacked_provisional_minor(trimmed);
    if (!parts) return RowStatus::skipped;
    out.output_text.clear();
    if (!append_packed_provisional(out.output_text, parts->year, to_ascii_upper(char32_t(parts->half_month)),
                                   to_ascii_upper(char32_t(parts->second_letter)), parts->sequence)) {
        return RowStatus::skipped;
    }
    return packed(out, TYPE_PROVISIONAL_MINOR);
}

bool append_packed_provisional(std::string& out, int year, char32_t half_month, char32_t second_letter, int sequence) {
    if (!is_half_month_letter(half_month) || !is_ascii_upper(second_letter) || year < 1800 || year > 2199 ||
        sequence < 0 || sequence > 619) {
        return false;
    }
    out.push_back(YEAR_TO_CODE[static_cast<std::size_t>(year / 100 - 18)].letter);
    append_decimal(out, year % 100, 2);
    out.push_back(static_cast<char>(half_month));
    out.push_back(BASE62[static_cast<std::size_t>(sequence / 10)]);
    out.push_back(static_cast<char>('0' + sequence % 10));
    out.push_back(static_cast<char>(second_letter));
    return true;
}

int take_year(Cursor& cursor) noexcept {
    const char32_t c1 = cursor.take();
    const char32_t c2 = cursor.take();
    int century = -1;
    if (c1 == U'1' && (c2 == U'8' || c2 == U'9')) century = c2 == U'8' ? 18 : 19;
    if (c1 == U'2' && (c2 == U'0' || c2 == U'1')) century = c2 == U'0' ? 20 : 21;
    const std::int64_t rest = century >= 0 ? cursor.take_digits(2, 2) : -1;
    return rest < 0 ? -1 : century * 100 + static_cast<int>(rest);
}

}  // namespace detail

Expected<UnpackedDesignation> unpack_provisional_minor(std::string_view text) {
    const auto p = detail::scan_packed_provisional(trim(text));
    if (!p) return Unexpected(ConversionError::of(Reason::not_packed_provisional));
    UnpackedDesignation unpacked;
    detail::append_unpacked_provisional(unpacked.text, *p);
    return unpacked;
}

Expected<ProvisionalParts> parse_unpacked_provisional_minor(std::string_view text) {
    // (18|19|20|21)(\d{2})\s+([A-HJ-Y])([A-Z])(\d{0,3}), ignoring case, on the text with its white space
    // normalised: a run of white space inside stands for the one blank.
    Cursor cursor(trim(text));
    const int year = detail::take_year(cursor);
    if (year >= 0 && cursor.skip_white_space() > 0) {
        const char32_t half = cursor.take_when(detail::is_half_month_letter_ci);
        const char32_t second = cursor.take_when(detail::is_ascii_letter);
        const std::int64_t sequence = cursor.take_digits(0, 3);
        if (half != detail::END && second != detail::END && cursor.done()) {
            return ProvisionalParts{year, static_cast<char>(half), static_cast<char>(second),
                                    static_cast<int>(sequence)};
        }
    }
    return Unexpected(ConversionError::of(Reason::not_unpacked_provisional));
}

}  // namespace mpc_packed
