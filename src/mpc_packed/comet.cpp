// Numbered periodic comets and provisional comet designations.
#include "mpc_packed/codec.hpp"
#include "mpc_packed/detail/rows.hpp"
#include "mpc_packed/detail/scan.hpp"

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

std::string unpacked_comet_text(const PackedComet& comet) {
    std::string out;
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
    return out;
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

}  // namespace

Expected<std::string> pack_numbered_comet(std::int64_t number, std::string_view type_letter) {
    if (number < 1 || number > 9999) {
        return std::unexpected(ConversionError::constant("Nummerierte Kometen müssen im Bereich 1 bis 9999 liegen."));
    }
    const char32_t letter = detail::to_ascii_upper(single_char(type_letter));
    if (letter != U'P' && letter != U'D') {
        return std::unexpected(ConversionError::constant("Nummerierte periodische Kometen verwenden P oder D."));
    }
    std::string out;
    detail::append_decimal(out, number, 4);
    out.push_back(static_cast<char>(letter));
    return out;
}

Expected<std::string> unpack_numbered_comet(std::string_view text) {
    // (\d{4})([PD])
    Cursor cursor(trim(text));
    const std::int64_t number = cursor.take_digits(4, 4);
    const char32_t letter = cursor.take();
    if (number < 0 || (letter != U'P' && letter != U'D') || !cursor.done()) {
        return std::unexpected(ConversionError::constant("Kein gepackter nummerierter periodischer Komet."));
    }
    if (number == 0) return std::unexpected(ConversionError::constant("0000P/0000D ist keine gültige Kometennummer."));
    std::string out = detail::decimal(number);
    out.push_back(static_cast<char>(letter));
    return out;
}

Expected<std::string> pack_comet_designation(std::int64_t year, std::string_view half_month, std::int64_t sequence,
                                             std::string_view fragment, std::string_view type_letter) {
    const char32_t half = detail::to_ascii_upper(single_char(half_month));
    if (!detail::is_half_month_letter(half)) {
        return std::unexpected(ConversionError::constant("Ungültiger Halbmonatsbuchstabe für Kometen."));
    }
    if (sequence < 0 || sequence > 619) {
        return std::unexpected(ConversionError::constant("Kometen-Laufnummer muss im Bereich 0 bis 619 liegen."));
    }
    char fragment_char = '0';
    if (!fragment.empty()) {
        const char32_t c = detail::to_ascii_lower(single_char(trim(fragment)));
        if (!detail::is_ascii_lower(c)) {
            return std::unexpected(ConversionError::constant("Kometenfragment muss ein Buchstabe sein."));
        }
        fragment_char = static_cast<char>(c);
    }
    std::string out;
    if (!type_letter.empty()) {
        const char32_t type = detail::to_ascii_upper(single_char(type_letter));
        if (!detail::is_comet_type(type)) {
            return std::unexpected(ConversionError::constant("Kometentyp muss C, P, D oder X sein."));
        }
        out.push_back(static_cast<char>(type));
    }
    const auto year_code = year_to_code(year);
    if (!year_code) return year_code;
    out += *year_code;
    out.push_back(static_cast<char>(half));
    out += *pack_two_digit_sequence(sequence);
    out.push_back(fragment_char);
    return out;
}

Expected<UnpackedDesignation> unpack_comet_designation(std::string_view text) {
    const std::string_view trimmed = trim(text);
    auto comet = scan_packed_comet(trimmed, true);
    if (!comet) comet = scan_packed_comet(trimmed, false);
    if (!comet) return std::unexpected(ConversionError::constant("Keine gepackte Kometenbezeichnung."));
    return UnpackedDesignation{unpacked_comet_text(*comet), {}};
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
    return std::unexpected(ConversionError::constant("Keine ungepackte Kometenbezeichnung."));
}

namespace detail {

RowOutcome unpack_row_typed_comet(std::string_view trimmed) {
    const auto comet = scan_packed_comet(trimmed, true);
    if (!comet) return std::nullopt;
    return unpacked_result(trimmed, unpacked_comet_text(*comet), TYPE_COMET, FORM_PACKED);
}

RowOutcome unpack_row_comet(std::string_view trimmed) {
    const auto comet = scan_packed_comet(trimmed, false);
    if (!comet) return std::nullopt;
    return unpacked_result(trimmed, unpacked_comet_text(*comet), TYPE_COMET, FORM_PACKED);
}

RowOutcome unpack_row_numbered_comet(std::string_view trimmed) {
    auto unpacked = unpack_numbered_comet(trimmed);
    if (!unpacked) return std::nullopt;
    return unpacked_result(trimmed, std::move(*unpacked), TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER);
}

RowOutcome pack_row_numbered_comet(std::string_view trimmed) {
    // (\d{1,4})([PD]) ignoring case, not beginning with a zero.
    Cursor cursor(trimmed);
    if (digit_value(cursor.peek()) == 0) return std::nullopt;
    const std::int64_t number = cursor.take_digits(1, 4);
    const char32_t letter = to_ascii_upper(cursor.take());
    if (number < 0 || (letter != U'P' && letter != U'D') || !cursor.done()) return std::nullopt;
    auto packed = pack_numbered_comet(number, letter == U'P' ? "P" : "D");
    if (!packed) return std::unexpected(std::move(packed.error()));
    return packed_result(trimmed, std::move(*packed), TYPE_NUMBERED_COMET);
}

RowOutcome pack_row_comet(std::string_view trimmed) {
    const auto parts = parse_unpacked_comet(trimmed);
    if (!parts) return std::nullopt;
    const auto letter = [](const char& c) { return c ? std::string_view(&c, 1) : std::string_view(); };
    auto packed = pack_comet_designation(parts->year, letter(parts->half_month), parts->sequence,
                                         letter(parts->fragment), letter(parts->type_letter));
    if (!packed) return std::nullopt;
    return packed_result(trimmed, std::move(*packed), TYPE_COMET);
}

}  // namespace detail
}  // namespace mpc_packed
