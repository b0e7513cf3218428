// The common designations written in ASCII, converted straight from their bytes. Each scanner below takes only
// texts that one row of a chain converts, and gives exactly that row's result; everything else (other
// characters, rare forms, texts that a row refuses with an error) is left to the chains, which stay the
// reference for every result.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "detail/rows.hpp"
#include "detail/scan.hpp"
#include "detail/survey.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed::detail {
namespace {

constexpr bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}
// The white space of ASCII, 0x09 to 0x0D and 0x1C to 0x20 (is_white_space below 0x80), as the bits of a mask.
constexpr bool is_blank(char c) noexcept {
    constexpr std::uint64_t BLANKS = 0x1F0003E00;
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 && ((BLANKS >> byte) & 1) != 0;
}
static_assert(is_blank('\t') && is_blank('\r') && is_blank('\x1C') && is_blank(' ') && !is_blank('\x08') &&
              !is_blank('\x0E') && !is_blank('\x1B') && !is_blank('!') && !is_blank('\0'));
// [A-Za-z]: setting the bit 0x20 makes a capital small and leaves every other byte outside the small letters.
constexpr bool is_letter(char c) noexcept {
    return static_cast<unsigned char>((static_cast<unsigned char>(c) | 0x20U) - 'a') < 26;
}
constexpr char upper(char c) noexcept {
    return static_cast<char>(to_ascii_upper(static_cast<unsigned char>(c)));
}
constexpr char lower(char c) noexcept {
    return static_cast<char>(to_ascii_lower(static_cast<unsigned char>(c)));
}
// The value of a base-62 digit already known to be one.
constexpr int base62_digit(char c) noexcept {
    if (c <= '9') return c - '0';
    if (c <= 'Z') return c - 'A' + 10;
    return c - 'a' + 36;
}

// True when every byte is below 0x80; designations are short, so eight bytes are tested at once, and the last
// bytes with two tests that may overlap.
bool is_ascii(std::string_view text) noexcept {
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;
    const char* const data = text.data();
    const std::size_t n = text.size();
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        seen |= word;
    }
    if (n - i >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, data + i, 4);
        std::memcpy(&tail, data + n - 4, 4);
        seen |= head | tail;
    } else {
        for (; i < n; ++i)
            seen |= static_cast<unsigned char>(data[i]);
    }
    return (seen & HIGH_BITS) == 0;
}

// The longest text a std::string holds in place, without a heap block.
constexpr std::size_t IN_PLACE = 15;

// `text` assigned to a string; a text that fits in place is copied inline, since the library's memcpy costs more
// than the copy itself for a few bytes. The copy reads only the bytes of `text`.
void assign_short(std::string& out, std::string_view text) {
    const std::size_t n = text.size();
    if (n > IN_PLACE || n == 0) [[unlikely]] {
        out.assign(text);
        return;
    }
    out.resize_and_overwrite(n, [text, n](char* data, std::size_t) noexcept {
        const char* from = text.data();
        // Two copies that overlap in the middle cover every length from their size to twice it.
        if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(data, &head, 8);
            std::memcpy(data + n - 8, &tail, 8);
        } else if (n >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(data, &head, 4);
            std::memcpy(data + n - 4, &tail, 4);
        } else {
            data[0] = from[0];
            data[n / 2] = from[n / 2];
            data[n - 1] = from[n - 1];
        }
        return n;
    });
}

// The German name of a planet code (a capital), or empty.
constexpr std::string_view planet_name(char code) noexcept {
    for (const auto& planet : PLANETS_DE) {
        if (planet.code == code) return planet.name;
    }
    return {};
}

// A conversion's output, built on the stack and assigned to the result once.
class Output {
public:
    void put(char c) noexcept { text_[size_++] = c; }
    void put(std::string_view s) noexcept {
        std::memcpy(text_ + size_, s.data(), s.size());
        size_ += s.size();
    }
    // `value` (0 or more) in decimal with at least `width` digits, written right to left in place, two digits at
    // a time.
    void decimal(std::uint32_t value, int width = 1) noexcept {
        std::size_t digits = 1;
        for (std::uint32_t rest = value; rest >= 10; rest /= 10)
            ++digits;
        const std::size_t length = std::max(digits, static_cast<std::size_t>(width));
        char* const first = text_ + size_;
        char* last = first + length;
        size_ += length;
        for (; value >= 100; value /= 100) {
            last -= 2;
            std::memcpy(last, decimal_pair(value % 100), 2);
        }
        if (value >= 10) {
            last -= 2;
            std::memcpy(last, decimal_pair(value), 2);
        } else {
            *--last = static_cast<char>('0' + value);
        }
        while (last != first)
            *--last = '0';
    }
    void roman(int value) noexcept {
        for (const auto& [numeral, numeral_value] : ROMAN_VALUES) {
            for (; value >= numeral_value; value -= numeral_value)
                put(numeral);
        }
    }
    // The packed year and sequence shared by provisional designations and comets: "K07" and "f8".
    void packed_year(int year) noexcept {
        put(YEAR_TO_CODE[static_cast<std::size_t>(year / 100 - 18)].letter);
        put(static_cast<char>('0' + year / 10 % 10));
        put(static_cast<char>('0' + year % 10));
    }
    void packed_sequence(int sequence) noexcept {
        put(BASE62[static_cast<std::size_t>(sequence / 10)]);
        put(static_cast<char>('0' + sequence % 10));
    }
    [[nodiscard]] std::string_view view() const noexcept { return {text_, size_}; }
    // The next N bytes of the output, to be written by the caller.
    template <std::size_t N>
    std::span<char, N> extend() noexcept {
        const std::span<char, N> room(text_ + size_, N);
        size_ += N;
        return room;
    }
    // The text assigned to `out`. The buffer is larger than a string's room in place, so a short text is
    // copied with a copy of fixed size.
    void assign_to(std::string& out) const {
        if (size_ > IN_PLACE) [[unlikely]] {
            out.assign(text_, size_);
            return;
        }
        out.resize_and_overwrite(IN_PLACE, [this](char* data, std::size_t) noexcept {
            std::memcpy(data, text_, IN_PLACE);
            return size_;
        });
    }

private:
    char text_[48];  // the longest output is a satellite's name and numeral, "Jupiter DCCCLXXXVIII"
    std::size_t size_ = 0;
};

// A forward reader over the bytes of an ASCII text.
class Bytes {
public:
    explicit Bytes(std::string_view text, std::size_t pos = 0) noexcept : text_(text), pos_(pos) {}

    [[nodiscard]] bool done() const noexcept { return pos_ == text_.size(); }
    [[nodiscard]] std::size_t pos() const noexcept { return pos_; }
    [[nodiscard]] std::string_view rest() const noexcept { return text_.substr(pos_); }
    // The next byte, or NUL at the end (no scanner takes NUL).
    [[nodiscard]] char peek() const noexcept { return done() ? '\0' : text_[pos_]; }
    char take() noexcept { return done() ? '\0' : text_[pos_++]; }
    bool take_if(char c) noexcept {
        if (done() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    // Takes up to `max` digits, at least `min`; gives their value, or -1 (taking nothing) when fewer than `min`.
    int take_digits(int min, int max) noexcept {
        const std::size_t start = pos_;
        int value = 0;
        while (pos_ - start < static_cast<std::size_t>(max) && is_digit(peek()))
            value = value * 10 + (text_[pos_++] - '0');
        if (pos_ - start < static_cast<std::size_t>(min)) {
            pos_ = start;
            return -1;
        }
        return value;
    }
    // Takes a run of white space and gives its length.
    std::size_t skip_blanks() noexcept {
        const std::size_t start = pos_;
        while (!done() && is_blank(text_[pos_]))
            ++pos_;
        return pos_ - start;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Packed designations (the unpack chain)

// Five bytes: a numbered comet \d{4}[PD], a satellite [EMJSUNP]\d{3}S ignoring case, or a permanent number
// \d{5}, [A-Za-z]\d{4} or ~[0-9A-Za-z]{4}.
bool unpack_five(std::string_view t, ConversionResult& r, Output& out) {
    const bool digits_1_to_3 = is_digit(t[1]) && is_digit(t[2]) && is_digit(t[3]);
    if (t[0] == '~') {
        int value = 0;
        for (const char c : t.substr(1)) {
            if (!is_base62(static_cast<unsigned char>(c))) return false;
            value = value * 62 + base62_digit(c);
        }
        out.decimal(620000 + value);
        unpacked(r, TYPE_NUMBERED_MINOR, FORM_PACKED);
        return true;
    }
    if (!digits_1_to_3) return false;
    const int middle = (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
    if (is_ascii_letter(static_cast<unsigned char>(t[0]))) {
        if (is_digit(t[4])) {
            out.decimal(static_cast<std::uint32_t>(base62_digit(t[0]) * 10000 + middle * 10 + (t[4] - '0')));
            unpacked(r, TYPE_NUMBERED_MINOR, FORM_PACKED);
            return true;
        }
        const std::string_view planet = planet_name(upper(t[0]));
        if (upper(t[4]) != 'S' || planet.empty() || middle == 0) return false;
        out.put(planet);
        out.put(' ');
        out.roman(middle);
        unpacked(r, TYPE_SATELLITE, FORM_PACKED_SATELLITE);
        return true;
    }
    if (!is_digit(t[0])) return false;
    const int first_four = (t[0] - '0') * 1000 + middle;
    if (t[4] == 'P' || t[4] == 'D') {
        if (first_four == 0) return false;
        out.decimal(first_four);
        out.put(t[4]);
        unpacked(r, TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER);
        return true;
    }
    if (!is_digit(t[4])) return false;
    const int number = first_four * 10 + (t[4] - '0');
    if (number == 0) return false;
    out.decimal(number);
    if (t[0] == '0') {
        unpacked(r, TYPE_NUMBERED_MINOR, FORM_PACKED);
    } else {
        // Five digits without a leading zero read exactly like the unpacked number.
        unpacked(r, TYPE_NUMBERED_MINOR, FORM_PACKED, STATUS_AMBIGUOUS, MSG_AMBIGUOUS, {NOTE_AMBIGUOUS_NUMBER});
    }
    return true;
}

// Seven bytes [IJKL]\d{2}[A-HJ-Y][0-9A-Za-z]\d then a last byte that tells a comet ([0a-z]) from a provisional
// minor planet ([A-Z]); a comet may carry its type letter before them (`type`, or NUL).
bool unpack_seven(std::string_view t, char type, ConversionResult& r, Output& out) {
    if (!is_century_letter(static_cast<unsigned char>(t[0])) || !is_digit(t[1]) || !is_digit(t[2]) ||
        !is_half_month_letter(static_cast<unsigned char>(t[3])) || !is_base62(static_cast<unsigned char>(t[4])) ||
        !is_digit(t[5])) {
        return false;
    }
    const int year = (18 + (t[0] - 'I')) * 100 + (t[1] - '0') * 10 + (t[2] - '0');
    const int sequence = base62_digit(t[4]) * 10 + (t[5] - '0');
    const char last = t[6];
    const bool comet = is_comet_fragment_char(static_cast<unsigned char>(last));
    if (!comet && (type != '\0' || !is_ascii_upper(static_cast<unsigned char>(last)))) return false;
    if (type != '\0') {
        out.put(type);
        out.put('/');
    }
    out.decimal(year, 4);
    out.put(' ');
    out.put(t[3]);
    if (comet) {
        out.decimal(sequence);
        if (last != '0') {
            out.put('-');
            out.put(upper(last));
        }
        unpacked(r, TYPE_COMET, FORM_PACKED);
    } else {
        out.put(last);
        if (sequence != 0) out.decimal(sequence);
        unpacked(r, TYPE_PROVISIONAL_MINOR, FORM_PACKED);
    }
    return true;
}

// The unpack chain on a trimmed ASCII text; false when it leaves the text to the chains.
bool unpack(std::string_view t, ConversionResult& r) {
    Output out;
    bool converted = false;
    if (t.size() == 5) {
        converted = unpack_five(t, r, out);
    } else if (t.size() == 7) {
        converted = unpack_seven(t, '\0', r, out);
    } else if (t.size() == 8 && is_comet_type(static_cast<unsigned char>(t[0]))) {
        converted = unpack_seven(t.substr(1), t[0], r, out);
    }
    if (converted) out.assign_to(r.output_text);
    return converted;
}

// True when a row of the unpack chain might take the text: the shapes its gates let through.
bool may_be_packed(std::string_view t) noexcept {
    return t.size() == 5 || (t.size() == 7 && is_century_letter(static_cast<unsigned char>(t[0]))) ||
           (t.size() == 8 && is_comet_type(static_cast<unsigned char>(t[0])));
}

// ---------------------------------------------------------------------------------------------------------------
// Unpacked designations (the pack chain)

// A permanent number with a packed form.
bool pack_number(std::int64_t number, ConversionResult& r, Output& out) {
    // Written straight into the output, not into a buffer of its own that is then copied.
    if (!write_packed_minor_number(number, out.extend<5>())) return false;  // the chain's error quotes the number
    packed(r, TYPE_NUMBERED_MINOR);
    return true;
}

// A name after a number: white space, then anything but a line feed to the end (the text ends in a character
// that is not white space).
bool at_name(Bytes& b) noexcept {
    return b.skip_blanks() > 0 && !b.done() && b.rest().find('\n') == std::string_view::npos;
}

// After "YYYY" and white space, ignoring case: [A-HJ-Y]\d{1,3}(-[A-Z])? for a comet (with its type letter, or
// NUL), or [A-HJ-Y][A-Z]\d{0,3} for a provisional minor planet.
bool pack_body(Bytes& b, int year, char type, ConversionResult& r, Output& out) {
    const char half = upper(b.take());
    if (!is_half_month_letter(static_cast<unsigned char>(half))) return false;
    if (is_digit(b.peek())) {
        const int sequence = b.take_digits(1, 3);
        char fragment = '0';
        if (b.take_if('-')) {
            fragment = lower(b.take());
            if (!is_ascii_lower(static_cast<unsigned char>(fragment))) return false;
        }
        if (!b.done() || sequence > 619) return false;
        if (type != '\0') out.put(type);
        out.packed_year(year);
        out.put(half);
        out.packed_sequence(sequence);
        out.put(fragment);
        packed(r, TYPE_COMET);
        return true;
    }
    if (type != '\0') return false;
    const char second = upper(b.take());
    const int sequence = b.take_digits(0, 3);
    if (!is_ascii_upper(static_cast<unsigned char>(second)) || !b.done() || sequence > 619) return false;
    out.packed_year(year);
    out.put(half);
    out.packed_sequence(sequence);
    out.put(second);
    packed(r, TYPE_PROVISIONAL_MINOR);
    return true;
}

// A year of 1800 to 2199 followed by white space.
int take_year_and_blanks(Bytes& b) noexcept {
    const int year = b.take_digits(4, 4);
    return year >= 1800 && year <= 2199 && b.skip_blanks() > 0 ? year : -1;
}

// Texts that start with a digit: a numbered comet (\d{1,4}[PD], not beginning with 0), a provisional
// designation or comet after a year, a permanent number alone or with a name.
bool pack_from_digit(std::string_view t, ConversionResult& r, Output& out) {
    std::int64_t number = 0;  // held at most one above the largest packable number
    std::size_t digits = 0;
    for (; digits < t.size() && is_digit(t[digits]); ++digits)
        number = std::min(number * 10 + (t[digits] - '0'), MAX_MINOR_NUMBER + 1);
    Bytes b(t, digits);
    if (b.done()) return pack_number(number, r, out);
    if (b.rest().size() == 1) {
        const char letter = upper(b.peek());
        if ((letter != 'P' && letter != 'D') || digits > 4 || t[0] == '0') return false;
        out.decimal(static_cast<std::uint32_t>(number), 4);
        out.put(letter);
        packed(r, TYPE_NUMBERED_COMET);
        return true;
    }
    if (!is_blank(b.peek())) return false;
    // A leading number that reads as a year belongs to a provisional designation or a comet, never to a name.
    if (number >= 1800 && number <= 2199) {
        if (digits != 4) return false;
        b.skip_blanks();
        return pack_body(b, static_cast<int>(number), '\0', r, out);
    }
    // A survey designation is refused by the chains, with the reason that says so.
    if (digits <= 4 && may_end_in_survey_name(t) && scan_unpacked_survey(t)) return false;
    return at_name(b) && pack_number(number, r, out);
}

// \(\d+\) alone or with a name.
bool pack_parenthesised(std::string_view t, ConversionResult& r, Output& out) {
    Bytes b(t.substr(1));
    std::int64_t number = 0;
    while (is_digit(b.peek()))
        number = std::min(number * 10 + (b.take() - '0'), MAX_MINOR_NUMBER + 1);
    if (b.pos() == 0 || !b.take_if(')')) return false;
    return (b.done() || at_name(b)) && pack_number(number, r, out);
}

// A canonical Roman numeral of 1 to 999 in any case, or -1: hundreds, tens and units, each place written with
// its letters for one, five and ten.
int canonical_roman(std::string_view numeral) noexcept {
    constexpr char PLACES[3][3] = {{'C', 'D', 'M'}, {'X', 'L', 'C'}, {'I', 'V', 'X'}};
    Bytes b(numeral);
    int value = 0;
    for (const auto& [one, five, ten] : PLACES) {
        int digit = 0;
        if (upper(b.peek()) == one) {
            b.take();
            if (upper(b.peek()) == five || upper(b.peek()) == ten) {
                digit = upper(b.take()) == five ? 4 : 9;
            } else {
                for (digit = 1; digit < 3 && upper(b.peek()) == one; ++digit)
                    b.take();
            }
        } else if (upper(b.peek()) == five) {
            b.take();
            for (digit = 5; digit < 8 && upper(b.peek()) == one; ++digit)
                b.take();
        }
        value = value * 10 + digit;
    }
    return b.done() && value > 0 ? value : -1;
}

// A word of up to eight ASCII letters as one number in small letters, its first letter in the lowest byte, so that
// it is compared with a name at once (setting the bit 0x20 makes a letter small).
constexpr std::uint64_t letters_key(std::string_view word) noexcept {
    std::uint64_t key = 0;
    for (std::size_t i = word.size(); i-- > 0;)
        key = key << 8 | (static_cast<unsigned char>(word[i]) | 0x20U);
    return key;
}
constexpr auto PLANET_NAME_KEYS = [] {
    std::array<std::uint64_t, PLANET_NAME_TO_CODE.size()> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = letters_key(PLANET_NAME_TO_CODE[i].name);
    return keys;
}();
static_assert(std::ranges::all_of(PLANET_NAME_TO_CODE, [](const auto& planet) { return planet.name.size() <= 8; }));

// The code of a planet's name or code letter in any case, or NUL; `word` is ASCII letters.
char planet_code(std::string_view word) noexcept {
    if (word.size() == 1 && !planet_name(upper(word[0])).empty()) return upper(word[0]);
    if (word.size() > 8) return '\0';
    const std::uint64_t key = letters_key(word);
    for (std::size_t i = 0; i < PLANET_NAME_KEYS.size(); ++i) {
        if (PLANET_NAME_KEYS[i] == key) return PLANET_NAME_TO_CODE[i].code;
    }
    return '\0';
}

// A planet's name or code, white space and the satellite's number in digits (up to three) or a Roman numeral.
bool pack_satellite(std::string_view t, ConversionResult& r, Output& out) {
    std::size_t letters = 0;
    while (letters < t.size() && is_letter(t[letters]))
        ++letters;
    const std::string_view word = t.substr(0, letters);
    Bytes b(t, letters);
    if (b.skip_blanks() == 0) return false;
    int number = b.take_digits(1, 3);
    if (number < 0) {
        number = canonical_roman(b.rest());
    } else if (!b.done()) {
        return false;
    }
    const char code = planet_code(word);
    if (code == '\0' || number < 1) return false;
    out.put(code);
    out.decimal(number, 3);
    out.put('S');
    packed(r, TYPE_SATELLITE);
    return true;
}

// A comet with its type letter: [CPDX]\s*/\s* and the year, white space and the body, ignoring case.
bool pack_typed_comet(std::string_view t, ConversionResult& r, Output& out) {
    Bytes b(t);
    const char type = upper(b.take());
    b.skip_blanks();
    if (!b.take_if('/')) return false;
    b.skip_blanks();
    const int year = take_year_and_blanks(b);
    return year >= 0 && pack_body(b, year, type, r, out);
}

// The pack chain on a trimmed ASCII text; false when it leaves the text to the chains.
bool pack(std::string_view t, ConversionResult& r) {
    Output out;
    const char first = t[0];
    bool converted = false;
    if (is_digit(first)) {
        converted = pack_from_digit(t, r, out);
    } else if (first == '(') {
        converted = pack_parenthesised(t, r, out);
    } else if (is_comet_type(static_cast<unsigned char>(upper(first))) && t.find('/') != std::string_view::npos) {
        converted = pack_typed_comet(t, r, out);
    } else if (is_ascii_letter(static_cast<unsigned char>(first))) {
        converted = pack_satellite(t, r, out);
    }
    if (converted) out.assign_to(r.output_text);
    return converted;
}

}  // namespace

bool convert_ascii(std::string_view trimmed, ChainMode mode, ConversionResult& result) {
    if (!is_ascii(trimmed)) return false;
    // The unpack chain takes only the shapes of may_be_packed, so its scanner is called for them alone; in auto
    // mode those shapes are left to the chains when it does not take them.
    bool converted = false;
    switch (mode) {
        case ChainMode::automatic:
            converted = may_be_packed(trimmed) ? unpack(trimmed, result) : pack(trimmed, result);
            break;
        case ChainMode::force_pack:
            converted = pack(trimmed, result);
            break;
        case ChainMode::force_unpack:
            converted = may_be_packed(trimmed) && unpack(trimmed, result);
            break;
    }
    if (converted) assign_short(result.input_text, trimmed);
    return converted;
}

}  // namespace mpc_packed::detail
