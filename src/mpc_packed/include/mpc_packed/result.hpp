// The outcome of a conversion and its vocabularies: status, direction, object type and form words, the fixed
// messages, the codec's error value, and the row that the tables and result files are made from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "mpc_packed/expected.hpp"
#include "mpc_packed/text.hpp"

namespace mpc_packed {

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
// Why the standard rules refuse a survey designation such as "3138 T-1", which would otherwise read as the number
// of another minor planet followed by a name.
inline constexpr std::string_view MSG_SURVEY_DESIGNATION =
    "Eingabe ist eine Durchmusterungsbezeichnung (P-L, T-1, T-2, T-3), keine Kleinplanetennummer mit Namen; die "
    "erweiterten "
    "MPC-Formen wandeln sie um.";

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

}  // namespace mpc_packed
