// The English catalogue: every text Orvel shows in English, by code.
#include "detail/entries.hpp"

namespace mpc_messages::detail {
namespace {

constexpr Table<Term> TERMS = {{
    {Term::none, ""},
    {Term::ok, "ok"},
    {Term::ambiguous, "ambiguous"},
    {Term::error, "error"},
    {Term::pack, "pack"},
    {Term::unpack, "unpack"},
    {Term::numbered_minor_planet, "numbered minor planet"},
    {Term::provisional_minor_planet, "provisional minor planet"},
    {Term::comet, "comet"},
    {Term::numbered_periodic_comet, "numbered periodic comet"},
    {Term::planetary_satellite, "planetary satellite"},
    {Term::packed, "packed"},
    {Term::unpacked, "unpacked"},
    {Term::packed_comet_number, "packed comet number"},
    {Term::packed_satellite, "packed satellite"},
    {Term::numbered_interstellar_object, "numbered interstellar object"},
}};
static_assert(in_code_order(TERMS));

// The empty input's message and the note on small numbers are German on purpose too, as the reasons below.
constexpr Table<Message> MESSAGES = {{
    {Message::none, ""},
    {Message::success, "Conversion successful."},
    {Message::empty_input, AS_GERMAN},
    {Message::identical, "Packed and unpacked are identical here."},
    {Message::already_packed, "Input was already packed; returned unchanged."},
    {Message::already_unpacked, "Input was already unpacked; returned unchanged."},
    {Message::not_convertible, "Not safely convertible."},
    {Message::not_packable, "Not safely packable."},
    {Message::not_unpackable, "Not safely unpackable."},
}};
static_assert(in_code_order(MESSAGES));

constexpr Table<Note> NOTES = {{
    {Note::ambiguous_number, AS_GERMAN},
    {Note::not_a_packed_designation, "Do not treat as a valid MPC packed designation."},
    {Note::extended_form, "Extended MPC form."},
}};
static_assert(in_code_order(NOTES));

constexpr Table<Check> CHECKS = {{
    {Check::packed, "packed check"},
    {Check::unpacked, "unpacked check"},
}};
static_assert(in_code_order(CHECKS));

// The reasons are German on purpose (AS_GERMAN: the German catalogue's text): the English table quotes the
// codec's checks as they are worded, double full stops included. Only the survey designation's reason, which
// names a remedy the reader must understand, is English.
constexpr Table<Reason> REASONS = {{
    {Reason::none, ""},
    {Reason::empty_input, AS_GERMAN},
    {Reason::no_known_packed, AS_GERMAN},
    {Reason::no_packable_unpacked, AS_GERMAN},
    {Reason::no_extended_packed, AS_GERMAN},
    {Reason::no_extended_unpacked, AS_GERMAN},
    {Reason::survey_designation,
     "Input is a survey designation (P-L, T-1, T-2, T-3), not a minor-planet number with a name; the extended MPC "
     "forms convert it."},
    {Reason::comet_number_range, AS_GERMAN},
    {Reason::numbered_comet_type, AS_GERMAN},
    {Reason::not_packed_numbered_comet, AS_GERMAN},
    {Reason::zero_comet_number, AS_GERMAN},
    {Reason::comet_half_month, AS_GERMAN},
    {Reason::comet_sequence_range, AS_GERMAN},
    {Reason::comet_fragment_letter, AS_GERMAN},
    {Reason::comet_type, AS_GERMAN},
    {Reason::not_packed_comet, AS_GERMAN},
    {Reason::not_unpacked_comet, AS_GERMAN},
    {Reason::half_month, AS_GERMAN},
    {Reason::extended_second_letter, AS_GERMAN},
    {Reason::extended_year_range, AS_GERMAN},
    {Reason::extended_cycle_start, AS_GERMAN},
    {Reason::extended_beyond_zzzz, AS_GERMAN},
    {Reason::not_packed_extended_provisional, AS_GERMAN},
    {Reason::number_above_tilde_range, AS_GERMAN},
    {Reason::unknown_base62_character, AS_GERMAN},
    {Reason::base62_value_range, AS_GERMAN},
    {Reason::negative_base62, AS_GERMAN},
    {Reason::base62_width, AS_GERMAN},
    {Reason::base62_too_large, AS_GERMAN},
    {Reason::minor_number_start, AS_GERMAN},
    {Reason::zero_minor_number, AS_GERMAN},
    {Reason::not_packed_minor_number, AS_GERMAN},
    {Reason::year_range, AS_GERMAN},
    {Reason::unknown_year_code, AS_GERMAN},
    {Reason::sequence_range, AS_GERMAN},
    {Reason::packed_sequence, AS_GERMAN},
    {Reason::second_letter, AS_GERMAN},
    {Reason::not_packed_provisional, AS_GERMAN},
    {Reason::not_unpacked_provisional, AS_GERMAN},
    {Reason::satellite_range, AS_GERMAN},
    {Reason::roman_numeral, AS_GERMAN},
    {Reason::unknown_planet_code, AS_GERMAN},
    {Reason::not_packed_satellite, AS_GERMAN},
    {Reason::zero_satellite, AS_GERMAN},
    {Reason::not_unpacked_satellite, AS_GERMAN},
    {Reason::unknown_planet, AS_GERMAN},
}};
static_assert(in_code_order(REASONS));

constexpr Table<Field> FIELDS = {{
    {Field::input, "Input"},
    {Field::status, "Status"},
    {Field::direction, "Direction"},
    {Field::object_type, "Object type"},
    {Field::input_form, "Input form"},
    {Field::output_form, "Output form"},
    {Field::output, "Output"},
    {Field::note, "Note"},
}};
static_assert(in_code_order(FIELDS));

constexpr Table<ImportProblem> IMPORT_PROBLEMS = {{
    {ImportProblem::invalid_utf8, "{file} is not valid UTF-8{place}."},
    {ImportProblem::invalid_json, "{file} is not a valid JSON document{place}: {detail}"},
    {ImportProblem::invalid_xml, "{file} is not a valid XML document{place}: {detail}"},
    {ImportProblem::too_deep, "{file} is nested too deeply{place}."},
    {ImportProblem::too_large, "{file} holds more distinct candidates than the import keeps in memory ({detail})."},
    {ImportProblem::changed, "{file}: the file changed while it was read."},
    {ImportProblem::damaged_archive, "{file} is damaged at byte {offset} of its compressed data: {detail}"},
    {ImportProblem::unsupported_archive, "{file} cannot be read: this Orvel was built without {detail} support."},
    {ImportProblem::not_text, "{file} is not a text file."},
    {ImportProblem::input_too_large, "{file}: the input is larger than the import holds at once ({detail})."},
    {ImportProblem::expanded_too_large, "{file}: the input is larger than decompressed input may be ({detail})."},
}};
static_assert(in_code_order(IMPORT_PROBLEMS));

constexpr Table<FileKind> FILE_KINDS = {{
    {FileKind::json, "JSON"},
    {FileKind::xml, "XML/ADES XML"},
    {FileKind::obs80, "OBS80"},
    {FileKind::ades_table, "ADES table"},
    {FileKind::table, "table"},
    {FileKind::text, "text"},
    {FileKind::mpcorb, "MPCORB"},
}};
static_assert(in_code_order(FILE_KINDS));

constexpr Table<ImportText> IMPORT_TEXTS = {{
    {ImportText::place_in_line, " (line {line}, byte {offset})"},
    {ImportText::place, " (byte {offset})"},
    {ImportText::summary,
     "{format} detected: {rows} rows/records read, {candidates} candidates found, {recognized} designations "
     "recognized, {duplicates} duplicates removed, {rejected} candidates rejected{examples}."},
    {ImportText::examples, " (for example {examples})"},
}};
static_assert(in_code_order(IMPORT_TEXTS));

}  // namespace

const Catalogue ENGLISH = {TERMS, MESSAGES, NOTES, CHECKS, REASONS, FIELDS, IMPORT_PROBLEMS, FILE_KINDS, IMPORT_TEXTS};

}  // namespace mpc_messages::detail
