// The names of the codes, one table per kind of code in the order of its enum.
#include "mpc_messages/names.hpp"

#include <cstddef>

#include "detail/entries.hpp"

namespace mpc_messages {
namespace {

using detail::in_code_order;
using detail::Table;

// Each table pairs an enumerator with its own spelling as text, and the code_name overloads at the
// end use the enumerator's numeric value as the index. The position of a row therefore decides
// which name a code gets: Message::identical is the fourth enumerator, value 3, so its row must be
// the fourth here. A new code needs its row at the same place as in the enum. The strings are what
// other programs compare against, so changing one breaks them even though this code still builds.
constexpr Table<Message> MESSAGE_NAMES = {{
    {Message::none, "none"},
    {Message::success, "success"},
    {Message::empty_input, "empty_input"},
    {Message::identical, "identical"},
    {Message::already_packed, "already_packed"},
    {Message::already_unpacked, "already_unpacked"},
    {Message::not_convertible, "not_convertible"},
    {Message::not_packable, "not_packable"},
    {Message::not_unpackable, "not_unpackable"},
    {Message::missing_value, "missing_value"},
}};
// Checked while compiling, because the lookup reads only the text of a row and would return a
// wrong name without noticing that the row's code differs.
static_assert(in_code_order(MESSAGE_NAMES));

// Note has no none, so value 0 is already a real note, ambiguous_number.
constexpr Table<Note> NOTE_NAMES = {{
    {Note::ambiguous_number, "ambiguous_number"},
    {Note::not_a_packed_designation, "not_a_packed_designation"},
    {Note::extended_form, "extended_form"},
}};
static_assert(in_code_order(NOTE_NAMES));

// Some names also occur in another table: "empty_input" and "none" are both a Message and a
// Reason, so a name identifies a code only together with its kind. The enumerator last_ shares the
// value of unknown_planet and so needs no row of its own.
constexpr Table<Reason> REASON_NAMES = {{
    {Reason::none, "none"},
    {Reason::empty_input, "empty_input"},
    {Reason::no_known_packed, "no_known_packed"},
    {Reason::no_packable_unpacked, "no_packable_unpacked"},
    {Reason::no_extended_packed, "no_extended_packed"},
    {Reason::no_extended_unpacked, "no_extended_unpacked"},
    {Reason::survey_designation, "survey_designation"},
    {Reason::comet_number_range, "comet_number_range"},
    {Reason::numbered_comet_type, "numbered_comet_type"},
    {Reason::not_packed_numbered_comet, "not_packed_numbered_comet"},
    {Reason::zero_comet_number, "zero_comet_number"},
    {Reason::comet_half_month, "comet_half_month"},
    {Reason::comet_sequence_range, "comet_sequence_range"},
    {Reason::comet_fragment_letter, "comet_fragment_letter"},
    {Reason::comet_type, "comet_type"},
    {Reason::not_packed_comet, "not_packed_comet"},
    {Reason::not_unpacked_comet, "not_unpacked_comet"},
    {Reason::half_month, "half_month"},
    {Reason::extended_second_letter, "extended_second_letter"},
    {Reason::extended_year_range, "extended_year_range"},
    {Reason::extended_cycle_start, "extended_cycle_start"},
    {Reason::extended_beyond_zzzz, "extended_beyond_zzzz"},
    {Reason::not_packed_extended_provisional, "not_packed_extended_provisional"},
    {Reason::number_above_tilde_range, "number_above_tilde_range"},
    {Reason::unknown_base62_character, "unknown_base62_character"},
    {Reason::base62_value_range, "base62_value_range"},
    {Reason::negative_base62, "negative_base62"},
    {Reason::base62_width, "base62_width"},
    {Reason::base62_too_large, "base62_too_large"},
    {Reason::minor_number_start, "minor_number_start"},
    {Reason::zero_minor_number, "zero_minor_number"},
    {Reason::not_packed_minor_number, "not_packed_minor_number"},
    {Reason::year_range, "year_range"},
    {Reason::unknown_year_code, "unknown_year_code"},
    {Reason::sequence_range, "sequence_range"},
    {Reason::packed_sequence, "packed_sequence"},
    {Reason::second_letter, "second_letter"},
    {Reason::not_packed_provisional, "not_packed_provisional"},
    {Reason::not_unpacked_provisional, "not_unpacked_provisional"},
    {Reason::satellite_range, "satellite_range"},
    {Reason::roman_numeral, "roman_numeral"},
    {Reason::unknown_planet_code, "unknown_planet_code"},
    {Reason::not_packed_satellite, "not_packed_satellite"},
    {Reason::zero_satellite, "zero_satellite"},
    {Reason::not_unpacked_satellite, "not_unpacked_satellite"},
    {Reason::unknown_planet, "unknown_planet"},
}};
// With this many rows a swapped pair is easy to miss by eye; a reason inserted in the middle of
// the enum shifts the index of every later one.
static_assert(in_code_order(REASON_NAMES));

// No row stands for success: value 0 is invalid_utf8, so a zero code must not be read as "no
// problem".
constexpr Table<ImportProblem> IMPORT_PROBLEM_NAMES = {{
    {ImportProblem::invalid_utf8, "invalid_utf8"},
    {ImportProblem::invalid_json, "invalid_json"},
    {ImportProblem::invalid_xml, "invalid_xml"},
    {ImportProblem::too_deep, "too_deep"},
    {ImportProblem::too_large, "too_large"},
    {ImportProblem::changed, "changed"},
    {ImportProblem::damaged_archive, "damaged_archive"},
    {ImportProblem::unsupported_archive, "unsupported_archive"},
    {ImportProblem::not_text, "not_text"},
    {ImportProblem::input_too_large, "input_too_large"},
    {ImportProblem::expanded_too_large, "expanded_too_large"},
}};
static_assert(in_code_order(IMPORT_PROBLEM_NAMES));

}  // namespace

// The code must be one of the enum's values, since the index is not checked at run time. The view
// points to constant data that lives as long as the program, so callers may keep it.
std::string_view code_name(Message code) noexcept {
    return MESSAGE_NAMES[static_cast<std::size_t>(code)].text;
}
std::string_view code_name(Note code) noexcept {
    return NOTE_NAMES[static_cast<std::size_t>(code)].text;
}
std::string_view code_name(Reason code) noexcept {
    return REASON_NAMES[static_cast<std::size_t>(code)].text;
}
std::string_view code_name(ImportProblem code) noexcept {
    return IMPORT_PROBLEM_NAMES[static_cast<std::size_t>(code)].text;
}

}  // namespace mpc_messages
