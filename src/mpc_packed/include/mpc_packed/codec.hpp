// The designation codec: packed and unpacked MPC designations of numbered minor planets, provisional minor
// planets, comets and planetary satellites, the detection of the direction and the three conversion modes.
//
// Every text in and out is valid UTF-8. A designation that does not convert is data, never an exception: the
// building blocks return std::expected<T, ConversionError>, and the three modes always return a result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mpc_packed/expected.hpp"
#include "mpc_packed/rules.hpp"

namespace mpc_packed {

// ---------------------------------------------------------------------------------------------------------------
// Texts that are usually constants

// A text that is either a view of a constant with static storage (no allocation) or an owned copy. Messages and
// notes are nearly always one of the codec's fixed sentences; only a message that quotes a value owns its text.
class Text {
public:
    constexpr Text() noexcept = default;
    // A view of `constant`, which must outlive every copy (a literal or a static table entry).
    static Text constant(std::string_view constant) noexcept {
        Text text;
        text.data_ = constant.data();
        text.size_ = static_cast<std::uint32_t>(constant.size());
        return text;
    }
    // An owned copy of `text`.
    explicit Text(std::string_view text);
    Text(const Text& other);
    Text(Text&& other) noexcept : data_(other.data_), size_(other.size_), owned_(other.owned_) { other.owned_ = false; }
    Text& operator=(const Text& other);
    Text& operator=(Text&& other) noexcept {
        if (this != &other) {
            release();
            data_ = other.data_;
            size_ = other.size_;
            owned_ = other.owned_;
            other.owned_ = false;
        }
        return *this;
    }
    ~Text() { release(); }

    [[nodiscard]] std::string_view view() const noexcept { return {data_, size_}; }
    operator std::string_view() const noexcept { return view(); }  // NOLINT(google-explicit-constructor)
    [[nodiscard]] std::string str() const { return std::string(view()); }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

    friend bool operator==(const Text& a, const Text& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const Text& text);

private:
    void release() noexcept {
        if (owned_) delete[] data_;
    }
    const char* data_ = "";
    std::uint32_t size_ = 0;  // messages are sentences, far below 4 GB
    bool owned_ = false;      // data_ was allocated with new[] and belongs to this text
};

// The ordered notes of a result. The codec never gives a result more than one note, so the first is held inline
// and a note costs no allocation; further notes go to the heap.
class NoteList {
public:
    class Iterator {
    public:
        using value_type = Text;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const NoteList* list, std::size_t index) : list_(list), index_(index) {}
        const Text& operator*() const noexcept { return (*list_)[index_]; }
        const Text* operator->() const noexcept { return &(*list_)[index_]; }
        Iterator& operator++() noexcept {
            ++index_;
            return *this;
        }
        Iterator operator++(int) noexcept {
            Iterator old = *this;
            ++index_;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.index_ == b.index_; }

    private:
        const NoteList* list_ = nullptr;
        std::size_t index_ = 0;
    };

    NoteList() = default;
    NoteList(std::initializer_list<Text> notes);

    NoteList(const NoteList& other);
    NoteList(NoteList&&) noexcept = default;
    NoteList& operator=(const NoteList& other);
    NoteList& operator=(NoteList&&) noexcept = default;
    ~NoteList() = default;

    void push_back(Text note);
    [[nodiscard]] std::size_t size() const noexcept { return first_ ? 1 + (rest_ ? rest_->size() : 0) : 0; }
    [[nodiscard]] bool empty() const noexcept { return !first_; }
    [[nodiscard]] Iterator begin() const noexcept { return {this, 0}; }
    [[nodiscard]] Iterator end() const noexcept { return {this, size()}; }
    [[nodiscard]] const Text& operator[](std::size_t i) const noexcept { return i == 0 ? *first_ : (*rest_)[i - 1]; }

    friend bool operator==(const NoteList& a, const NoteList& b) noexcept;

private:
    std::optional<Text> first_;
    std::unique_ptr<std::vector<Text>> rest_;  // the second note onwards
};

// ---------------------------------------------------------------------------------------------------------------
// Results and errors

// Status, direction, object-type and form vocabularies.
inline constexpr std::string_view STATUS_OK = "ok";
inline constexpr std::string_view STATUS_AMBIGUOUS = "ambiguous";
inline constexpr std::string_view STATUS_ERROR = "error";
inline constexpr std::string_view DIRECTION_PACK = "pack";
inline constexpr std::string_view DIRECTION_UNPACK = "unpack";
inline constexpr std::string_view TYPE_NUMBERED_MINOR = "nummerierter Kleinplanet";
inline constexpr std::string_view TYPE_PROVISIONAL_MINOR = "provisorischer Kleinplanet";
inline constexpr std::string_view TYPE_COMET = "Komet";
inline constexpr std::string_view TYPE_NUMBERED_COMET = "nummerierter periodischer Komet";
inline constexpr std::string_view TYPE_SATELLITE = "Planetensatellit";
// Only the extended rules give this type (1I, 1I/2017 U1).
inline constexpr std::string_view TYPE_NUMBERED_INTERSTELLAR = "nummeriertes interstellares Objekt";
inline constexpr std::string_view FORM_PACKED = "packed";
inline constexpr std::string_view FORM_UNPACKED = "unpacked";
inline constexpr std::string_view FORM_PACKED_COMET_NUMBER = "packed comet number";
inline constexpr std::string_view FORM_PACKED_SATELLITE = "packed satellite";

// Every word a result's status, direction, object type or form can hold; index 0 is the empty text.
inline constexpr std::array<std::string_view, 16> TERMS = {
    "",
    STATUS_OK,
    STATUS_AMBIGUOUS,
    STATUS_ERROR,
    DIRECTION_PACK,
    DIRECTION_UNPACK,
    TYPE_NUMBERED_MINOR,
    TYPE_PROVISIONAL_MINOR,
    TYPE_COMET,
    TYPE_NUMBERED_COMET,
    TYPE_SATELLITE,
    FORM_PACKED,
    FORM_UNPACKED,
    FORM_PACKED_COMET_NUMBER,
    FORM_PACKED_SATELLITE,
    TYPE_NUMBERED_INTERSTELLAR,
};

// One word of TERMS, held as its index so that a result stays small. Made from a constant only: a word outside
// the vocabulary does not compile.
class Term {
public:
    constexpr Term() noexcept = default;
    consteval Term(std::string_view word) : index_(index_of(word)) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] constexpr std::string_view view() const noexcept { return TERMS[index_]; }
    constexpr operator std::string_view() const noexcept { return view(); }  // NOLINT(google-explicit-constructor)
    [[nodiscard]] constexpr bool empty() const noexcept { return index_ == 0; }

    friend constexpr bool operator==(Term, Term) noexcept = default;
    friend constexpr bool operator==(Term a, std::string_view b) noexcept { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, Term term);

private:
    static consteval std::uint8_t index_of(std::string_view word) {
        for (std::size_t i = 0; i < TERMS.size(); ++i) {
            if (TERMS[i] == word) return static_cast<std::uint8_t>(i);
        }
        throw "not a word of the result vocabularies";
    }
    std::uint8_t index_ = 0;
};

inline constexpr std::string_view MSG_SUCCESS = "Umwandlung erfolgreich.";
inline constexpr std::string_view MSG_EMPTY = "Leere Eingabe.";
inline constexpr std::string_view MSG_AMBIGUOUS = "Packed und ungepackt sind hier identisch.";
inline constexpr std::string_view NOTE_AMBIGUOUS_NUMBER =
    "Zahl unter 100000: packed und ungepackt sehen identisch aus.";
inline constexpr std::string_view NOTE_NOT_PACKED = "Nicht als gültige MPC packed designation behandeln.";
inline constexpr std::string_view MSG_ALREADY_PACKED = "Eingabe war bereits packed; unverändert ausgegeben.";
inline constexpr std::string_view MSG_ALREADY_UNPACKED = "Eingabe war bereits ungepackt; unverändert ausgegeben.";
// The note of every result that only the extended rules give.
inline constexpr std::string_view NOTE_EXTENDED = "Erweiterte MPC-Form.";

// The outcome of one conversion. An immutable value once made: nothing changes a result after it is returned.
struct ConversionResult {
    std::string input_text;
    std::string output_text;
    Term direction;
    Term object_type;
    Term input_form;
    Term output_form;
    Term status = STATUS_OK;
    Text message;
    NoteList notes;

    // True for status "ok" and "ambiguous".
    [[nodiscard]] bool ok() const noexcept { return status == STATUS_OK || status == STATUS_AMBIGUOUS; }
    friend bool operator==(const ConversionResult&, const ConversionResult&) = default;
};

// The codec's only error: a rejection with one German message. It is a value, not an exception class.
struct ConversionError {
    Text message;

    static ConversionError constant(std::string_view message) { return {Text::constant(message)}; }
    friend bool operator==(const ConversionError&, const ConversionError&) = default;
};

template <typename T>
using Expected = BasicExpected<T, ConversionError>;

// Builds a chain result: the nine fields as given, except that an empty message becomes "Umwandlung erfolgreich.".
ConversionResult _result(std::string input_text, std::string output_text, Term direction, Term object_type,
                         Term input_form, Term output_form, Term status = STATUS_OK, Text message = {},
                         NoteList notes = {});

// One entry of a row: a column key and its text.
struct RowEntry {
    std::string_view key;
    std::string value;
    friend bool operator==(const RowEntry&, const RowEntry&) = default;
};
// An ordered mapping from column keys to texts.
using Row = std::vector<RowEntry>;

// The value under `key`, or the empty text when the row has no such key.
std::string_view row_value(const Row& row, std::string_view key) noexcept;

// The internal row: "Eingabe", "Status", "Richtung", "Objektart", "Eingabeform", "Ausgabeform", "Ausgabe" and
// "Hinweis" (the message and each note joined by " | ", with blanks and "|" stripped from both ends).
Row result_to_row(const ConversionResult& result);
// The "Hinweis" text of result_to_row alone.
std::string joined_note(const ConversionResult& result);

// ---------------------------------------------------------------------------------------------------------------
// Conversion modes and chains

// Detects the direction: tries the unpack chain, then the pack chain. Never fails.
ConversionResult convert_auto(std::string_view text);
// Packs; a text that is already packed comes back unchanged with the message that says so. Never fails.
ConversionResult convert_force_pack(std::string_view text);
// Unpacks; a text that is already unpacked comes back unchanged with the message that says so. Never fails.
ConversionResult convert_force_unpack(std::string_view text);
// convert_auto of every line that is not blank, in order; repeats are converted again.
std::vector<ConversionResult> convert_many(std::span<const std::string> lines);
std::vector<ConversionResult> convert_many(std::span<const std::string_view> lines);

// The same under a rule set. With RuleSet::standard each gives exactly the result of the function above. With
// RuleSet::extended a result with status "ok" or "ambiguous" is the same as well; only where the standard rules
// give an error are the extended forms tried (the unpack side, then the pack side in auto mode; the pack side in
// pack mode and the unpack side in unpack mode, the other side giving the "already" result), and the first form
// that takes the text gives the result, with the note "Erweiterte MPC-Form."; otherwise the error stands.
namespace detail {
ConversionResult convert_auto_extended(std::string_view text);
ConversionResult convert_force_pack_extended(std::string_view text);
ConversionResult convert_force_unpack_extended(std::string_view text);
}  // namespace detail
// Inline, so that the standard rules cost one comparison over the plain call.
inline ConversionResult convert_auto(std::string_view text, RuleSet rules) {
    return rules == RuleSet::standard ? convert_auto(text) : detail::convert_auto_extended(text);
}
inline ConversionResult convert_force_pack(std::string_view text, RuleSet rules) {
    return rules == RuleSet::standard ? convert_force_pack(text) : detail::convert_force_pack_extended(text);
}
inline ConversionResult convert_force_unpack(std::string_view text, RuleSet rules) {
    return rules == RuleSet::standard ? convert_force_unpack(text) : detail::convert_force_unpack_extended(text);
}
std::vector<ConversionResult> convert_many(std::span<const std::string> lines, RuleSet rules);
std::vector<ConversionResult> convert_many(std::span<const std::string_view> lines, RuleSet rules);

// The unpack chain: reads `text` as a packed designation. Fails with the message of the row that ended the chain,
// or "Eingabe ist keine bekannte packed designation." when no row takes the text.
Expected<ConversionResult> unpack_packed(std::string_view text);
// The pack chain: reads `text` as an unpacked designation. Fails with the message of the row that ended the chain,
// or "Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung." when no row takes the text.
Expected<ConversionResult> pack_unpacked(std::string_view text);

// ---------------------------------------------------------------------------------------------------------------
// Base-62 digits and permanent minor-planet numbers

// The base-62 digit alphabet; a character's value is its position.
inline constexpr std::string_view BASE62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The largest number with a packed form: 620000 + 62^4 - 1.
inline constexpr std::int64_t MAX_MINOR_NUMBER = 15396335;

// The value 0 to 61 of a base-62 digit.
Expected<int> base62_value(char32_t c);
// The digit of a value 0 to 61.
Expected<char> base62_char(std::int64_t value);
// `value` in exactly `width` base-62 digits, padded with "0".
Expected<std::string> encode_base62_fixed(std::int64_t value, int width);
// The value of a text of base-62 digits (the empty text is 0). A value beyond 64 bits is refused.
Expected<std::uint64_t> decode_base62(std::string_view digits);

// The packed form of a permanent number: five digits, a block letter and four digits, or "~" and four base-62
// digits. Fails below 1 and above 15396335.
Expected<std::string> pack_minor_number(std::int64_t number);

struct UnpackedMinorNumber {
    std::int64_t number = 0;
    NoteList notes;
    Term status = STATUS_OK;  // "ok", or "ambiguous" for five digits that read the same unpacked
    friend bool operator==(const UnpackedMinorNumber&, const UnpackedMinorNumber&) = default;
};
// The number of a packed permanent number (the text is trimmed first).
Expected<UnpackedMinorNumber> unpack_minor_number(std::string_view text);

// ---------------------------------------------------------------------------------------------------------------
// Provisional minor-planet designations (and the century code and sequence code that comets share)

// The 24 half-month letters: "A" to "Y" without "I".
inline constexpr std::string_view HALF_MONTHS = "ABCDEFGHJKLMNOPQRSTUVWXY";

struct CenturyCode {
    std::string_view century;  // the first two digits of the year
    char letter;
};
// YEAR_TO_CODE and its inverse CODE_TO_YEAR in one table: century digits and their letter.
inline constexpr std::array<CenturyCode, 4> YEAR_TO_CODE = {{{"18", 'I'}, {"19", 'J'}, {"20", 'K'}, {"21", 'L'}}};

// The century letter and the two-digit year of a year from 1800 to 2199 ("K07" for 2007).
Expected<std::string> year_to_code(std::int64_t year);
// The year of a century letter and two digits ('K', "07" gives 2007).
Expected<int> code_to_year(char32_t letter, std::string_view two_digits);
// The two-character packed form of a sequence number 0 to 619.
Expected<std::string> pack_two_digit_sequence(std::int64_t number);
// The sequence number of a base-62 digit followed by a decimal digit.
Expected<int> unpack_two_digit_sequence(std::string_view code);

// Year, half-month letter, second letter and sequence number, packed into seven characters ("K07Tf8A").
Expected<std::string> pack_provisional_minor(std::int64_t year, std::string_view half_month,
                                             std::string_view second_letter, std::int64_t sequence);
struct UnpackedDesignation {
    std::string text;
    NoteList notes;
    friend bool operator==(const UnpackedDesignation&, const UnpackedDesignation&) = default;
};
// "K07Tf8A" gives "2007 TA418" and no notes.
Expected<UnpackedDesignation> unpack_provisional_minor(std::string_view text);

// The parts of an unpacked provisional designation; letters as typed (ASCII).
struct ProvisionalParts {
    int year = 0;
    char half_month = 0;
    char second_letter = 0;
    int sequence = 0;
    friend bool operator==(const ProvisionalParts&, const ProvisionalParts&) = default;
};
Expected<ProvisionalParts> parse_unpacked_provisional_minor(std::string_view text);

// ---------------------------------------------------------------------------------------------------------------
// Comets

// A number 1 to 9999 and "P" or "D" packed into five characters ("0067P").
Expected<std::string> pack_numbered_comet(std::int64_t number, std::string_view type_letter);
// "0067P" gives "67P".
Expected<std::string> unpack_numbered_comet(std::string_view text);
// Packs a provisional comet designation: seven characters, or eight with a type letter ("CK23S030").
Expected<std::string> pack_comet_designation(std::int64_t year, std::string_view half_month, std::int64_t sequence,
                                             std::string_view fragment = {}, std::string_view type_letter = {});
// "CK23S030" gives "C/2023 S3" and no notes.
Expected<UnpackedDesignation> unpack_comet_designation(std::string_view text);

// The parts of an unpacked comet designation; letters as typed (ASCII), 0 where absent.
struct CometParts {
    int year = 0;
    char half_month = 0;
    int sequence = 0;
    char fragment = 0;
    char type_letter = 0;
    friend bool operator==(const CometParts&, const CometParts&) = default;
};
Expected<CometParts> parse_unpacked_comet(std::string_view text);

// ---------------------------------------------------------------------------------------------------------------
// Planetary satellites

struct PlanetName {
    char code;
    std::string_view name;
};
// Planet codes and the German names written in unpacked output.
inline constexpr std::array<PlanetName, 7> PLANETS_DE = {{{'E', "Erde"},
                                                          {'M', "Mars"},
                                                          {'J', "Jupiter"},
                                                          {'S', "Saturn"},
                                                          {'U', "Uranus"},
                                                          {'N', "Neptun"},
                                                          {'P', "Pluto"}}};
// Planet names accepted when packing, in small letters.
inline constexpr std::array<PlanetName, 9> PLANET_NAME_TO_CODE = {{{'E', "erde"},
                                                                   {'E', "earth"},
                                                                   {'M', "mars"},
                                                                   {'J', "jupiter"},
                                                                   {'S', "saturn"},
                                                                   {'U', "uranus"},
                                                                   {'N', "neptun"},
                                                                   {'N', "neptune"},
                                                                   {'P', "pluto"}}};

struct RomanNumeral {
    std::string_view numeral;
    int value;
};
// Roman numerals, greatest first.
inline constexpr std::array<RomanNumeral, 13> ROMAN_VALUES = {{{"M", 1000},
                                                               {"CM", 900},
                                                               {"D", 500},
                                                               {"CD", 400},
                                                               {"C", 100},
                                                               {"XC", 90},
                                                               {"L", 50},
                                                               {"XL", 40},
                                                               {"X", 10},
                                                               {"IX", 9},
                                                               {"V", 5},
                                                               {"IV", 4},
                                                               {"I", 1}}};

// The canonical Roman numeral of 1 to 999.
Expected<std::string> int_to_roman(std::int64_t number);
// The value of a canonical Roman numeral in any case, 1 to 999.
Expected<int> roman_to_int(std::string_view numeral);
// A planet code and a number 1 to 999 packed into five characters ("J013S").
Expected<std::string> pack_satellite(std::string_view planet_code, std::int64_t number);
// "J013S" gives "Jupiter XIII".
Expected<std::string> unpack_satellite(std::string_view text);

struct SatelliteParts {
    char planet_code = 0;  // a capital
    int number = 0;        // not range-tested
    friend bool operator==(const SatelliteParts&, const SatelliteParts&) = default;
};
Expected<SatelliteParts> parse_unpacked_satellite(std::string_view text);

// ---------------------------------------------------------------------------------------------------------------
// Unicode text helpers

namespace detail {
bool is_white_space_beyond_ascii(char32_t c) noexcept;
int digit_value_beyond_ascii(char32_t c) noexcept;
}  // namespace detail

// True for the 29 white-space characters.
inline bool is_white_space(char32_t c) noexcept {
    if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    return detail::is_white_space_beyond_ascii(c);
}
// The value 0 to 9 of any Unicode decimal digit (category Nd), or -1.
inline int digit_value(char32_t c) noexcept {
    if (c < 0x80) return (c >= U'0' && c <= U'9') ? static_cast<int>(c - U'0') : -1;
    return detail::digit_value_beyond_ascii(c);
}
namespace detail {
std::string_view trim_slow(std::string_view text) noexcept;
}
// `text` without white space at either end (a view into `text`).
inline std::string_view trim(std::string_view text) noexcept {
    // Most texts start and end with a printable ASCII character and need no decoding.
    const auto printable = [](char c) { return c > ' ' && c < 0x7F; };
    if (!text.empty() && printable(text.front()) && printable(text.back())) return text;
    return detail::trim_slow(text);
}
// `text` trimmed, with every inner run of white space replaced by one blank.
std::string normalize_white_space(std::string_view text);
// `bytes` as valid UTF-8: every ill-formed sequence becomes U+FFFD, one per maximal subpart. A valid text comes
// back unchanged.
std::string to_valid_utf8(std::string_view bytes);
// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes) noexcept;
// The byte offset of the first ill-formed sequence in `bytes`, or npos.
std::size_t first_invalid_utf8(std::string_view bytes) noexcept;
struct Utf8Sequence {
    std::size_t length;  // bytes of the sequence, or of its maximal subpart when it is ill-formed (at least 1)
    bool valid;
};
// The UTF-8 sequence that starts at `pos` (inside `bytes`).
Utf8Sequence utf8_sequence_at(std::string_view bytes, std::size_t pos) noexcept;
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t c);
// `text` with the ASCII capitals turned into small letters; every other byte as it is. Names compared without
// regard to case (column names, element names, encodings) are compared this way.
std::string ascii_lower(std::string_view text);

}  // namespace mpc_packed
