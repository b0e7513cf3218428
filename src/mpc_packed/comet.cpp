// Numbered periodic comets and provisional comet designations.
#include "detail/rows.hpp"
#include "detail/scan.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {
namespace {

using detail::Cursor;
using detail::END;

// The only letter of a one-letter text; END for any other text.
char32_t single_char(std::string_view text) noexcept {
    Cursor cursor(text);
    const char32_t c = cursor.take();
    return cursor.done() ? c : END;
}

struct PackedComet {
    char32_t type_letter;  // END when there is none
    detail::PackedSeven seven;
};

// ([CPDX])?([IJKL])(\d{2})([A-HJ-Y])([0-9A-Za-z])(\d)([0a-z]) on the whole text, with or without the type letter.
std::optional<PackedComet> scan_packed_comet(std::string_view text, bool with_type) noexcept {
    PackedComet comet{END, {}};
    if (with_type) {
        Cursor cursor(text);
        if ((comet.type_letter = cursor.take_when(detail::is_comet_type)) == END) return std::nullopt;
        text = cursor.rest();
    }
    std::string_view rest;
    const auto seven = detail::scan_packed_seven(text, rest);
    if (!seven || !rest.empty() || !detail::is_comet_fragment_char(seven->last)) return std::nullopt;
    comet.seven = *seven;
    return comet;
}

void append_unpacked_comet(std::string& out, const PackedComet& comet) {
    if (comet.type_letter != END) {
        out.push_back(static_cast<char>(comet.type_letter));
        out.push_back('/');
    }
    detail::append_decimal(out, detail::year_of(comet.seven), 4);
    out.push_back(' ');
    out.push_back(static_cast<char>(comet.seven.half_month));
    detail::append_decimal(out, detail::sequence_of(comet.seven));
    if (comet.seven.last != U'0') {
        out.push_back('-');
        out.push_back(static_cast<char>(detail::to_ascii_upper(comet.seven.last)));
    }
}

// (18|19|20|21)(\d{2})\s+([A-HJ-Y])(\d{1,3})(?:-([A-Z]))? to the end, ignoring case.
bool take_comet_body(Cursor& cursor, CometParts& parts) noexcept {
    parts.year = detail::take_year(cursor);
    if (parts.year < 0 || cursor.skip_white_space() == 0) return false;
    const char32_t half = cursor.take_when(detail::is_half_month_letter_ci);
    const std::int64_t sequence = cursor.take_digits(1, 3);
    if (half == END || sequence < 0) return false;
    parts.half_month = static_cast<char>(half);
    parts.sequence = static_cast<int>(sequence);
    if (cursor.take_if(U'-')) {
        const char32_t fragment = cursor.take_when(detail::is_ascii_letter);
        if (fragment == END) return false;
        parts.fragment = static_cast<char>(fragment);
    }
    return cursor.done();
}

// (\d{4})([PD]) on the whole text.
struct PackedNumberedComet {
    std::int64_t number;
    char letter;
};
std::optional<PackedNumberedComet> scan_numbered_comet(std::string_view text) noexcept {
    Cursor cursor(text);
    const std::int64_t number = cursor.take_digits(4, 4);
    const char32_t letter = cursor.take();
    if (number < 0 || (letter != U'P' && letter != U'D') || !cursor.done()) return std::nullopt;
    return PackedNumberedComet{number, static_cast<char>(letter)};
}

}  // namespace

Expected<std::string> pack_numbered_comet(std::int64_t number, std::string_view type_letter) {
    if (number < 1 || number > 9999) {
        return Unexpected(ConversionError::of(Reason::comet_number_range));
    }
    const char32_t letter = detail::to_ascii_upper(single_char(type_letter));
    if (letter != U'P' && letter != U'D') {
        return Unexpected(ConversionError::of(Reason::numbered_comet_type));
    }
    std::string out;
    detail::append_decimal(out, number, 4);
    out.push_back(static_cast<char>(letter));
    return out;
}

Expected<std::string> unpack_numbered_comet(std::string_view text) {
    const auto comet = scan_numbered_comet(trim(text));
    if (!comet) return Unexpected(ConversionError::of(Reason::not_packed_numbered_comet));
    if (comet->number == 0) {
        return Unexpected(ConversionError::of(Reason::zero_comet_number));
    }
    std::string out = detail::decimal(comet->number);
    out.push_back(comet->letter);
    return out;
}

Expected<std::string> pack_comet_designation(std::int64_t year, std::string_view half_month, std::int64_t sequence,
                                             std::string_view fragment, std::string_view type_letter) {
    const char32_t half = detail::to_ascii_upper(single_char(half_month));
    if (!detail::is_half_month_letter(half)) {
        return Unexpected(ConversionError::of(Reason::comet_half_month));
    }
    if (sequence < 0 || sequence > 619) {
        return Unexpected(ConversionError::of(Reason::comet_sequence_range));
    }
    char fragment_char = '0';
    if (!fragment.empty()) {
        const char32_t c = detail::to_ascii_lower(single_char(trim(fragment)));
        if (!detail::is_ascii_lower(c)) {
            return Unexpected(ConversionError::of(Reason::comet_fragment_letter));
        }
        fragment_char = static_cast<char>(c);
    }
    char type = 0;
    if (!type_letter.empty()) {
        const char32_t c = detail::to_ascii_upper(single_char(type_letter));
        if (!detail::is_comet_type(c)) {
            return Unexpected(ConversionError::of(Reason::comet_type));
        }
        type = static_cast<char>(c);
    }
    if (auto code = year_to_code(year); !code) return code;
    std::string out;
    detail::append_packed_comet(out,
                                CometParts{static_cast<int>(year), static_cast<char>(half), static_cast<int>(sequence),
                                           fragment_char == '0' ? '\0' : fragment_char, type});
    return out;
}

Expected<UnpackedDesignation> unpack_comet_designation(std::string_view text) {
    const std::string_view trimmed = trim(text);
    auto comet = scan_packed_comet(trimmed, true);
    if (!comet) comet = scan_packed_comet(trimmed, false);
    if (!comet) return Unexpected(ConversionError::of(Reason::not_packed_comet));
    UnpackedDesignation unpacked;
    append_unpacked_comet(unpacked.text, *comet);
    return unpacked;
}

Expected<CometParts> parse_unpacked_comet(std::string_view text) {
    // ([CPDX])\s*/\s*(year) ... or the body alone, ignoring case, on the text with its white space normalised.
    const std::string_view trimmed = trim(text);
    CometParts parts;
    Cursor typed(trimmed);
    const char32_t type = typed.take_when([](char32_t c) { return detail::is_comet_type(detail::to_ascii_upper(c)); });
    if (type != END) {
        typed.skip_white_space();
        if (typed.take_if(U'/')) {
            typed.skip_white_space();
            if (take_comet_body(typed, parts)) {
                parts.type_letter = static_cast<char>(type);
                return parts;
            }
        }
    }
    parts = {};
    Cursor plain(trimmed);
    if (take_comet_body(plain, parts)) return parts;
    return Unexpected(ConversionError::of(Reason::not_unpacked_comet));
}

namespace detail {

RowStatus unpack_row_typed_comet(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    const auto comet = scan_packed_comet(trimmed, true);
    if (!comet) return RowStatus::skipped;
    out.output_text.clear();
    append_unpacked_comet(out.output_text, *comet);
    return unpacked(out, TYPE_COMET, FORM_PACKED);
}

RowStatus unpack_row_comet(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    const auto comet = scan_packed_comet(trimmed, false);
    if (!comet) return RowStatus::skipped;
    out.output_text.clear();
    append_unpacked_comet(out.output_text, *comet);
    return unpacked(out, TYPE_COMET, FORM_PACKED);
}

RowStatus unpack_row_numbered_comet(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    const auto comet = scan_numbered_comet(trimmed);
    if (!comet || comet->number == 0) return RowStatus::skipped;
    out.output_text.clear();
    append_decimal(out.output_text, comet->number);
    out.output_text.push_back(comet->letter);
    return unpacked(out, TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER);
}

RowStatus pack_row_numbered_comet(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    // (\d{1,4})([PD]) ignoring case, not beginning with a zero; the gate admits only convertible texts.
    Cursor cursor(trimmed);
    if (digit_value(cursor.peek()) == 0) return RowStatus::skipped;
    const std::int64_t number = cursor.take_digits(1, 4);
    const char32_t letter = to_ascii_upper(cursor.take());
    if (number < 0 || (letter != U'P' && letter != U'D') || !cursor.done()) return RowStatus::skipped;
    out.output_text.clear();
    append_decimal(out.output_text, number, 4);
    out.output_text.push_back(static_cast<char>(letter));
    return packed(out, TYPE_NUMBERED_COMET);
}

RowStatus pack_row_comet(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    auto parts = parse_unpacked_comet(trimmed);
    if (!parts) return RowStatus::skipped;
    parts->half_month = static_cast<char>(to_ascii_upper(char32_t(parts->half_month)));
    parts->fragment = static_cast<char>(to_ascii_lower(char32_t(parts->fragment)));
    parts->type_letter = static_cast<char>(to_ascii_upper(char32_t(parts->type_letter)));
    out.output_text.clear();
    if (!append_packed_comet(out.output_text, *parts)) return RowStatus::skipped;
    return packed(out, TYPE_COMET);
}

bool append_packed_comet(std::string& out, const CometParts& parts) {
    const auto half = char32_t(parts.half_month);
    const auto type = char32_t(parts.type_letter);
    if (!is_half_month_letter(half) || parts.sequence < 0 || parts.sequence > 619 || parts.year < 1800 ||
        parts.year > 2199 || (type != 0 && !is_comet_type(type)) ||
        (parts.fragment != 0 && !is_ascii_lower(char32_t(parts.fragment)))) {
        return false;
    }
    if (type != 0) out.push_back(parts.type_letter);
    out.push_back(YEAR_TO_CODE[static_cast<std::size_t>(parts.year / 100 - 18)].letter);
    append_decimal(out, parts.year % 100, 2);
    out.push_back(parts.half_month);
    out.push_back(BASE62[static_cast<std::size_t>(parts.sequence / 10)]);
    out.push_back(static_cast<char>('0' + parts.sequence % 10));
    out.push_back(parts.fragment != 0 ? parts.fragment : '0');
    return true;
}

}  // namespace detail
}  // namespace mpc_packed
