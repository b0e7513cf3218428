// The English catalogue: every text Orvel shows in English, by code.
#include "detail/entries.hpp"

namespace mpc_messages::detail {
namespace {

// An entry's place in the table is its code's number, so a text can be found by index without a
// search. Term::none stands for 0 and has an empty text, which makes a value-initialized Term
// render as nothing. The outer braces are those of std::array, the inner ones those of the array
// it holds. The length comes from Term::last_, so a surplus line does not compile.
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
// Swapping the lines of pack (4) and unpack (5) would put code 5 at index 4, and the build stops
// here. Dropping the line of comet (8) moves numbered_periodic_comet (9) into index 8 and is
// refused the same way. A new Term therefore needs its line at the enum's position, and last_ has
// to name the highest code.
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
    {Message::missing_value, "Missing value."},
}};
// The check compares codes and does not look at texts, so an entry with AS_GERMAN passes just as
// one with English words does. Whether a message is meant to stay German has to be decided in the
// table itself.
static_assert(in_code_order(MESSAGES));

// Note has no code for "no note": 0 is ambiguous_number, a real text. A value-initialized Note
// thus already names a note, and code that has none to show must express that in some other way
// than by a Note of 0.
constexpr Table<Note> NOTES = {{
    {Note::ambiguous_number, AS_GERMAN},
    {Note::not_a_packed_designation, "Do not treat as a valid MPC packed designation."},
    {Note::extended_form, "Extended MPC form."},
}};
// With three codes, leaving out the middle line would give the codes 0, 2 and 0: extended_form
// slides to index 1, and the last place is filled with a default entry of code 0. The loop stops
// at index 1, where 2 != 1.
static_assert(in_code_order(NOTES));

// These are labels inside an error message, so they carry neither a colon nor a full stop; the
// pattern described at append_message supplies both. With the lead "Not safely convertible." and
// the packed check run first, the message begins "Not safely convertible. packed check: " and goes
// on with the first reason.
constexpr Table<Check> CHECKS = {{
    {Check::packed, "packed check"},
    {Check::unpacked, "unpacked check"},
}};
// This order is the enum's and says nothing about which check runs first. The mode decides that,
// and append_message names the checks in the order they ran.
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
// As nearly all entries hold the same AS_GERMAN, a line lost or misplaced here would hardly show
// to the eye, yet it would move the one English text, survey_designation (6), to another reason.
// When a reason gets an English text of its own, its values still arrive in the order in which the
// German text names them, as append_reason requires; the survey text has no places to fill and is
// not affected.
static_assert(in_code_order(REASONS));

// Each field has a label here, the two forms included, although the window shows no column for
// them and FIELD_HELP leaves their help empty. The labels and the help share the enum Field and so
// have the same table type, which the compiler cannot tell apart.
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
// A new Field lengthens both this table and FIELD_HELP, since both take their size from
// code_count<Field>. Each has its own assertion, so the build fails until both have the new line.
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
// The names in braces are not checked. A place misspelled as {files} would compile, and
// append_named, finding no value of that name, would leave it in the text for the reader to see.
// Names have to match those the code that fills the text passes.
static_assert(in_code_order(IMPORT_PROBLEMS));

// The kinds are bare names without an article or a full stop, so that they fit into a sentence
// such as "{format} detected: ...". There is no code for an unknown kind: 0 is JSON, and a
// value-initialized FileKind therefore reads as JSON.
constexpr Table<FileKind> FILE_KINDS = {{
    {FileKind::json, "JSON"},
    {FileKind::xml, "XML/ADES XML"},
    {FileKind::obs80, "OBS80"},
    {FileKind::ades_table, "ADES table"},
    {FileKind::table, "table"},
    {FileKind::text, "text"},
    {FileKind::mpcorb, "MPCORB"},
}};
// The lines cannot be sorted for reading. In alphabetical order "ADES table" would come first and
// put code 3 at index 0, which is refused here.
static_assert(in_code_order(FILE_KINDS));

// Three of these are fragments that open with a space and are joined to the word before them. The
// name {examples} occurs on two levels: the fragment takes the list, and the summary takes the
// finished fragment. The fragment has to be filled first, because append_named does not search an
// inserted value for names. With the list "X7" the summary ends in "candidates rejected (for
// example X7)."; with an empty fragment it ends in "candidates rejected."
constexpr Table<ImportText> IMPORT_TEXTS = {{
    {ImportText::place_in_line, " (line {line}, byte {offset})"},
    {ImportText::place, " (byte {offset})"},
    {ImportText::summary,
     "{format} detected: {rows} rows/records read, {candidates} candidates found, {recognized} designations "
     "recognized, {duplicates} duplicates removed, {rejected} candidates rejected{examples}."},
    {ImportText::examples, " (for example {examples})"},
}};
// A long text is split into adjacent literals, which the compiler joins without adding anything,
// so the space at a seam must be inside one of the pieces. A comma between two pieces does not
// compile, because an Entry has just two members.
static_assert(in_code_order(IMPORT_TEXTS));

// The help of each column heading; the forms are no column of the window.
constexpr Table<Field> FIELD_HELP = {{
    {Field::input, "Original input line; sorted alphabetically."},
    {Field::status, "ok, ambiguous or error; sorted by processing status."},
    {Field::direction, "Detected direction: pack or unpack."},
    {Field::object_type, "Detected MPC object class; sorted by type."},
    {Field::input_form, ""},
    {Field::output_form, ""},
    {Field::output, "Expected opposite representation; sorted by generated text."},
    {Field::note, "Validation note, ambiguity or error reason; sorted by note."},
}};
// The two empty lines for input_form (4) and output_form (5) must stay. Without them the help of
// output (6) would slide to index 4 and the table would be refused.
static_assert(in_code_order(FIELD_HELP));

// A text ending in _one is the singular of the text before it and writes its 1 out, so it has no
// place for the count; the caller picks between the two. Some texts are continuations:
// repeats_dropped starts with a space to follow a finished sentence, and rows_selected starts with
// a comma, giving "12 of 40 rows, 3 selected". Characters such as "…" take more than one byte in
// UTF-8, so the size of a text is not its width on screen.
constexpr Table<WindowText> WINDOW_TEXTS = {{
    {WindowText::subtitle, "Detect, pack and unpack MPC packed designations"},
    {WindowText::file, "File"},
    {WindowText::load_file, "Load file..."},
    {WindowText::export_, "Export..."},
    {WindowText::copy, "Copy table"},
    {WindowText::exit, "Exit"},
    {WindowText::language, "Language"},
    {WindowText::options, "Options"},
    {WindowText::extended_forms, "Extended MPC forms"},
    {WindowText::help_menu, "Help"},
    {WindowText::help, "Help"},
    {WindowText::open_site, "Open local website"},
    {WindowText::info, "About"},
    {WindowText::input, "Input"},
    {WindowText::results, "Results"},
    {WindowText::convert, "Convert"},
    {WindowText::examples, "Examples"},
    {WindowText::clear, "Clear"},
    {WindowText::copy_button, "Copy"},
    {WindowText::export_button, "Export"},
    {WindowText::site_button, "Website"},
    {WindowText::ready, "Ready."},
    {WindowText::placeholder, "Enter your designation(s) here."},
    {WindowText::converted, "{total} lines processed, {ok} converted, {errors} marked."},
    {WindowText::converted_one, "1 line processed, {ok} converted, {errors} marked."},
    {WindowText::loaded_report, "{name}: {report}"},
    {WindowText::copied, "{count} result rows copied."},
    {WindowText::copied_one, "1 result row copied."},
    {WindowText::no_rows, "There are no result rows yet."},
    {WindowText::saved, "Export saved: {path}"},
    {WindowText::site_missing, "The local website was not found yet."},
    {WindowText::help_text,
     "Enter one MPC designation per line or load a file.\n\n"
     "TXT, CSV, JSON, XML, OBS80 and ADES/PSV are read automatically. For OBS80 the fixed object field is "
     "extracted; for ADES permID, provID and trkSub are considered. Duplicates are removed. After loading, the "
     "status line reports the detected file type, rows read, recognized designations, removed duplicates and "
     "rejected candidates.\n\n"
     "Unsafe tracklet or ADES trkSub values are marked instead of being silently treated as valid OBS80 "
     "designations."},
    // Texts of this program beyond the fixed set: how a failed file or browser is reported.
    {WindowText::load_failed, "The file {name} could not be read:\n{reason}"},
    {WindowText::export_failed, "The file {name} could not be written:\n{reason}"},
    {WindowText::browser_failed, "The local website {path} could not be handed to a web browser."},
    {WindowText::no_display, "Orvel: no display is available for the window."},
    {WindowText::dropped_no_file, "Only files can be dropped here."},
    {WindowText::loaded_many, "{count} files loaded ({names}): {designations} designations."},
    // Long work: its progress, Cancel, and a job refused while another runs.
    {WindowText::convert_tip, "Convert (Ctrl+Enter)"},
    {WindowText::cancel, "Cancel"},
    {WindowText::cancel_tip, "Cancel the running work (Esc)"},
    {WindowText::loading, "Reading {name} …"},
    {WindowText::converting, "Converting …"},
    {WindowText::sorting, "Sorting by {column} …"},
    {WindowText::progress_bytes, "{done} of {total} MB read"},
    {WindowText::progress_read, "{done} MB read"},
    {WindowText::progress_rows, "{done} of {total} rows converted"},
    {WindowText::busy, "Another job is still running. Wait for it or cancel it."},
    {WindowText::repeats_dropped, " {repeats} repeats removed."},
    {WindowText::repeats_dropped_one, " 1 repeat removed."},
    {WindowText::cancelled, "Cancelled; everything stayed as it was."},
    {WindowText::exporting, "Writing {name} …"},
    {WindowText::progress_written, "{done} MB written"},
    // The full report of the last load.
    {WindowText::report, "Report"},
    {WindowText::report_menu, "Report..."},
    {WindowText::report_tip, "Show the whole report of the last loaded file"},
    {WindowText::report_none, "No file has been loaded yet."},
    {WindowText::report_body,
     "File: {name}\nFormat: {format}\nRows/records read: {rows_read}\nCandidates found: {candidates}\n"
     "Designations recognized: {recognized}\nDuplicates removed: {duplicates}\nCandidates rejected: {rejected}"},
    {WindowText::report_rejected, "Rejected candidates:"},
    {WindowText::report_line, "line {line}: {text}"},
    {WindowText::report_more, "… and {count} more"},
    {WindowText::report_too_long, " (too long for a designation: over {limit} KiB)"},
    {WindowText::copy_all, "Copy all"},
    {WindowText::close, "Close"},
    // Failures that are no fault of a file's content.
    {WindowText::out_of_memory, "Not enough memory."},
    {WindowText::unknown_error, "Unknown error."},
    {WindowText::action_failed, "The action could not be completed:\n{reason}"},
    // The tool tips of the buttons.
    {WindowText::examples_tip, "Insert and convert the twenty examples"},
    {WindowText::clear_tip, "Clear the input and the results (Ctrl+Z brings the input back)"},
    {WindowText::copy_tip, "Copy the selected rows, otherwise the whole table (Ctrl+C)"},
    {WindowText::export_tip, "Save the table as CSV, text, JSON, XML, ODS or XLS (Ctrl+S)"},
    {WindowText::site_tip, "Open the manual in the web browser"},
    // The open dialog's second filter.
    {WindowText::all_files, "All files"},
    // The Edit menu, the table's context menu, find and the status filter.
    {WindowText::edit_menu, "Edit"},
    {WindowText::copy_selection, "Copy selection"},
    {WindowText::copy_cell, "Copy cell"},
    {WindowText::copy_row, "Copy rows"},
    {WindowText::copy_column, "Copy column"},
    {WindowText::copy_output, "Copy output only"},
    {WindowText::copied_values, "{count} values copied."},
    {WindowText::copied_values_one, "1 value copied."},
    {WindowText::find, "Find..."},
    {WindowText::find_next, "Find next"},
    {WindowText::find_placeholder, "Find in the table"},
    {WindowText::not_found, "Not found: {text}"},
    {WindowText::found, "Found in row {row}."},
    {WindowText::searching, "Searching for “{text}” …"},
    {WindowText::filter_tip, "Show only rows of this status"},
    {WindowText::filter_all, "All rows"},
    {WindowText::filter_errors, "Errors only"},
    {WindowText::filter_ambiguous, "Ambiguous only"},
    // The permanent counts beside the status line, and the indicator of the extended rules.
    {WindowText::rows_count, "{rows} rows"},
    {WindowText::rows_count_one, "1 row"},
    {WindowText::rows_filtered, "{rows} of {total} rows"},
    {WindowText::rows_selected, ", {selected} selected"},
    {WindowText::extended_on, "Extended rules"},
    {WindowText::extended_tip, "The extended MPC forms are on (Options menu)."},
    // Files opened before.
    {WindowText::recent, "Recent files"},
    {WindowText::recent_clear, "Clear list"},
    {WindowText::recent_none, "(none)"},
    {WindowText::export_name, "results"},
    // Names for screen readers.
    {WindowText::a11y_editor, "Designations input"},
    {WindowText::a11y_table, "Result table"},
    {WindowText::a11y_logo, "Orvel logo"},
    {WindowText::a11y_progress, "Progress of the running work"},
    {WindowText::a11y_status, "Status line"},
    {WindowText::a11y_counts, "Row count"},
    // The About box: the name and version, the contact and the site.
    {WindowText::info_text,
     "{name}\n\nContact: {email}\nWebsite: {website}\n\nPacks and unpacks MPC object designations according to the "
     "rules "
     "of the Minor Planet Center."},
    // What --open-website writes to standard error when there is no local website.
    {WindowText::site_not_found, "Orvel: the local website was not found; looked for {paths}"},
}};
// Two codes may share one English text, as help_menu and help do with "Help"; they stay separate
// so that each language can word them apart. This check does not reach the letters below: whoever
// rewords a button or menu here has to look at its letter in MNEMONICS too. Convert holds C, for
// example, so Clear uses r, and a new wording without an r would need another free letter.
static_assert(in_code_order(WINDOW_TEXTS));

// The letter of each button's and menu's Alt key: the first occurrence of that letter in its text. No two buttons
// or menus share a letter.
constexpr std::array<Mnemonic, 13> MNEMONICS = {{
    {WindowText::file, 'F'},
    {WindowText::edit_menu, 'd'},
    {WindowText::language, 'L'},
    {WindowText::options, 'O'},
    {WindowText::help_menu, 'H'},
    {WindowText::convert, 'C'},
    {WindowText::examples, 'x'},
    {WindowText::clear, 'r'},
    {WindowText::copy_button, 'p'},
    {WindowText::export_button, 'E'},
    {WindowText::site_button, 'W'},
    {WindowText::cancel, 'n'},
    {WindowText::report, 't'},
}};

// The help is one text in both languages (AS_GERMAN: the German catalogue holds it, English beside German).
constexpr Table<ConsoleText> CONSOLE_TEXTS = {{
    {ConsoleText::description, AS_GERMAN},
    {ConsoleText::help_help, AS_GERMAN},
    {ConsoleText::help_convert, AS_GERMAN},
    {ConsoleText::help_input, AS_GERMAN},
    {ConsoleText::help_output, AS_GERMAN},
    {ConsoleText::help_lang, AS_GERMAN},
    {ConsoleText::help_mode, AS_GERMAN},
    {ConsoleText::help_import_report, AS_GERMAN},
    {ConsoleText::help_extended, AS_GERMAN},
    {ConsoleText::help_read_as, AS_GERMAN},
    {ConsoleText::help_format, AS_GERMAN},
    {ConsoleText::exit_statuses, AS_GERMAN},
    // The parser's words, in the language of --lang.
    {ConsoleText::usage, "usage: "},
    {ConsoleText::error_line, "{program}: error: {message}"},
    {ConsoleText::ambiguous_option, "ambiguous option: {option} could match {matches}"},
    {ConsoleText::unexpected_value, "argument {option}: ignored explicit argument {value}"},
    {ConsoleText::value_expected, "argument {option}: expected one argument"},
    {ConsoleText::invalid_choice, "argument {option}: invalid choice: {value} (choose from {choices})"},
    {ConsoleText::unrecognized, "unrecognized arguments: {arguments}"},
    // The console's messages on standard error, after the program's name.
    {ConsoleText::input_unreadable, "the input file {file} could not be read: {reason}"},
    {ConsoleText::input_too_large, "the input file {file} needs more memory than is available"},
    {ConsoleText::result_unwritable, "the result file {file} could not be written: {reason}"},
    {ConsoleText::result_hard_links,
     "the result file {file} was not replaced: it has more than one hard link, and a new file would leave the "
     "other names with the old content; remove the other links or write to another name"},
    {ConsoleText::results_unwritten, "the results could not be written to {target}{reason}"},
    {ConsoleText::standard_output, "standard output"},
    {ConsoleText::standard_error, "standard error"},
    {ConsoleText::descriptor, "descriptor {fd}"},
    {ConsoleText::help_unwritten, "the output could not be written to standard output"},
    {ConsoleText::not_for_terminal,
     "--format {format} is not written to a terminal; redirect standard output to a file or a pipe, or use "
     "-o FILE"},
    {ConsoleText::no_designation, "{source}: no designation found ({why})"},
    {ConsoleText::standard_input, "standard input"},
    {ConsoleText::no_candidates, "no candidates"},
    {ConsoleText::rejected_candidates, "{count} candidates rejected; --import-report lists them"},
    {ConsoleText::rejected_candidate, "{count} candidate rejected; --import-report lists them"},
}};
// Most messages here start in lower case and end without a full stop, since they follow the
// program's name. Others are pieces for their places: "standard input" as {source} and "no
// candidates" as {why} give "standard input: no designation found (no candidates)". In
// results_unwritten {reason} directly follows {target}, so a reason that is given must bring its
// own separator. The plural rejected_candidates stands before its singular, because the enum has
// them in that order.
static_assert(in_code_order(CONSOLE_TEXTS));

}  // namespace

// The initializers follow the order of Catalogue's members. A wrong table is mostly caught by its
// type, but FIELDS (sixth) and FIELD_HELP (tenth) have the same type, and swapping them would
// compile. The spans copy nothing; they point into the tables above, which live as long as the
// program. constinit makes the compiler refuse any initialization at run time, so the catalogue
// can be used even while other static objects are being built. The extern declaration in
// entries.hpp gives this const object external linkage. The span of mnemonics has no fixed length,
// so each language may have its own number of letters.
constinit const Catalogue ENGLISH = {TERMS,        MESSAGES,        NOTES,      CHECKS,       REASONS,
                                     FIELDS,       IMPORT_PROBLEMS, FILE_KINDS, IMPORT_TEXTS, FIELD_HELP,
                                     WINDOW_TEXTS, CONSOLE_TEXTS,   MNEMONICS};

}  // namespace mpc_messages::detail
