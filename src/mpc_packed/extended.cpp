// The extended rule set: its forms, each an unpack and a pack row in the manner of the standard chains, and the
// fallback that the RuleSet overloads of the three modes run after the standard conversion.
#include "mpc_packed/extended.hpp"

#include "detail/rows.hpp"
#include "detail/scan.hpp"
#include "detail/survey.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {
namespace {

using detail::ChainRow;
using detail::Cursor;
using detail::END;
using detail::RowStatus;

static_assert(CYCLE_LETTERS.size() == 25);
constexpr std::int64_t EXTENDED_SEQUENCES = 62LL * 62 * 62 * 62;  // four base-62 digits
static_assert((LAST_EXTENDED_CYCLE - FIRST_EXTENDED_CYCLE) * 25 + 10 == EXTENDED_SEQUENCES - 1);
constexpr int FIRST_EXTENDED_YEAR = 2000;
constexpr int LAST_EXTENDED_YEAR = FIRST_EXTENDED_YEAR + 61;

// The place of a second letter in CYCLE_LETTERS, or -1.
int cycle_letter_index(char32_t c) noexcept {
    if (!detail::is_ascii_upper(c) || c == U'I') return -1;
    return static_cast<int>(c - U'A') - (c > U'I' ? 1 : 0);
}

// [CPDXAI]: the comet type letters of the extended rules.
constexpr bool is_any_comet_type(char32_t c) noexcept {
    return detail::is_comet_type(c) || c == U'A' || c == U'I';
}
constexpr bool is_any_comet_type_ci(char32_t c) noexcept {
    return is_any_comet_type(detail::to_ascii_upper(c));
}
// [A-L]: century letters of the years 1000 to 2199; only comets use A to H.
constexpr bool is_any_century_letter(char32_t c) noexcept {
    return c >= U'A' && c <= U'L';
}
// [JSUNP]: the planets of provisional satellite designations.
constexpr bool is_satellite_planet(char32_t c) noexcept {
    return c == U'J' || c == U'S' || c == U'U' || c == U'N' || c == U'P';
}

// Labels a result of the unpack side.
RowStatus unpacked(ConversionResult& out, Term object_type, Term input_form) {
    detail::unpacked(out, object_type, input_form, STATUS_OK, MSG_SUCCESS, {NOTE_EXTENDED});
    return RowStatus::converted;
}
// Labels a result of the pack side.
RowStatus packed(ConversionResult& out, Term object_type) {
    detail::packed(out, object_type);
    out.notes = {NOTE_EXTENDED};
    return RowStatus::converted;
}

// ---------------------------------------------------------------------------------------------------------------
// Provisional designations, standard and extended

struct Provisional {
    int year;
    char32_t half_month;
    char32_t second_letter;
    std::int64_t cycle;
};

// _([0-9A-Za-z])([A-HJ-Y])([0-9A-Za-z]{4}) at the cursor.
std::optional<Provisional> take_extended_provisional(Cursor& cursor) noexcept {
    if (!cursor.take_if(U'_')) return std::nullopt;
    const char32_t year = cursor.take_when(detail::is_base62);
    const char32_t half = cursor.take_when(detail::is_half_month_letter);
    if (year == END || half == END) return std::nullopt;
    std::int64_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const char32_t digit = cursor.take_when(detail::is_base62);
        if (digit == END) return std::nullopt;
        value = value * 62 + *base62_value(digit);
    }
    return Provisional{FIRST_EXTENDED_YEAR + *base62_value(year), half,
                       static_cast<char32_t>(CYCLE_LETTERS[static_cast<std::size_t>(value % 25)]),
                       FIRST_EXTENDED_CYCLE + value / 25};
}

// The packed provisional designation that is the whole text: the standard seven characters or the extended form.
std::optional<Provisional> scan_any_packed_provisional(std::string_view text) noexcept {
    Cursor cursor(text);
    if (cursor.peek() == U'_') {
        const auto p = take_extended_provisional(cursor);
        return p && cursor.done() ? p : std::nullopt;
    }
    std::string_view rest;
    const auto seven = detail::scan_packed_seven(text, rest);
    if (!seven || !rest.empty() || !detail::is_ascii_upper(seven->last)) return std::nullopt;
    return Provisional{detail::year_of(*seven), seven->half_month, seven->last, detail::sequence_of(*seven)};
}

void append_unpacked_provisional(std::string& out, const Provisional& p) {
    detail::append_decimal(out, p.year, 4);
    out.push_back(' ');
    out.push_back(static_cast<char>(p.half_month));
    out.push_back(static_cast<char>(p.second_letter));
    if (p.cycle != 0) detail::append_decimal(out, p.cycle);
}

// (\d{4})\s+([A-HJ-Y])([A-Z])(\d*) to the end, ignoring case; the letters come back as capitals. A cycle whose
// digits run far beyond any packed form stops growing there, so that any number of digits reads safely.
std::optional<Provisional> take_unpacked_provisional(Cursor& cursor) noexcept {
    const std::int64_t year = cursor.take_digits(4, 4);
    if (year < 0 || cursor.skip_white_space() == 0) return std::nullopt;
    const char32_t half = cursor.take_when(detail::is_half_month_letter_ci);
    const char32_t second = cursor.take_when(detail::is_ascii_letter);
    if (half == END || second == END) return std::nullopt;
    std::int64_t cycle = 0;
    for (int d; (d = cursor.take_digit()) >= 0;)
        cycle = cycle > EXTENDED_SEQUENCES ? cycle : cycle * 10 + d;  // stays too large once it is
    if (!cursor.done()) return std::nullopt;
    return Provisional{static_cast<int>(year), detail::to_ascii_upper(half), detail::to_ascii_upper(second), cycle};
}

// The packed form of a provisional designation: the standard seven characters up to cycle 619, the extended
// form from 620 on; so every designation has exactly one packed form.
Expected<std::string> pack_any_provisional(const Provisional& p) {
    const std::string half(1, static_cast<char>(p.half_month));
    const std::string second(1, static_cast<char>(p.second_letter));
    if (p.cycle < FIRST_EXTENDED_CYCLE) return pack_provisional_minor(p.year, half, second, p.cycle);
    return pack_extended_provisional(p.year, half, second, p.cycle);
}

RowStatus unpack_row_extended_provisional(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    Cursor cursor(trimmed);
    const auto p = take_extended_provisional(cursor);
    if (!p || !cursor.done()) return RowStatus::skipped;
    out.output_text.clear();
    append_unpacked_provisional(out.output_text, *p);
    return unpacked(out, TYPE_PROVISIONAL_MINOR, FORM_PACKED);
}

RowStatus pack_row_extended_provisional(std::string_view trimmed, ConversionResult& out, ConversionError& error) {
    Cursor cursor(trimmed);
    const auto p = take_unpacked_provisional(cursor);
    // Cycles below 620 are the standard form's, which has refused the text already.
    if (!p || p->cycle < FIRST_EXTENDED_CYCLE) return RowStatus::skipped;
    auto code = pack_any_provisional(*p);
    if (!code) return detail::fail(error, std::move(code.error()));
    out.output_text = std::move(*code);
    return packed(out, TYPE_PROVISIONAL_MINOR);
}

// ---------------------------------------------------------------------------------------------------------------
// Comet-style provisional designations of minor planets: a type letter before a provisional designation

RowStatus unpack_row_cometified(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    Cursor cursor(trimmed);
    const char32_t type = cursor.take_when(is_any_comet_type);
    if (type == END) return RowStatus::skipped;
    const auto p = scan_any_packed_provisional(cursor.rest());
    if (!p) return RowStatus::skipped;
    out.output_text.assign({static_cast<char>(type), '/'});
    append_unpacked_provisional(out.output_text, *p);
    return unpacked(out, TYPE_COMET, FORM_PACKED);
}

RowStatus pack_row_cometified(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    // ([CPDXAI])\s*/\s*(\d{4})\s+([A-HJ-Y])([A-Z])(\d*), ignoring case.
    Cursor cursor(trimmed);
    const char32_t type = cursor.take_when(is_any_comet_type_ci);
    if (type == END) return RowStatus::skipped;
    cursor.skip_white_space();
    if (!cursor.take_if(U'/')) return RowStatus::skipped;
    cursor.skip_white_space();
    const auto p = take_unpacked_provisional(cursor);
    if (!p) return RowStatus::skipped;
    auto code = pack_any_provisional(*p);
    if (!code) return RowStatus::skipped;
    out.output_text.assign(1, static_cast<char>(detail::to_ascii_upper(type)));
    out.output_text += *code;
    return packed(out, TYPE_COMET);
}

// ---------------------------------------------------------------------------------------------------------------
// Provisional comet designations beyond the standard ones: the type letters A and I, the years 1 to 1799, and
// fragments of two letters

struct CometBody {
    int year;
    char32_t half_month;
    int sequence;
    char32_t fragment;      // "0" for none, otherwise a small letter
    char32_t fragment_two;  // the second small letter of a two-letter fragment, or END
};

// Which years a comet's body may have: the century letters A to L only (1000 to 2199), or besides them the
// three digits of the years 1 to 999 ("C240V010", C/240 V1), which only a comet with its type letter has.
enum class Years { from_1000, from_1 };

// ([A-L]\d{2}|\d{3})([A-HJ-Y])([0-9A-Za-z])(\d)([0a-z]|[a-z]{2}) to the end; the three digits only with
// Years::from_1, and a year from 1.
std::optional<CometBody> take_packed_comet_body(Cursor& cursor, Years years = Years::from_1000) noexcept {
    std::int64_t year = -1;
    if (const char32_t century = cursor.take_when(is_any_century_letter); century != END) {
        const std::int64_t in_century = cursor.take_digits(2, 2);
        if (in_century >= 0) year = static_cast<std::int64_t>(century - U'A' + 10) * 100 + in_century;
    } else if (years == Years::from_1) {
        year = cursor.take_digits(3, 3);
    }
    const char32_t half = year < 1 ? END : cursor.take_when(detail::is_half_month_letter);
    const char32_t high = half == END ? END : cursor.take_when(detail::is_base62);
    const int low = high == END ? -1 : cursor.take_digit();
    const char32_t fragment = low < 0 ? END : cursor.take_when(detail::is_comet_fragment_char);
    const char32_t fragment_two = fragment == U'0' ? END : cursor.take_when(detail::is_ascii_lower);
    if (fragment == END || !cursor.done()) return std::nullopt;
    return CometBody{static_cast<int>(year), half, *base62_value(high) * 10 + low, fragment, fragment_two};
}

void append_unpacked_comet_body(std::string& out, const CometBody& body) {
    detail::append_decimal(out, body.year, body.year >= 1000 ? 4 : 1);
    out.push_back(' ');
    out.push_back(static_cast<char>(body.half_month));
    detail::append_decimal(out, body.sequence);
    if (body.fragment != U'0') {
        out.push_back('-');
        out.push_back(static_cast<char>(detail::to_ascii_upper(body.fragment)));
        if (body.fragment_two != END) out.push_back(static_cast<char>(detail::to_ascii_upper(body.fragment_two)));
    }
}

// (\d{4}|[1-9]\d{0,2})\s+([A-HJ-Y])(\d{1,3})(?:-([A-Z]{1,2}))? to the end, ignoring case, for a year from 1000 to
// 2199 (from 1 to 999 as well with Years::from_1, written without leading zeros) and a sequence number up to 619.
std::optional<CometBody> take_unpacked_comet_body(Cursor& cursor, Years years = Years::from_1000) noexcept {
    std::int64_t year = 0;
    int digits = 0;
    for (int d; digits < 4 && (d = cursor.take_digit()) >= 0; ++digits) {
        if (digits == 0 && d == 0) return std::nullopt;
        year = year * 10 + d;
    }
    const bool four_digits = digits == 4 && year <= 2199;
    const bool three_digits = years == Years::from_1 && digits >= 1 && digits <= 3;
    if ((!four_digits && !three_digits) || cursor.skip_white_space() == 0) return std::nullopt;
    const char32_t half = cursor.take_when(detail::is_half_month_letter_ci);
    const std::int64_t sequence = half == END ? -1 : cursor.take_digits(1, 3);
    if (sequence < 0 || sequence > 619) return std::nullopt;
    char32_t fragment = U'0';
    char32_t fragment_two = END;
    if (cursor.take_if(U'-')) {
        fragment = detail::to_ascii_lower(cursor.take_when(detail::is_ascii_letter));
        if (fragment == END) return std::nullopt;
        fragment_two = detail::to_ascii_lower(cursor.take_when(detail::is_ascii_letter));
    }
    if (!cursor.done()) return std::nullopt;
    return CometBody{static_cast<int>(year), detail::to_ascii_upper(half), static_cast<int>(sequence), fragment,
                     fragment_two};
}

void append_packed_comet_body(std::string& out, const CometBody& body) {
    if (body.year >= 1000) {
        out.push_back(static_cast<char>('A' + body.year / 100 - 10));
        detail::append_decimal(out, body.year % 100, 2);
    } else {
        detail::append_decimal(out, body.year, 3);
    }
    out.push_back(static_cast<char>(body.half_month));
    out.push_back(BASE62[static_cast<std::size_t>(body.sequence / 10)]);
    out.push_back(static_cast<char>('0' + body.sequence % 10));
    out.push_back(static_cast<char>(body.fragment));
    if (body.fragment_two != END) out.push_back(static_cast<char>(body.fragment_two));
}

// The standard rules cover the types C, P, D and X from 1800 on, with one fragment letter at most.
bool is_standard_comet(char32_t type, const CometBody& body) noexcept {
    return detail::is_comet_type(type) && body.year >= 1800 && body.fragment_two == END;
}
// Without a type letter only a fragment of two letters is beyond the standard rules; the years stay 1800 to 2199.
bool is_extended_untyped_comet(const CometBody& body) noexcept {
    return body.year >= 1800 && body.fragment_two != END;
}

RowStatus unpack_row_extended_comet(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    Cursor cursor(trimmed);
    const char32_t type = cursor.take_when(is_any_comet_type);
    if (type != END) {
        if (const auto body = take_packed_comet_body(cursor, Years::from_1)) {
            if (is_standard_comet(type, *body)) return RowStatus::skipped;
            out.output_text.assign({static_cast<char>(type), '/'});
            append_unpacked_comet_body(out.output_text, *body);
            return unpacked(out, TYPE_COMET, FORM_PACKED);
        }
    }
    // I is a type letter and a century letter: I30J01aa is 1830 J1-AA.
    Cursor untyped(trimmed);
    const auto body = take_packed_comet_body(untyped);
    if (!body || !is_extended_untyped_comet(*body)) return RowStatus::skipped;
    out.output_text.clear();
    append_unpacked_comet_body(out.output_text, *body);
    return unpacked(out, TYPE_COMET, FORM_PACKED);
}

RowStatus pack_row_extended_comet(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    Cursor cursor(trimmed);
    const char32_t type = detail::to_ascii_upper(cursor.take_when(is_any_comet_type_ci));
    if (type == END) {
        Cursor untyped(trimmed);
        const auto body = take_unpacked_comet_body(untyped);
        if (!body || !is_extended_untyped_comet(*body)) return RowStatus::skipped;
        out.output_text.clear();
        append_packed_comet_body(out.output_text, *body);
        return packed(out, TYPE_COMET);
    }
    cursor.skip_white_space();
    if (!cursor.take_if(U'/')) return RowStatus::skipped;
    cursor.skip_white_space();
    const auto body = take_unpacked_comet_body(cursor, Years::from_1);
    if (!body || is_standard_comet(type, *body)) return RowStatus::skipped;
    out.output_text.assign(1, static_cast<char>(type));
    append_packed_comet_body(out.output_text, *body);
    return packed(out, TYPE_COMET);
}

// ---------------------------------------------------------------------------------------------------------------
// Numbered interstellar objects, and numbered comets with their provisional designation

// (\d{4})([PDI]) at the cursor, a number from 1.
struct PackedNumber {
    std::int64_t number;
    char32_t type;
};
std::optional<PackedNumber> take_packed_comet_number(Cursor& cursor) noexcept {
    const std::int64_t number = cursor.take_digits(4, 4);
    const char32_t type = number > 0 ? cursor.take() : END;
    if (type != U'P' && type != U'D' && type != U'I') return std::nullopt;
    return PackedNumber{number, type};
}
// (\d{1,4})([PDI]) at the cursor, ignoring case and not beginning with "0".
std::optional<PackedNumber> take_unpacked_comet_number(Cursor& cursor) noexcept {
    if (digit_value(cursor.peek()) == 0) return std::nullopt;
    const std::int64_t number = cursor.take_digits(1, 4);
    const char32_t type = number > 0 ? detail::to_ascii_upper(cursor.take()) : END;
    if (type != U'P' && type != U'D' && type != U'I') return std::nullopt;
    return PackedNumber{number, type};
}

// (\d{1,4})([PDI])\s*/\s* at the cursor: the number of a comet before its provisional designation or its name.
std::optional<PackedNumber> take_unpacked_comet_number_and_slash(Cursor& cursor) noexcept {
    const auto n = take_unpacked_comet_number(cursor);
    if (!n) return std::nullopt;
    cursor.skip_white_space();
    if (!cursor.take_if(U'/')) return std::nullopt;
    cursor.skip_white_space();
    return n;
}

Term numbered_type(char32_t type) noexcept {
    return type == U'I' ? Term(TYPE_NUMBERED_INTERSTELLAR) : Term(TYPE_NUMBERED_COMET);
}

RowStatus unpack_row_interstellar(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    Cursor cursor(trimmed);
    const auto n = take_packed_comet_number(cursor);
    if (!n || n->type != U'I' || !cursor.done()) return RowStatus::skipped;
    out.output_text = detail::decimal(n->number) + "I";
    return unpacked(out, TYPE_NUMBERED_INTERSTELLAR, FORM_PACKED_COMET_NUMBER);
}

RowStatus pack_row_interstellar(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    Cursor cursor(trimmed);
    const auto n = take_unpacked_comet_number(cursor);
    if (!n || n->type != U'I' || !cursor.done()) return RowStatus::skipped;
    out.output_text.clear();
    detail::append_decimal(out.output_text, n->number, 4);
    out.output_text.push_back('I');
    return packed(out, TYPE_NUMBERED_INTERSTELLAR);
}

// The provisional designation of a numbered comet is a comet's, or an asteroid-style one for a comet first
// designated as a minor planet (217P/2001 MD7 = 0217PK01M07D).
RowStatus unpack_row_numbered_provisional(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    Cursor cursor(trimmed);
    const auto n = take_packed_comet_number(cursor);
    if (!n) return RowStatus::skipped;
    const std::string_view rest = cursor.rest();
    const auto body = take_packed_comet_body(cursor);
    const auto provisional = body ? std::nullopt : scan_any_packed_provisional(rest);
    if (!body && !provisional) return RowStatus::skipped;
    out.output_text = detail::decimal(n->number);
    out.output_text.push_back(static_cast<char>(n->type));
    out.output_text.push_back('/');
    if (body) {
        append_unpacked_comet_body(out.output_text, *body);
    } else {
        append_unpacked_provisional(out.output_text, *provisional);
    }
    return unpacked(out, numbered_type(n->type), FORM_PACKED_COMET_NUMBER);
}

RowStatus pack_row_numbered_provisional(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    // (\d{1,4})([PDI])\s*/\s*, then a comet's provisional designation (\d{4})\s+([A-HJ-Y])(\d{1,3})(?:-([A-Z]))? or
    // an asteroid-style one, ignoring case.
    Cursor cursor(trimmed);
    const auto n = take_unpacked_comet_number_and_slash(cursor);
    if (!n) return RowStatus::skipped;
    Cursor asteroid_style = cursor;
    out.output_text.clear();
    detail::append_decimal(out.output_text, n->number, 4);
    out.output_text.push_back(static_cast<char>(n->type));
    if (const auto body = take_unpacked_comet_body(cursor)) {
        append_packed_comet_body(out.output_text, *body);
    } else {
        const auto provisional = take_unpacked_provisional(asteroid_style);
        if (!provisional) return RowStatus::skipped;
        const auto code = pack_any_provisional(*provisional);
        if (!code) return RowStatus::skipped;
        out.output_text += *code;
    }
    return packed(out, numbered_type(n->type));
}

// ---------------------------------------------------------------------------------------------------------------
// Fragments of numbered comets

RowStatus unpack_row_numbered_fragment(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    // (\d{4})([PD])([a-z]{1,2}), a number from 1.
    Cursor cursor(trimmed);
    const auto n = take_packed_comet_number(cursor);
    if (!n || n->type == U'I') return RowStatus::skipped;
    const char32_t first = cursor.take_when(detail::is_ascii_lower);
    const char32_t second = cursor.take_when(detail::is_ascii_lower);
    if (first == END || !cursor.done()) return RowStatus::skipped;
    out.output_text = detail::decimal(n->number);
    out.output_text.push_back(static_cast<char>(n->type));
    out.output_text.push_back('-');
    out.output_text.push_back(static_cast<char>(detail::to_ascii_upper(first)));
    if (second != END) out.output_text.push_back(static_cast<char>(detail::to_ascii_upper(second)));
    return unpacked(out, TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER);
}

RowStatus pack_row_numbered_fragment(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    // (\d{1,4})([PD])-([A-Z]{1,2}), ignoring case and not beginning with "0".
    Cursor cursor(trimmed);
    const auto n = take_unpacked_comet_number(cursor);
    if (!n || n->type == U'I' || !cursor.take_if(U'-')) return RowStatus::skipped;
    const char32_t first = cursor.take_when(detail::is_ascii_letter);
    const char32_t second = cursor.take_when(detail::is_ascii_letter);
    if (first == END || !cursor.done()) return RowStatus::skipped;
    out.output_text.clear();
    detail::append_decimal(out.output_text, n->number, 4);
    out.output_text.push_back(static_cast<char>(n->type));
    out.output_text.push_back(static_cast<char>(detail::to_ascii_lower(first)));
    if (second != END) out.output_text.push_back(static_cast<char>(detail::to_ascii_lower(second)));
    return packed(out, TYPE_NUMBERED_COMET);
}

// ---------------------------------------------------------------------------------------------------------------
// Survey designations

RowStatus unpack_row_survey(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    // (PL|T1|T2|T3)S(\d{4}), a number from 1.
    for (const detail::Survey& survey : detail::SURVEYS) {
        if (!trimmed.starts_with(survey.code)) continue;
        Cursor cursor(trimmed.substr(2));
        const std::int64_t number = cursor.take_if(U'S') ? cursor.take_digits(4, 4) : -1;
        if (number < 1 || !cursor.done()) return RowStatus::skipped;
        out.output_text = detail::decimal(number);
        out.output_text.push_back(' ');
        out.output_text += survey.name;
        return unpacked(out, TYPE_PROVISIONAL_MINOR, FORM_PACKED);
    }
    return RowStatus::skipped;
}

RowStatus pack_row_survey(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    const auto survey = detail::scan_unpacked_survey(trimmed);
    if (!survey) return RowStatus::skipped;
    out.output_text.assign(survey->survey->code);
    out.output_text.push_back('S');
    detail::append_decimal(out.output_text, survey->number, 4);
    return packed(out, TYPE_PROVISIONAL_MINOR);
}

// ---------------------------------------------------------------------------------------------------------------
// Old-style designations of the years before 1925, which the MPC writes with "A" for the "1" of the year
// ("A908 CJ" = 1908 CJ); an input form only, packed like the provisional designation of its year

RowStatus pack_row_old_style(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    // A(\d{3})\s+([A-HJ-Y])([A-Z]), ignoring case, a year from 1800 to 1924.
    Cursor cursor(trimmed);
    if (detail::to_ascii_upper(cursor.take()) != U'A') return RowStatus::skipped;
    const std::int64_t year = 1000 + cursor.take_digits(3, 3);
    if (year < 1800 || year > 1924 || cursor.skip_white_space() == 0) return RowStatus::skipped;
    const char32_t half = cursor.take_when(detail::is_half_month_letter_ci);
    const char32_t second = cursor.take_when(detail::is_ascii_letter);
    if (half == END || second == END || !cursor.done()) return RowStatus::skipped;
    out.output_text.clear();
    detail::append_packed_provisional(out.output_text, static_cast<int>(year), detail::to_ascii_upper(half),
                                      detail::to_ascii_upper(second), 0);
    return packed(out, TYPE_PROVISIONAL_MINOR);
}

// ---------------------------------------------------------------------------------------------------------------
// Provisional satellite designations

// The packed form is that of a comet whose half-month letter is the planet's and whose fragment is always "0";
// like comets, satellites found before 1800 have the century letters A to H (S/1610 J 1 = SG10J010).
RowStatus unpack_row_provisional_satellite(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    // S([A-L])(\d{2})([JSUN])([0-9A-Za-z])(\d)0, a number from 1 to 619.
    Cursor cursor(trimmed);
    if (!cursor.take_if(U'S')) return RowStatus::skipped;
    const auto body = take_packed_comet_body(cursor);
    if (!body || !is_satellite_planet(body->half_month) || body->fragment != U'0' || body->sequence == 0)
        return RowStatus::skipped;
    out.output_text = "S/";
    detail::append_decimal(out.output_text, body->year, 4);
    out.output_text.push_back(' ');
    out.output_text.push_back(static_cast<char>(body->half_month));
    out.output_text.push_back(' ');
    detail::append_decimal(out.output_text, body->sequence);
    return unpacked(out, TYPE_SATELLITE, FORM_PACKED_SATELLITE);
}

RowStatus pack_row_provisional_satellite(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    // S\s*/\s*(\d{4})\s+([JSUN])\s+(\d{1,3}), ignoring case, a year from 1000 to 2199 and a number from 1 to 619.
    Cursor cursor(trimmed);
    if (detail::to_ascii_upper(cursor.take()) != U'S') return RowStatus::skipped;
    cursor.skip_white_space();
    if (!cursor.take_if(U'/')) return RowStatus::skipped;
    cursor.skip_white_space();
    const std::int64_t year = cursor.take_digits(4, 4);
    if (year < 1000 || year > 2199 || cursor.skip_white_space() == 0) return RowStatus::skipped;
    const char32_t planet = detail::to_ascii_upper(cursor.take());
    if (!is_satellite_planet(planet) || cursor.skip_white_space() == 0) return RowStatus::skipped;
    const std::int64_t number = cursor.take_digits(1, 3);
    if (number < 1 || number > 619 || !cursor.done()) return RowStatus::skipped;
    out.output_text = "S";
    append_packed_comet_body(out.output_text, {static_cast<int>(year), planet, static_cast<int>(number), U'0', END});
    return packed(out, TYPE_SATELLITE);
}

// ---------------------------------------------------------------------------------------------------------------
// Comet designations with the comet's name, an input form only: the name is dropped, as the standard rules drop a
// minor planet's ("(433) Eros")

// The first character of a name: a letter, or any character beyond ASCII that is neither a digit nor white space.
bool begins_name(std::string_view text) noexcept {
    const char32_t c = Cursor(text).peek();
    if (c == END || text.find('\n') != std::string_view::npos) return false;
    return detail::is_ascii_letter(c) || (c >= 0x80 && digit_value(c) < 0 && !is_white_space(c));
}

RowStatus pack_row_named_numbered_comet(std::string_view trimmed, ConversionResult& out, ConversionError&) {
    // (\d{1,4})([PDI])\s*/\s*(.+), ignoring case and not beginning with "0", where the name begins with a letter
    // ("1P/Halley", "9P/Tempel 1"). A provisional designation after the "/" is the row of numbered comets with
    // their provisional designation.
    Cursor cursor(trimmed);
    const auto n = take_unpacked_comet_number_and_slash(cursor);
    if (!n || !begins_name(cursor.rest())) return RowStatus::skipped;
    out.output_text.clear();
    detail::append_decimal(out.output_text, n->number, 4);
    out.output_text.push_back(static_cast<char>(n->type));
    return packed(out, numbered_type(n->type));
}

// The extended forms a comet designation followed by its name may have.
constexpr ChainRow COMET_PACK_ROWS[] = {
    pack_row_cometified,           pack_row_extended_comet,    pack_row_interstellar,
    pack_row_numbered_provisional, pack_row_numbered_fragment, pack_row_named_numbered_comet,
};

bool is_comet_type_word(Term object_type) noexcept {
    return object_type == TYPE_COMET || object_type == TYPE_NUMBERED_COMET || object_type == TYPE_NUMBERED_INTERSTELLAR;
}

RowStatus pack_row_named_comet(std::string_view trimmed, ConversionResult& out, ConversionError& error) {
    // (.+?)\s+\((.+)\): a comet designation of the standard or the extended rules and the name in parentheses
    // ("C/1995 O1 (Hale-Bopp)").
    if (!trimmed.ends_with(')')) return RowStatus::skipped;
    Cursor cursor(trimmed);
    std::string_view designation;
    while (!cursor.done()) {
        const std::size_t blank = cursor.pos();
        if (cursor.skip_white_space() == 0) {
            cursor.take();
        } else if (cursor.peek() == U'(') {
            designation = trimmed.substr(0, blank);
            break;
        }
    }
    // The name: at least one character that is not white space between the parentheses.
    if (designation.empty() || trim(trimmed.substr(cursor.pos() + 1, trimmed.size() - cursor.pos() - 2)).empty())
        return RowStatus::skipped;
    if (auto standard = pack_unpacked(designation); standard && is_comet_type_word(standard->object_type)) {
        out.output_text = std::move(standard->output_text);
        return packed(out, standard->object_type);
    }
    for (const ChainRow row : COMET_PACK_ROWS) {
        if (row(designation, out, error) == RowStatus::converted && is_comet_type_word(out.object_type))
            return RowStatus::converted;
    }
    return RowStatus::skipped;
}

// ---------------------------------------------------------------------------------------------------------------
// The two sides and the fallback of the modes

// The forms in the order they are tried; every text has the shape of at most one of them.
constexpr ChainRow UNPACK_ROWS[] = {
    unpack_row_extended_provisional,
    unpack_row_cometified,
    unpack_row_extended_comet,
    unpack_row_interstellar,
    unpack_row_numbered_provisional,
    unpack_row_numbered_fragment,
    unpack_row_survey,
    unpack_row_provisional_satellite,
};
constexpr ChainRow PACK_ROWS[] = {
    pack_row_extended_provisional,
    pack_row_cometified,
    pack_row_extended_comet,
    pack_row_interstellar,
    pack_row_numbered_provisional,
    pack_row_numbered_fragment,
    pack_row_survey,
    pack_row_provisional_satellite,
    pack_row_old_style,
    pack_row_named_numbered_comet,
    pack_row_named_comet,
};

// Runs the rows on a trimmed, non-empty text; true when one converts it.
bool run_side(std::span<const ChainRow> rows, std::string_view trimmed, ConversionResult& out, ConversionError& error,
              Reason no_row_reason) {
    return detail::run_rows(
        rows, [&](ChainRow row) { return row(trimmed, out, error); }, error, no_row_reason);
}

Expected<ConversionResult> side(std::span<const ChainRow> rows, std::string_view text, Reason no_row_reason) {
    return detail::convert_by_chain(text, [&](std::string_view trimmed, ConversionResult& out, ConversionError& error) {
        return run_side(rows, trimmed, out, error, no_row_reason);
    });
}

// Replaces the standard error `result` of `text` by the conversion of the first extended form that takes the
// text; leaves it as it is when none does.
void extend(ConversionResult& result, std::string_view text, Mode mode) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return;
    ConversionResult found;
    ConversionError ignored;
    const bool pack_first = mode == Mode::pack;
    const std::span<const ChainRow> pack_rows = PACK_ROWS, unpack_rows = UNPACK_ROWS;
    if (run_side(pack_first ? pack_rows : unpack_rows, trimmed, found, ignored, {}) ||
        (mode == Mode::auto_ && run_side(PACK_ROWS, trimmed, found, ignored, {}))) {
        found.input_text.assign(trimmed);
        result = std::move(found);
        return;
    }
    if (mode == Mode::auto_ || !run_side(pack_first ? unpack_rows : pack_rows, trimmed, found, ignored, {})) return;
    // Already in the requested form: the text comes back unchanged, as the standard modes do it.
    found.input_text.assign(text);
    found.output_text.assign(trimmed);
    found.direction = pack_first ? Term(DIRECTION_PACK) : Term(DIRECTION_UNPACK);
    found.input_form = found.output_form = pack_first ? Term(FORM_PACKED) : Term(FORM_UNPACKED);
    found.message = pack_first ? MSG_ALREADY_PACKED : MSG_ALREADY_UNPACKED;
    result = std::move(found);
}

template <typename Line>
std::vector<ConversionResult> convert_lines(std::span<const Line> lines, RuleSet rules) {
    std::vector<ConversionResult> results;
    results.reserve(lines.size());
    for (const auto& line : lines) {
        if (!trim(line).empty()) results.push_back(convert_auto(line, rules));
    }
    return results;
}

}  // namespace

Expected<std::string> pack_extended_provisional(std::int64_t year, std::string_view half_month,
                                                std::string_view second_letter, std::int64_t cycle) {
    const auto letter = [](std::string_view text) {
        Cursor cursor(text);
        const char32_t c = detail::to_ascii_upper(cursor.take());
        return cursor.done() ? c : END;
    };
    const char32_t half = letter(half_month);
    if (!detail::is_half_month_letter(half)) return Unexpected(ConversionError::of(Reason::half_month));
    const int place = cycle_letter_index(letter(second_letter));
    if (place < 0) {
        return Unexpected(ConversionError::of(Reason::extended_second_letter));
    }
    if (year < FIRST_EXTENDED_YEAR || year > LAST_EXTENDED_YEAR) {
        return Unexpected(ConversionError::of(Reason::extended_year_range));
    }
    if (cycle < FIRST_EXTENDED_CYCLE) {
        return Unexpected(ConversionError::of(Reason::extended_cycle_start));
    }
    const std::int64_t value = (cycle - FIRST_EXTENDED_CYCLE) * 25 + place;
    if (cycle > LAST_EXTENDED_CYCLE || value >= EXTENDED_SEQUENCES) {
        return Unexpected(ConversionError::of(Reason::extended_beyond_zzzz));
    }
    std::string out = "_";
    out.push_back(BASE62[static_cast<std::size_t>(year - FIRST_EXTENDED_YEAR)]);
    out.push_back(static_cast<char>(half));
    out += *encode_base62_fixed(value, 4);
    return out;
}

Expected<UnpackedDesignation> unpack_extended_provisional(std::string_view text) {
    Cursor cursor(trim(text));
    const auto p = take_extended_provisional(cursor);
    if (!p || !cursor.done()) {
        return Unexpected(ConversionError::of(Reason::not_packed_extended_provisional));
    }
    UnpackedDesignation unpacked;
    append_unpacked_provisional(unpacked.text, *p);
    return unpacked;
}

Expected<ConversionResult> unpack_extended(std::string_view text) {
    return side(UNPACK_ROWS, text, Reason::no_extended_packed);
}
Expected<ConversionResult> pack_extended(std::string_view text) {
    return side(PACK_ROWS, text, Reason::no_extended_unpacked);
}

// Each result is made in place and returned by name: a conversion that the standard rules make moves no record.
namespace detail {
ConversionResult convert_auto_extended(std::string_view text) {
    ConversionResult result = convert_auto(text);
    if (result.status == STATUS_ERROR) extend(result, text, Mode::auto_);
    return result;
}
ConversionResult convert_force_pack_extended(std::string_view text) {
    ConversionResult result = convert_force_pack(text);
    if (result.status == STATUS_ERROR) extend(result, text, Mode::pack);
    return result;
}
ConversionResult convert_force_unpack_extended(std::string_view text) {
    ConversionResult result = convert_force_unpack(text);
    if (result.status == STATUS_ERROR) extend(result, text, Mode::unpack);
    return result;
}
}  // namespace detail

Converter converter_for(ConvertOptions options) noexcept {
    if (options.rules == RuleSet::extended) {
        if (options.mode == Mode::pack) return detail::convert_force_pack_extended;
        if (options.mode == Mode::unpack) return detail::convert_force_unpack_extended;
        return detail::convert_auto_extended;
    }
    if (options.mode == Mode::pack) return convert_force_pack;
    if (options.mode == Mode::unpack) return convert_force_unpack;
    return convert_auto;
}

std::vector<ConversionResult> convert_many(std::span<const std::string> lines, RuleSet rules) {
    return convert_lines(lines, rules);
}
std::vector<ConversionResult> convert_many(std::span<const std::string_view> lines, RuleSet rules) {
    return convert_lines(lines, rules);
}

}  // namespace mpc_packed
