// The outcome of a conversion and its vocabularies: status, direction, object type and form words, the messages
// and notes (codes of mpc_messages), the codec's error value, and the row that the tables and result files are
// made from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "mpc_messages/catalogue.hpp"
#include "mpc_packed/expected.hpp"
#include "mpc_packed/text.hpp"

namespace mpc_packed {

// One word of a result's status, direction, object type or form, held as its code so that a result stays small.
class Term {
public:
    using Code = mpc_messages::Term;
    constexpr Term() noexcept = default;
    constexpr Term(Code code) noexcept : code_(code) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] constexpr Code code() const noexcept { return code_; }
    // The word in German, the language of the internal row.
    [[nodiscard]] std::string_view view() const noexcept { return text(Language::de); }
    [[nodiscard]] std::string_view text(Language lang) const noexcept { return mpc_messages::text(lang, code_); }
    operator std::string_view() const noexcept { return view(); }  // NOLINT(google-explicit-constructor)
    [[nodiscard]] constexpr bool empty() const noexcept { return code_ == Code::none; }

    friend constexpr bool operator==(Term, Term) noexcept = default;
    friend bool operator==(Term a, std::string_view b) noexcept { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, Term term);

private:
    Code code_ = Code::none;
};

// Status, direction, object-type and form vocabularies.
inline constexpr Term STATUS_OK{Term::Code::ok};
inline constexpr Term STATUS_AMBIGUOUS{Term::Code::ambiguous};
inline constexpr Term STATUS_ERROR{Term::Code::error};
inline constexpr Term DIRECTION_PACK{Term::Code::pack};
inline constexpr Term DIRECTION_UNPACK{Term::Code::unpack};
inline constexpr Term TYPE_NUMBERED_MINOR{Term::Code::numbered_minor_planet};
inline constexpr Term TYPE_PROVISIONAL_MINOR{Term::Code::provisional_minor_planet};
inline constexpr Term TYPE_COMET{Term::Code::comet};
inline constexpr Term TYPE_NUMBERED_COMET{Term::Code::numbered_periodic_comet};
inline constexpr Term TYPE_SATELLITE{Term::Code::planetary_satellite};
// Only the extended rules give this type (1I, 1I/2017 U1).
inline constexpr Term TYPE_NUMBERED_INTERSTELLAR{Term::Code::numbered_interstellar_object};
inline constexpr Term FORM_PACKED{Term::Code::packed};
inline constexpr Term FORM_UNPACKED{Term::Code::unpacked};
inline constexpr Term FORM_PACKED_COMET_NUMBER{Term::Code::packed_comet_number};
inline constexpr Term FORM_PACKED_SATELLITE{Term::Code::packed_satellite};

// The messages and notes the chains give.
inline constexpr MessageCode MSG_SUCCESS = MessageCode::success;
inline constexpr MessageCode MSG_EMPTY = MessageCode::empty_input;
inline constexpr MessageCode MSG_AMBIGUOUS = MessageCode::identical;
inline constexpr MessageCode MSG_ALREADY_PACKED = MessageCode::already_packed;
inline constexpr MessageCode MSG_ALREADY_UNPACKED = MessageCode::already_unpacked;
inline constexpr Note NOTE_AMBIGUOUS_NUMBER = Note::ambiguous_number;
inline constexpr Note NOTE_NOT_PACKED = Note::not_a_packed_designation;
inline constexpr Note NOTE_EXTENDED = Note::extended_form;

// The outcome of one conversion. An immutable value once made: nothing changes a result after it is returned.
struct ConversionResult {
    std::string input_text;
    std::string output_text;
    QuotedValues quoted;  // the values that the message's reasons name
    Term direction;
    Term object_type;
    Term input_form;
    Term output_form;
    Term status = STATUS_OK;
    Message message;
    NoteList notes;

    // True for status "ok" and "ambiguous".
    [[nodiscard]] bool ok() const noexcept { return status == STATUS_OK || status == STATUS_AMBIGUOUS; }
    // The message in `lang`, with the values it quotes.
    [[nodiscard]] std::string message_text(Language lang = Language::de) const;
    void append_message_text(std::string& out, Language lang) const;
    friend bool operator==(const ConversionResult&, const ConversionResult&) = default;
};

// The codec's only error: a rejection with its reason and the values the reason names. It is a value, not an
// exception class.
struct ConversionError {
    Reason reason = Reason::none;
    QuotedValues values;

    static ConversionError of(Reason reason) noexcept { return {reason, {}}; }
    // The reason's text in `lang`, its values filled in.
    [[nodiscard]] std::string message(Language lang = Language::de) const;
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

// The internal row: the German names of the eight fields of mpc_messages::Field as keys, the note field being the
// message and each note joined by " | ", with blanks and "|" stripped from both ends.
Row result_to_row(const ConversionResult& result);
// The note field of result_to_row alone, in `lang`.
std::string joined_note(const ConversionResult& result, Language lang = Language::de);
void append_joined_note(std::string& out, const ConversionResult& result, Language lang);

}  // namespace mpc_packed
