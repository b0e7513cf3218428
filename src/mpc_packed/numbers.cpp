// Base-62 digits and permanent minor-planet numbers.
#include <cstring>
#include <limits>

#include "detail/rows.hpp"
#include "detail/scan.hpp"
#include "detail/survey.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {
namespace {

using detail::Cursor;

constexpr std::int64_t pow62(int exponent) noexcept {
    std::int64_t value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 62;
    return value;
}
static_assert(MAX_MINOR_NUMBER == 620000 + pow62(4) - 1);

// The value of a base-62 digit already known to be one.
constexpr int base62_digit(char32_t c) noexcept {
    if (c <= U'9') return static_cast<int>(c - U'0');
    if (c <= U'Z') return static_cast<int>(c - U'A') + 10;
    return static_cast<int>(c - U'a') + 36;
}
static_assert(base62_digit(U'z') == 61 && base62_digit(U'C') == 12 && base62_digit(U'c') == 38);

// How a character is quoted in a message: printable characters as they are, others and the quote mark escaped.
std::string quoted_char(char32_t c) {
    std::string out = "'";
    if (c == U'\'' || c == U'\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
        constexpr char HEX[] = "0123456789abcdef";
        out += "\\x";
        out += HEX[(c >> 4) & 0xF];
        out += HEX[c & 0xF];
    } else {
        append_utf8(out, c);
    }
    out += '\'';
    return out;
}

// A run of decimal digits of any length: its value while it fits, and where it stands for the error message.
struct DigitRun {
    std::string_view text;
    std::int64_t value = 0;  // saturates at SATURATED, far above every number with a packed form
    static constexpr std::int64_t SATURATED = std::numeric_limits<std::int64_t>::max() / 10;

    // The digits in ASCII without leading zeros ("0" for a run of zeros).
    [[nodiscard]] std::string ascii() const {
        std::string out;
        Cursor cursor(text);
        for (int d; (d = cursor.take_digit()) >= 0;) {
            if (out.empty() && d == 0) continue;
            out.push_back(static_cast<char>('0' + d));
        }
        return out.empty() ? std::string("0") : out;
    }
};

// Takes one or more digits.
std::optional<DigitRun> take_digit_run(Cursor& cursor) noexcept {
    const std::size_t start = cursor.pos();
    std::int64_t value = 0;
    int d;
    while ((d = cursor.take_digit()) >= 0)
        value = value >= DigitRun::SATURATED ? DigitRun::SATURATED : value * 10 + d;
    if (cursor.pos() == start) return std::nullopt;
    return DigitRun{cursor.since(start), value};
}

// `\s+.+` to the end of the text, where "." is any character but a line feed. Texts here are trimmed, so the
// rest ends in a character that is not white space.
bool is_name_part(std::string_view rest) noexcept {
    Cursor cursor(rest);
    if (cursor.skip_white_space() == 0 || cursor.done()) return false;
    return cursor.rest().find('\n') == std::string_view::npos;
}

Expected<std::string> pack_minor_digits(const DigitRun& run) {
    if (run.value > MAX_MINOR_NUMBER) {
        return Unexpected(ConversionError{Reason::number_above_tilde_range, {run.ascii()}});
    }
    return pack_minor_number(run.value);
}

}  // namespace

Expected<int> base62_value(char32_t c) {
    if (c < 0x80 && detail::is_base62(c)) return base62_digit(c);
    return Unexpected(ConversionError{Reason::unknown_base62_character, {quoted_char(c)}});
}

Expected<char> base62_char(std::int64_t value) {
    if (value < 0 || value > 61) {
        return Unexpected(ConversionError{Reason::base62_value_range, {detail::decimal(value)}});
    }
    return BASE62[static_cast<std::size_t>(value)];
}

Expected<std::string> encode_base62_fixed(std::int64_t value, int width) {
    if (value < 0) return Unexpected(ConversionError::of(Reason::negative_base62));
    // 62^width, or "more than any int64" once it would overflow.
    bool fits = false;
    std::int64_t limit = 1;
    for (int i = 0; i < width; ++i) {
        if (limit > std::numeric_limits<std::int64_t>::max() / 62) {
            fits = true;
            break;
        }
        limit *= 62;
    }
    if (!fits && value >= limit) {
        return Unexpected(ConversionError{Reason::base62_width, {detail::decimal(value), detail::decimal(width)}});
    }
    std::string out(static_cast<std::size_t>(std::max(width, 0)), '0');
    for (auto i = out.size(); i-- > 0 && value > 0;) {
        out[i] = BASE62[static_cast<std::size_t>(value % 62)];
        value /= 62;
    }
    return out;
}

Expected<std::uint64_t> decode_base62(std::string_view digits) {
    std::uint64_t value = 0;
    Cursor cursor(digits);
    while (!cursor.done()) {
        const auto digit = base62_value(cursor.take());
        if (!digit) return Unexpected(digit.error());
        if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(*digit)) / 62) {
            return Unexpected(ConversionError::of(Reason::base62_too_large));
        }
        value = value * 62 + static_cast<std::uint64_t>(*digit);
    }
    return value;
}

Expected<std::string> pack_minor_number(std::int64_t number) {
    if (number < 1) return Unexpected(ConversionError::of(Reason::minor_number_start));
    std::string out;
    if (!detail::append_packed_minor_number(out, number)) {
        return Unexpected(ConversionError{Reason::number_above_tilde_range, {detail::decimal(number)}});
    }
    return out;
}

bool detail::write_packed_minor_number(std::int64_t number, std::span<char, 5> packed) noexcept {
    if (number < 1 || number > MAX_MINOR_NUMBER) return false;
    // Five characters: a base-62 digit for the ten thousands and four decimal digits, or "~" and four base-62
    // digits of the number beyond 620000.
    if (number < 620000) [[likely]] {
        const auto value = static_cast<std::uint32_t>(number);
        const std::uint32_t last_four = value % 10000;
        packed[0] = BASE62[value / 10000];
        std::memcpy(&packed[1], detail::decimal_pair(last_four / 100), 2);
        std::memcpy(&packed[3], detail::decimal_pair(last_four % 100), 2);
    } else {
        auto value = static_cast<std::uint32_t>(number - 620000);
        for (std::size_t i = 4; i > 0; --i, value /= 62)  // a constant divisor: multiplications
            packed[i] = BASE62[value % 62];
        packed[0] = '~';
    }
    return true;
}

bool detail::append_packed_minor_number(std::string& out, std::int64_t number) {
    char packed[5];
    if (!write_packed_minor_number(number, packed)) return false;
    out.append(packed, sizeof packed);
    return true;
}

namespace {

// (?:\d{5}|[A-Za-z]\d{4}|~[0-9A-Za-z]{4}) on the whole text: the number and its status, without the checks of
// unpack_minor_number's error paths. Gives nothing when the text is no packed number.
struct PackedNumber {
    std::int64_t number;
    bool five_digits;
    bool leading_zero;
};
std::optional<PackedNumber> scan_packed_number(std::string_view text) noexcept {
    if (text.size() < 5 || text.size() > 20) return std::nullopt;  // five code points of one to four bytes
    Cursor cursor(text);
    const char32_t first = cursor.peek();
    std::optional<PackedNumber> found;
    if (first == U'~') {
        cursor.take();
        std::int64_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char32_t c = cursor.take_when(detail::is_base62);
            if (c == detail::END) return std::nullopt;
            value = value * 62 + base62_digit(c);
        }
        found = PackedNumber{620000 + value, false, false};
    } else if (detail::is_ascii_letter(first)) {
        cursor.take();
        const std::int64_t rest = cursor.take_digits(4, 4);
        if (rest < 0) return std::nullopt;
        found = PackedNumber{base62_digit(first) * std::int64_t{10000} + rest, false, false};
    } else {
        const bool leading_zero = digit_value(first) == 0;
        const std::int64_t value = cursor.take_digits(5, 5);
        if (value < 0) return std::nullopt;
        found = PackedNumber{value, true, leading_zero};
    }
    if (!cursor.done()) return std::nullopt;
    return found;
}

Expected<UnpackedMinorNumber> unpack_scanned(const PackedNumber& packed) {
    if (packed.five_digits) {
        if (packed.number == 0) {
            return Unexpected(ConversionError::of(Reason::zero_minor_number));
        }
        // Five digits without a leading zero read exactly like the unpacked number.
        if (!packed.leading_zero) {
            return UnpackedMinorNumber{packed.number, {NOTE_AMBIGUOUS_NUMBER}, STATUS_AMBIGUOUS};
        }
    }
    return UnpackedMinorNumber{packed.number, {}, STATUS_OK};
}

}  // namespace

Expected<UnpackedMinorNumber> unpack_minor_number(std::string_view text) {
    const auto packed = scan_packed_number(trim(text));
    if (!packed) return Unexpected(ConversionError::of(Reason::not_packed_minor_number));
    return unpack_scanned(*packed);
}

namespace detail {

std::optional<SurveyDesignation> scan_unpacked_survey(std::string_view trimmed) noexcept {
    if (!may_end_in_survey_name(trimmed)) return std::nullopt;
    Cursor cursor(trimmed);
    const std::int64_t number = cursor.take_digits(1, 4);
    if (number < 1 || cursor.skip_white_space() == 0) return std::nullopt;
    const std::string_view name = cursor.rest();
    if (name.size() != 3) return std::nullopt;
    for (const Survey& survey : SURVEYS) {
        bool same = true;
        for (std::size_t i = 0; i < 3 && same; ++i)
            same = to_ascii_upper(static_cast<unsigned char>(name[i])) == static_cast<unsigned char>(survey.name[i]);
        if (same) return SurveyDesignation{&survey, number};
    }
    return std::nullopt;
}

RowStatus unpack_row_minor_number(std::string_view trimmed, ConversionResult& out, ConversionError& error) {
    const auto packed = scan_packed_number(trimmed);
    if (!packed) return RowStatus::skipped;
    auto number = unpack_scanned(*packed);
    if (!number) return fail(error, std::move(number.error()));
    out.output_text.clear();
    append_decimal(out.output_text, number->number);
    const bool ambiguous = number->status == STATUS_AMBIGUOUS;
    return unpacked(out, TYPE_NUMBERED_MINOR, FORM_PACKED, number->status, ambiguous ? MSG_AMBIGUOUS : MSG_SUCCESS,
                    std::move(number->notes));
}

RowStatus pack_row_minor_number(std::string_view trimmed, ConversionResult& out, ConversionError& error) {
    std::optional<DigitRun> run;
    Cursor cursor(trimmed);
    if (cursor.take_if(U'(')) {
        // \((\d+)\)(?:\s+.+)?
        run = take_digit_run(cursor);
        if (!run || !cursor.take_if(U')') || (!cursor.done() && !is_name_part(cursor.rest()))) run.reset();
    } else {
        run = take_digit_run(cursor);
        if (run) {
            // \d+ alone, or (\d+)\s+.+ with a leading number outside the years 1800 to 2199. A survey
            // designation is no number with a name: read so, it would name another object.
            if (!cursor.done()) {
                if (detail::scan_unpacked_survey(trimmed)) {
                    return fail(error, ConversionError::of(Reason::survey_designation));
                }
                const bool year_like = run->value >= 1800 && run->value <= 2199;
                if (year_like || !is_name_part(cursor.rest())) run.reset();
            }
        }
    }
    if (!run) return RowStatus::skipped;
    out.output_text.clear();
    if (append_packed_minor_number(out.output_text, run->value)) return packed(out, TYPE_NUMBERED_MINOR);
    auto failure = pack_minor_digits(*run);
    return fail(error, std::move(failure.error()));
}

}  // namespace detail
}  // namespace mpc_packed
