// Planetary satellite designations and Roman numerals.
#include <algorithm>

#include "detail/rows.hpp"
#include "detail/scan.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {
namespace {

using detail::Cursor;
using detail::END;

// The German name of a planet code (a capital), or empty.
constexpr std::string_view planet_name(char32_t code) noexcept {
    for (const auto& planet : PLANETS_DE) {
        if (char32_t(planet.code) == code) return planet.name;
    }
    return {};
}

// [IVXLCDM] ignoring case
constexpr bool is_roman_letter(char32_t c) noexcept {
    return std::string_view("IVXLCDM").find(static_cast<char>(detail::to_ascii_upper(c))) != std::string_view::npos &&
           c < 0x80;
}

// ([EMJSUNP])(\d{3})S ignoring case, on the whole text: the code as a capital and the number.
struct PackedSatellite {
    char32_t code;
    int number;
};
std::optional<PackedSatellite> scan_packed_satellite(std::string_view text) noexcept {
    // Five code points of at most four bytes each, ending in "S": most texts are refused here already.
    if (text.size() < 5 || text.size() > 14 || (text.back() != 'S' && text.back() != 's')) return std::nullopt;
    Cursor cursor(text);
    const char32_t code = detail::to_ascii_upper(cursor.take());
    const std::int64_t number = cursor.take_digits(3, 3);
    if (planet_name(code).empty() || number < 0 || detail::to_ascii_upper(cursor.take()) != U'S' || !cursor.done()) {
        return std::nullopt;
    }
    return PackedSatellite{code, static_cast<int>(number)};
}

// Appends the Roman numeral of 1 to 999.
void append_roman(std::string& out, std::int64_t number) {
    for (const auto& [numeral, value] : ROMAN_VALUES) {
        for (; number >= value; number -= value)
            out += numeral;
    }
}

}  // namespace

Expected<std::string> int_to_roman(std::int64_t number) {
    if (number < 1 || number > 999) return Unexpected(ConversionError::of(Reason::satellite_range));
    std::string out;
    append_roman(out, number);
    return out;
}

Expected<int> roman_to_int(std::string_view numeral) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    const auto starts_with_at = [&](std::size_t pos, std::string_view letters) {
        if (numeral.size() - pos < letters.size()) return false;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            if (upper(numeral[pos + i]) != letters[i]) return false;
        }
        return true;
    };
    std::size_t pos = 0;
    int value = 0;
    for (const auto& [letters, letters_value] : ROMAN_VALUES) {
        while (pos < numeral.size() && starts_with_at(pos, letters)) {
            value += letters_value;
            pos += letters.size();
        }
        if (pos >= numeral.size()) break;
    }
    if (pos != numeral.size()) return Unexpected(ConversionError::of(Reason::roman_numeral));
    if (value < 1 || value > 999) return Unexpected(ConversionError::of(Reason::satellite_range));
    // Only the canonical numeral of the value is accepted (no IIII, IM or VX).
    std::string canonical;
    append_roman(canonical, value);
    if (!std::ranges::equal(canonical, numeral, {}, {}, upper)) {
        return Unexpected(ConversionError::of(Reason::roman_numeral));
    }
    return value;
}

Expected<std::string> pack_satellite(std::string_view planet_code, std::int64_t number) {
    Cursor cursor(planet_code);
    const char32_t code = detail::to_ascii_upper(cursor.take());
    if (!cursor.done() || planet_name(code).empty()) {
        return Unexpected(ConversionError::of(Reason::unknown_planet_code));
    }
    if (number < 1 || number > 999) return Unexpected(ConversionError::of(Reason::satellite_range));
    std::string out(1, static_cast<char>(code));
    detail::append_decimal(out, number, 3);
    out.push_back('S');
    return out;
}

Expected<std::string> unpack_satellite(std::string_view text) {
    const auto packed = scan_packed_satellite(trim(text));
    if (!packed) return Unexpected(ConversionError::of(Reason::not_packed_satellite));
    if (packed->number == 0) return Unexpected(ConversionError::of(Reason::zero_satellite));
    std::string out(planet_name(packed->code));
    out.push_back(' ');
    out += *int_to_roman(packed->number);
    return out;
}

Expected<SatelliteParts> parse_unpacked_satellite(std::string_view text) {
    // ([A-Za-z]+|[EMJSUNP])\s+([IVXLCDM]+|\d{1,3}), ignoring case, on the text with its white space normalised.
    Cursor cursor(trim(text));
    const std::size_t word_start = cursor.pos();
    while (cursor.take_when(detail::is_ascii_letter) != END) {
    }
    const std::string_view word = cursor.since(word_start);
    const bool spaced = !word.empty() && cursor.skip_white_space() > 0;
    const std::size_t number_start = cursor.pos();
    std::int64_t digits = -1;
    if (spaced) {
        digits = cursor.take_digits(1, 3);
        if (digits < 0) {
            while (cursor.take_when(is_roman_letter) != END) {
            }
        }
    }
    const std::string_view numeral = cursor.since(number_start);
    if (!spaced || numeral.empty() || !cursor.done()) {
        return Unexpected(ConversionError::of(Reason::not_unpacked_satellite));
    }

    char32_t code = END;
    if (word.size() == 1 && !planet_name(detail::to_ascii_upper(word[0])).empty()) {
        code = detail::to_ascii_upper(word[0]);
    } else {
        const auto same_name = [word](const PlanetName& planet) {
            return std::ranges::equal(word, planet.name, {}, [](char c) { return char(detail::to_ascii_lower(c)); });
        };
        const auto it = std::ranges::find_if(PLANET_NAME_TO_CODE, same_name);
        if (it == PLANET_NAME_TO_CODE.end()) return Unexpected(ConversionError::of(Reason::unknown_planet));
        code = it->code;
    }
    if (digits >= 0) return SatelliteParts{static_cast<char>(code), static_cast<int>(digits)};
    const auto value = roman_to_int(numeral);
    if (!value) return Unexpected(value.error());
    return SatelliteParts{static_cast<char>(code), *value};
}

namespace detail {

RowStatus unpack_row_satellite(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    const auto satellite = scan_packed_satellite(trimmed);
    if (!satellite || satellite->number == 0) return RowStatus::skipped;
    out.output_text = planet_name(satellite->code);
    out.output_text.push_back(' ');
    append_roman(out.output_text, satellite->number);
    return unpacked(out, TYPE_SATELLITE, FORM_PACKED_SATELLITE);
}

RowStatus pack_row_satellite(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    const auto parts = parse_unpacked_satellite(trimmed);
    if (!parts || parts->number < 1 || parts->number > 999) return RowStatus::skipped;
    out.output_text.assign(1, parts->planet_code);
    append_decimal(out.output_text, parts->number, 3);
    out.output_text.push_back('S');
    return packed(out, TYPE_SATELLITE);
}

}  // namespace detail
}  // namespace mpc_packed
