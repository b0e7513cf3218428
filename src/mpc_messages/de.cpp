// The German catalogue: every text Orvel shows in German, by code.
#include "detail/entries.hpp"

namespace mpc_messages::detail {
namespace {

// Holds the German wording in one constant table per kind of code and joins the tables into GERMAN
// at the end. The lookup in catalogue.cpp takes a code's numeric value as the row index and does
// not read the code stored in the row, so each table has to follow its enum; the static_assert
// behind each one stops the build when its check fails. Names in braces are places for
// append_named and must match the names the caller passes. GERMAN is also the fallback for a row
// that another language leaves null, and its reasons fix the order in which values are read.
constexpr Table<Term> TERMS = {{
    {Term::none, ""},
    {Term::ok, "ok"},
    {Term::ambiguous, "ambiguous"},
    {Term::error, "error"},
    {Term::pack, "pack"},
    {Term::unpack, "unpack"},
    {Term::numbered_minor_planet, "nummerierter Kleinplanet"},
    {Term::provisional_minor_planet, "provisorischer Kleinplanet"},
    {Term::comet, "Komet"},
    {Term::numbered_periodic_comet, "nummerierter periodischer Komet"},
    {Term::planetary_satellite, "Planetensatellit"},
    {Term::packed, "packed"},
    {Term::unpacked, "unpacked"},
    {Term::packed_comet_number, "packed comet number"},
    {Term::packed_satellite, "packed satellite"},
    {Term::numbered_interstellar_object, "nummeriertes interstellares Objekt"},
}};
// A row left out or moved would shift the texts without any error at run time: were the row of
// Term::ambiguous missing, its lookup would land on the next one and give "error". A new Term
// therefore needs its row at the place of its value, not simply at the end of the list.
static_assert(in_code_order(TERMS));

// append_message puts only a blank between one of the error texts and the check that follows, so
// these rows bring their own full stop. A failed packing thus begins "Nicht sicher packbar.
// Unpacked-Prüfung: " and goes on with the first reason.
constexpr Table<Message> MESSAGES = {{
    {Message::none, ""},
    {Message::success, "Umwandlung erfolgreich."},
    {Message::empty_input, "Leere Eingabe."},
    {Message::identical, "Packed und ungepackt sind hier identisch."},
    {Message::already_packed, "Eingabe war bereits packed; unverändert ausgegeben."},
    {Message::already_unpacked, "Eingabe war bereits ungepackt; unverändert ausgegeben."},
    {Message::not_convertible, "Nicht sicher umwandelbar."},
    {Message::not_packable, "Nicht sicher packbar."},
    {Message::not_unpackable, "Nicht sicher entpackbar."},
    {Message::missing_value, "Fehlender Wert."},
}};
// A further message that should show reasons needs more than a row here: append_message names
// not_convertible, not_packable and not_unpackable one by one, and for a code outside that list it
// drops both reasons and their values.
static_assert(in_code_order(MESSAGES));

// Unlike TERMS, MESSAGES and REASONS, this table has no `none` row with an empty text, so a caller
// with no note to show has no code to look up and must leave the call out.
constexpr Table<Note> NOTES = {{
    {Note::ambiguous_number, "Zahl unter 100000: packed und ungepackt sehen identisch aus."},
    {Note::not_a_packed_designation, "Nicht als gültige MPC packed designation behandeln."},
    {Note::extended_form, "Erweiterte MPC-Form."},
}};
static_assert(in_code_order(NOTES));

// These are labels and carry no punctuation, because append_message writes ": " behind them. Both
// appear in an error message, once each; the message code decides which comes first, so neither
// wording may rely on being the first or the second.
constexpr Table<Check> CHECKS = {{
    {Check::packed, "Packed-Prüfung"},
    {Check::unpacked, "Unpacked-Prüfung"},
}};
static_assert(in_code_order(CHECKS));

// The order of the places within a row matters beyond German. append_reason hands the values to
// the names of the German text from left to right, whatever language is shown, so writing {width}
// before {value} in base62_width would swap the two numbers in each language. To reword such a
// row, keep its places in the same order, or change the order of the values where they are made as
// well. The names must also stay the same as in the other catalogues, or a place there finds no
// value and is printed with its braces.
constexpr Table<Reason> REASONS = {{
    {Reason::none, ""},
    {Reason::empty_input, "Leere Eingabe."},
    {Reason::no_known_packed, "Eingabe ist keine bekannte packed designation."},
    {Reason::no_packable_unpacked, "Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung."},
    {Reason::no_extended_packed, "Eingabe ist keine erweiterte packed designation."},
    {Reason::no_extended_unpacked, "Eingabe ist keine erweiterte ungepackte MPC-Bezeichnung."},
    {Reason::survey_designation,
     "Eingabe ist eine Durchmusterungsbezeichnung (P-L, T-1, T-2, T-3), keine Kleinplanetennummer mit Namen; die "
     "erweiterten MPC-Formen wandeln sie um."},
    {Reason::comet_number_range, "Nummerierte Kometen müssen im Bereich 1 bis 9999 liegen."},
    {Reason::numbered_comet_type, "Nummerierte periodische Kometen verwenden P oder D."},
    {Reason::not_packed_numbered_comet, "Kein gepackter nummerierter periodischer Komet."},
    {Reason::zero_comet_number, "0000P/0000D ist keine gültige Kometennummer."},
    {Reason::comet_half_month, "Ungültiger Halbmonatsbuchstabe für Kometen."},
    {Reason::comet_sequence_range, "Kometen-Laufnummer muss im Bereich 0 bis 619 liegen."},
    {Reason::comet_fragment_letter, "Kometenfragment muss ein Buchstabe sein."},
    {Reason::comet_type, "Kometentyp muss C, P, D oder X sein."},
    {Reason::not_packed_comet, "Keine gepackte Kometenbezeichnung."},
    {Reason::not_unpacked_comet, "Keine ungepackte Kometenbezeichnung."},
    {Reason::half_month, "Ungültiger Halbmonatsbuchstabe."},
    {Reason::extended_second_letter, "Der zweite Buchstabe der erweiterten Form muss A bis Z ohne I sein."},
    {Reason::extended_year_range, "Jahr muss für die erweiterte provisorische Form zwischen 2000 und 2061 liegen."},
    {Reason::extended_cycle_start, "Die erweiterte provisorische Form beginnt bei Zyklus 620."},
    {Reason::extended_beyond_zzzz,
     "Zyklus und zweiter Buchstabe gehen über zzzz hinaus (größte Bezeichnung: Zyklus 591673 mit L)."},
    {Reason::not_packed_extended_provisional, "Keine gepackte erweiterte provisorische Bezeichnung."},
    {Reason::number_above_tilde_range, "Nummer {number} ist größer als der vierstellige Tilde-Base62-Bereich."},
    {Reason::unknown_base62_character, "Unbekanntes Base62-Zeichen: {character}"},
    {Reason::base62_value_range, "Base62-Wert außerhalb des Bereichs: {value}"},
    {Reason::negative_base62, "Negative Werte können nicht Base62-kodiert werden."},
    {Reason::base62_width, "Wert {value} passt nicht in {width} Base62-Stellen."},
    {Reason::base62_too_large, "Base62-Wert ist zu groß."},
    {Reason::minor_number_start, "Kleinplanetennummern beginnen bei 1."},
    {Reason::zero_minor_number, "00000 ist keine gültige permanente Kleinplanetennummer."},
    {Reason::not_packed_minor_number, "Keine gepackte permanente Kleinplanetennummer."},
    {Reason::year_range, "Jahr muss zwischen 1800 und 2199 liegen."},
    {Reason::unknown_year_code, "Unbekannter Jahrescode."},
    {Reason::sequence_range, "Laufende Nummer muss im Bereich 0 bis 619 liegen."},
    {Reason::packed_sequence, "Gepackte laufende Nummer muss aus Base62-Zeichen und Ziffer bestehen."},
    {Reason::second_letter, "Ungültiger zweiter Buchstabe."},
    {Reason::not_packed_provisional, "Keine gepackte provisorische Kleinplanetenbezeichnung."},
    {Reason::not_unpacked_provisional, "Keine ungepackte provisorische Kleinplanetenbezeichnung."},
    {Reason::satellite_range, "Satellitennummer muss im Bereich 1 bis 999 liegen."},
    {Reason::roman_numeral, "Ungültige römische Zahl."},
    {Reason::unknown_planet_code, "Unbekannter Planetencode für Satelliten."},
    {Reason::not_packed_satellite, "Keine gepackte Planetensatellitenbezeichnung."},
    {Reason::zero_satellite, "Satellitennummer 000 ist ungültig."},
    {Reason::not_unpacked_satellite, "Keine ungepackte Planetensatellitenbezeichnung."},
    {Reason::unknown_planet, "Unbekannter Planet."},
}};
// The limits quoted in the texts depend on each other. One Base62 character and one digit give 62
// * 10 = 620 sequence numbers, 0 to 619, which is why the extended form begins at cycle 620. With
// 25 second letters (A to Z without I, so A is 0 and L is 10), cycle 591673 with L gives (591673 -
// 620) * 25 + 10 = 14776335, and that is 62^4 - 1, the last value four Base62 characters can hold.
// The texts are plain literals, so a changed limit has to be carried over by hand.
static_assert(in_code_order(REASONS));

// The same Field codes index FIELD_HELP below, so a new field needs a row in both tables: its name
// here, read through text(), and its explanation there, read through help().
constexpr Table<Field> FIELDS = {{
    {Field::input, "Eingabe"},
    {Field::status, "Status"},
    {Field::direction, "Richtung"},
    {Field::object_type, "Objektart"},
    {Field::input_form, "Eingabeform"},
    {Field::output_form, "Ausgabeform"},
    {Field::output, "Ausgabe"},
    {Field::note, "Hinweis"},
}};
static_assert(in_code_order(FIELDS));

// {place} stands right behind a word, with no blank before it, because the place texts in
// IMPORT_TEXTS begin with their own. With " (Zeile 3, Byte 40)" the first row reads "... ist kein
// gültiges UTF-8 (Zeile 3, Byte 40).", and with an empty value it closes up to "UTF-8." without a
// gap. A blank added here would be doubled in the one case and left before the full stop in the
// other.
constexpr Table<ImportProblem> IMPORT_PROBLEMS = {{
    {ImportProblem::invalid_utf8, "{file} ist kein gültiges UTF-8{place}."},
    {ImportProblem::invalid_json, "{file} ist kein gültiges JSON-Dokument{place}: {detail}"},
    {ImportProblem::invalid_xml, "{file} ist kein gültiges XML-Dokument{place}: {detail}"},
    {ImportProblem::too_deep, "{file} ist zu tief verschachtelt{place}."},
    {ImportProblem::too_large,
     "{file} enthält mehr verschiedene Kandidaten, als der Import im Speicher hält ({detail})."},
    {ImportProblem::changed, "{file}: die Datei wurde während des Lesens verändert."},
    {ImportProblem::damaged_archive, "{file} ist beschädigt bei Byte {offset} der komprimierten Daten: {detail}"},
    {ImportProblem::unsupported_archive,
     "{file} kann nicht gelesen werden: dieses Orvel wurde ohne Unterstützung für {detail} gebaut."},
    {ImportProblem::not_text, "{file} ist keine Textdatei."},
    {ImportProblem::input_too_large, "{file}: die Eingabe ist größer, als der Import auf einmal hält ({detail})."},
    {ImportProblem::expanded_too_large,
     "{file}: die Eingabe ist größer, als entpackte Eingaben sein dürfen ({detail})."},
}};
// Three rows speak of size and can't stand in for each other: too_large is about the number of
// different candidates held in memory, input_too_large about input held at one time, and
// expanded_too_large about input after unpacking. damaged_archive has {offset} in its own sentence
// instead of {place}, since its byte counts within the compressed data and not within the text.
static_assert(in_code_order(IMPORT_PROBLEMS));

// The names are bare nouns without an article or full stop, so that they fit into a sentence such
// as "{format} erkannt:" as well as behind a label such as "Format: ".
constexpr Table<FileKind> FILE_KINDS = {{
    {FileKind::json, "JSON"},
    {FileKind::xml, "XML/ADES XML"},
    {FileKind::obs80, "OBS80"},
    {FileKind::ades_table, "ADES-Tabelle"},
    {FileKind::table, "Tabelle"},
    {FileKind::text, "Text"},
    {FileKind::mpcorb, "MPCORB"},
}};
static_assert(in_code_order(FILE_KINDS));

// Apart from the summary, these are pieces to be set into other texts, and each begins with a
// blank for that reason. The summary ends in "verworfen{examples}.", so the piece " (z. B.
// {examples})" goes in before the full stop. The name {examples} occurs at both levels: the inner
// one takes the list itself, the outer one the finished piece, so the inner text has to be filled
// first.
constexpr Table<ImportText> IMPORT_TEXTS = {{
    {ImportText::place_in_line, " (Zeile {line}, Byte {offset})"},
    {ImportText::place, " (Byte {offset})"},
    {ImportText::summary,
     "{format} erkannt: {rows} Zeilen/Datensätze gelesen, {candidates} Kandidaten gefunden, {recognized} "
     "Bezeichnungen erkannt, {duplicates} Dubletten entfernt, {rejected} Kandidaten verworfen{examples}."},
    {ImportText::examples, " (z. B. {examples})"},
}};
// An import with no examples still has to pass {examples} to the summary, as an empty value. If
// the name is left out of the values, append_named does not drop the place but prints it with its
// braces.
static_assert(in_code_order(IMPORT_TEXTS));

// The help of each column heading; the forms are no column of the window.
constexpr Table<Field> FIELD_HELP = {{
    {Field::input, "Originale Eingabezeile; sortiert alphabetisch nach dem eingegebenen Text."},
    {Field::status, "ok, ambiguous oder error; sortiert nach Verarbeitungsstatus."},
    {Field::direction, "Erkannte Richtung: pack oder unpack."},
    {Field::object_type, "Erkannte MPC-Objektklasse; sortiert nach Objektart."},
    {Field::input_form, ""},
    {Field::output_form, ""},
    {Field::output, "Erwartete Gegenform der Eingabe; sortiert nach dem erzeugten Text."},
    {Field::note, "Prüfhinweis, Ambiguität oder Fehlergrund; sortiert nach Hinweistext."},
}};
// The empty rows are "" and not null, so help() gives an empty text for them. The texts quote the
// words of TERMS: ok, ambiguous and error for the status, pack and unpack for the direction. A
// change to those words has to be made here too.
static_assert(in_code_order(FIELD_HELP));

// Counts that need another wording for one have a second row ending in `_one`, with the 1 written
// into the text: converted_one has no {total}, and copied_one has no place at all. The caller must
// choose the row, since append_named only replaces names. A few rows are meant to follow another
// text and bring their own separator: repeats_dropped begins with a blank, rows_selected with a
// comma and a blank, and report_too_long with a blank. Trimming them would run the words together.
constexpr Table<WindowText> WINDOW_TEXTS = {{
    {WindowText::subtitle, "Packed Designations erkennen, packen und entpacken"},
    {WindowText::file, "Datei"},
    {WindowText::load_file, "Datei laden..."},
    {WindowText::export_, "Exportieren..."},
    {WindowText::copy, "Tabelle kopieren"},
    {WindowText::exit, "Beenden"},
    {WindowText::language, "Sprache"},
    {WindowText::options, "Optionen"},
    {WindowText::extended_forms, "Erweiterte MPC-Formen"},
    {WindowText::help_menu, "Hilfe"},
    {WindowText::help, "Hilfe"},
    {WindowText::open_site, "Lokale Webseite öffnen"},
    {WindowText::info, "Info"},
    {WindowText::input, "Eingabe"},
    {WindowText::results, "Ergebnisse"},
    {WindowText::convert, "Umwandeln"},
    {WindowText::examples, "Beispiele"},
    {WindowText::clear, "Leeren"},
    {WindowText::copy_button, "Kopieren"},
    {WindowText::export_button, "Exportieren"},
    {WindowText::site_button, "Webseite"},
    {WindowText::ready, "Bereit."},
    {WindowText::placeholder, "Geben Sie hier Ihre Bezeichnung(en) an."},
    {WindowText::converted, "{total} Zeilen verarbeitet, {ok} umgewandelt, {errors} markiert."},
    {WindowText::converted_one, "1 Zeile verarbeitet, {ok} umgewandelt, {errors} markiert."},
    {WindowText::loaded_report, "{name}: {report}"},
    {WindowText::copied, "{count} Ergebniszeilen kopiert."},
    {WindowText::copied_one, "1 Ergebniszeile kopiert."},
    {WindowText::no_rows, "Es gibt noch keine Ergebniszeilen."},
    {WindowText::saved, "Export gespeichert: {path}"},
    {WindowText::site_missing, "Die lokale Webseite wurde noch nicht gefunden."},
    {WindowText::help_text,
     "Eine MPC-Bezeichnung pro Zeile eingeben oder Datei laden.\n\n"
     "TXT, CSV, JSON, XML, OBS80 und ADES/PSV werden automatisch gelesen. Bei OBS80 wird das feste Objektfeld "
     "extrahiert, bei ADES werden permID, provID und trkSub berücksichtigt. Dubletten werden entfernt. Nach dem "
     "Laden zeigt die Statuszeile den erkannten Dateityp, gelesene Zeilen, erkannte Bezeichnungen, entfernte "
     "Dubletten und verworfene Kandidaten.\n\n"
     "Nicht sichere Tracklet- oder ADES-trkSub-Werte werden markiert, damit sie nicht versehentlich als gültige "
     "OBS80-Bezeichnung verwendet werden."},
    // Texts of this program beyond the fixed set: how a failed file or browser is reported.
    {WindowText::load_failed, "Die Datei {name} konnte nicht gelesen werden:\n{reason}"},
    {WindowText::export_failed, "Die Datei {name} konnte nicht geschrieben werden:\n{reason}"},
    {WindowText::browser_failed, "Die lokale Webseite {path} konnte keinem Browser übergeben werden."},
    {WindowText::no_display, "Orvel: kein Bildschirm für das Fenster verfügbar."},
    {WindowText::dropped_no_file, "Hier lassen sich nur Dateien ablegen."},
    {WindowText::loaded_many, "{count} Dateien geladen ({names}): {designations} Bezeichnungen."},
    // Long work: its progress, Cancel, and a job refused while another runs.
    {WindowText::convert_tip, "Umwandeln (Strg+Eingabe)"},
    {WindowText::cancel, "Abbrechen"},
    {WindowText::cancel_tip, "Laufende Arbeit abbrechen (Esc)"},
    {WindowText::loading, "{name} wird gelesen …"},
    {WindowText::converting, "Umwandlung läuft …"},
    {WindowText::sorting, "Sortiert nach {column} …"},
    {WindowText::progress_bytes, "{done} von {total} MB gelesen"},
    {WindowText::progress_read, "{done} MB gelesen"},
    {WindowText::progress_rows, "{done} von {total} Zeilen umgewandelt"},
    {WindowText::busy, "Es läuft noch eine Arbeit. Bitte warten oder abbrechen."},
    {WindowText::repeats_dropped, " {repeats} Wiederholungen entfernt."},
    {WindowText::repeats_dropped_one, " 1 Wiederholung entfernt."},
    {WindowText::cancelled, "Abgebrochen; alles blieb, wie es war."},
    {WindowText::exporting, "{name} wird geschrieben …"},
    {WindowText::progress_written, "{done} MB geschrieben"},
    // The full report of the last load.
    {WindowText::report, "Bericht"},
    {WindowText::report_menu, "Bericht..."},
    {WindowText::report_tip, "Den ganzen Bericht der zuletzt geladenen Datei zeigen"},
    {WindowText::report_none, "Es wurde noch keine Datei geladen."},
    {WindowText::report_body,
     "Datei: {name}\nFormat: {format}\nZeilen/Datensätze gelesen: {rows_read}\nKandidaten gefunden: "
     "{candidates}\nBezeichnungen erkannt: {recognized}\nDubletten entfernt: {duplicates}\nKandidaten verworfen: "
     "{rejected}"},
    {WindowText::report_rejected, "Verworfene Kandidaten:"},
    {WindowText::report_line, "Zeile {line}: {text}"},
    {WindowText::report_more, "… und {count} weitere"},
    {WindowText::report_too_long, " (zu lang für eine Bezeichnung: über {limit} KiB)"},
    {WindowText::copy_all, "Alles kopieren"},
    {WindowText::close, "Schließen"},
    // Failures that are no fault of a file's content.
    {WindowText::out_of_memory, "Nicht genügend Arbeitsspeicher."},
    {WindowText::unknown_error, "Unbekannter Fehler."},
    {WindowText::action_failed, "Die Aktion konnte nicht abgeschlossen werden:\n{reason}"},
    // The tool tips of the buttons.
    {WindowText::examples_tip, "Die zwanzig Beispiele einfügen und umwandeln"},
    {WindowText::clear_tip, "Eingabe und Ergebnisse leeren (Strg+Z holt die Eingabe zurück)"},
    {WindowText::copy_tip, "Die ausgewählten Zeilen, sonst die ganze Tabelle kopieren (Strg+C)"},
    {WindowText::export_tip, "Die Tabelle als CSV, Text, JSON, XML, ODS oder XLS speichern (Strg+S)"},
    {WindowText::site_tip, "Das Handbuch im Webbrowser öffnen"},
    // The open dialog's second filter.
    {WindowText::all_files, "Alle Dateien"},
    // The Edit menu, the table's context menu, find and the status filter.
    {WindowText::edit_menu, "Bearbeiten"},
    {WindowText::copy_selection, "Auswahl kopieren"},
    {WindowText::copy_cell, "Zelle kopieren"},
    {WindowText::copy_row, "Zeilen kopieren"},
    {WindowText::copy_column, "Spalte kopieren"},
    {WindowText::copy_output, "Nur Ausgabe kopieren"},
    {WindowText::copied_values, "{count} Werte kopiert."},
    {WindowText::copied_values_one, "1 Wert kopiert."},
    {WindowText::find, "Suchen..."},
    {WindowText::find_next, "Weitersuchen"},
    {WindowText::find_placeholder, "In der Tabelle suchen"},
    {WindowText::not_found, "Nicht gefunden: {text}"},
    {WindowText::found, "Gefunden in Zeile {row}."},
    {WindowText::searching, "Suche nach „{text}“ …"},
    {WindowText::filter_tip, "Nur Zeilen mit diesem Status zeigen"},
    {WindowText::filter_all, "Alle Zeilen"},
    {WindowText::filter_errors, "Nur Fehler"},
    {WindowText::filter_ambiguous, "Nur mehrdeutige"},
    // The permanent counts beside the status line, and the indicator of the extended rules.
    {WindowText::rows_count, "{rows} Zeilen"},
    {WindowText::rows_count_one, "1 Zeile"},
    {WindowText::rows_filtered, "{rows} von {total} Zeilen"},
    {WindowText::rows_selected, ", {selected} ausgewählt"},
    {WindowText::extended_on, "Erweiterte Regeln"},
    {WindowText::extended_tip, "Die erweiterten MPC-Formen sind eingeschaltet (Menü Optionen)."},
    // Files opened before.
    {WindowText::recent, "Zuletzt geöffnet"},
    {WindowText::recent_clear, "Liste leeren"},
    {WindowText::recent_none, "(keine)"},
    {WindowText::export_name, "ergebnisse"},
    // Names for screen readers.
    {WindowText::a11y_editor, "Eingabe der Bezeichnungen"},
    {WindowText::a11y_table, "Ergebnistabelle"},
    {WindowText::a11y_logo, "Orvel-Logo"},
    {WindowText::a11y_progress, "Fortschritt der laufenden Arbeit"},
    {WindowText::a11y_status, "Statuszeile"},
    {WindowText::a11y_counts, "Zeilenzahl"},
    // The About box: the name and version, the contact and the site.
    {WindowText::info_text,
     "{name}\n\nKontakt: {email}\nWebseite: {website}\n\nPackt und entpackt MPC-Objektbezeichnungen nach den Regeln "
     "des "
     "Minor Planet Center."},
    // What --open-website writes to standard error when there is no local website.
    {WindowText::site_not_found, "Orvel: die lokale Webseite wurde nicht gefunden; gesucht: {paths}"},
}};
// The captions of the buttons and menus listed in MNEMONICS are tied to the letters there, and
// this check does not cover that. "Bearbeiten" has the letter i and "Bericht" has r, because B
// already belongs to "Beispiele". A new caption must still contain its letter, or the letter must
// change to one that no other entry has. MNEMONICS itself may be in any order, as mnemonic()
// searches it by code.
static_assert(in_code_order(WINDOW_TEXTS));

// The letter of each button's and menu's Alt key: the first occurrence of that letter in its text. No two buttons
// or menus share a letter.
constexpr std::array<Mnemonic, 13> MNEMONICS = {{
    {WindowText::file, 'D'},
    {WindowText::edit_menu, 'i'},
    {WindowText::language, 'S'},
    {WindowText::options, 'O'},
    {WindowText::help_menu, 'H'},
    {WindowText::convert, 'U'},
    {WindowText::examples, 'B'},
    {WindowText::clear, 'L'},
    {WindowText::copy_button, 'K'},
    {WindowText::export_button, 'E'},
    {WindowText::site_button, 'W'},
    {WindowText::cancel, 'A'},
    {WindowText::report, 'r'},
}};

// Adjacent string literals are joined with nothing between them, so a text split over several
// source lines needs its blank inside the quotes at the break. Some rows are made to fit into
// others: standard_output, standard_error and descriptor begin with an article in the accusative
// because they read on from "auf {target}", giving "auf die Standardausgabe geschrieben werden".
// standard_input has no article, as it stands alone before the colon in "{source}: keine
// Bezeichnung gefunden". In results_unwritten, {reason} follows the last word directly, so its
// value must bring its own separator or be empty.
constexpr Table<ConsoleText> CONSOLE_TEXTS = {{
    // The help is one text in both languages, German and English side by side.
    {ConsoleText::description,
     "Erkennt MPC-Bezeichnungen automatisch und erzeugt die jeweils andere Form. Auto-detects packed/unpacked "
     "designations."},
    {ConsoleText::help_help, "Diese Hilfe zeigen und beenden. Show this help and exit."},
    {ConsoleText::help_convert, "Eine einzelne Bezeichnung umwandeln. Convert one designation; can be repeated."},
    {ConsoleText::help_input, "Eingabedatei: TXT, CSV, JSON, OBS80 oder ADES/PSV. Input file."},
    {ConsoleText::help_output,
     "Ausgabedatei nach Endung: TXT, CSV, JSON, XML, ODS oder XLS. Output file by extension."},
    {ConsoleText::help_lang, "Ausgabesprache / output language."},
    {ConsoleText::help_mode, "Konvertierungsmodus."},
    {ConsoleText::help_import_report,
     "Gibt bei --input einen Importbericht auf stderr aus. Writes an import report to stderr."},
    {ConsoleText::help_extended,
     "Erweiterte MPC-Formen umwandeln und erkennen (z. B. 2026 CA620, 1I, 2040 P-L). Convert and "
     "recognise the extended MPC forms."},
    {ConsoleText::help_read_as,
     "Eingabe als diese Art lesen statt nach Name und Inhalt; -i - liest die Standardeingabe. Read the "
     "input as this kind; -i - reads standard input."},
    {ConsoleText::help_format,
     "Ergebnisformat statt der Endung; mit -o - auf die Standardausgabe. Result format instead of the "
     "extension; -o - writes it to standard output."},
    {ConsoleText::exit_statuses,
     "\nExit-Status / exit status:\n"
     "  0  alle Ergebnisse ok oder ambiguous, oder Hilfe gezeigt /\n"
     "     every result ok or ambiguous, or help shown\n"
     "  1  mindestens ein Ergebnis mit Status error /\n"
     "     at least one result with status error\n"
     "  2  keine Bezeichnung angegeben oder Argumente abgelehnt /\n"
     "     no designation given, or arguments rejected\n"
     "  3  Eingabedatei nicht lesbar oder fehlerhaft /\n"
     "     the input file could not be read or understood\n"
     "  4  Ergebnisse konnten nicht geschrieben werden /\n"
     "     the results could not be written\n"},
    // The parser's words, in the language of --lang.
    {ConsoleText::usage, "Aufruf: "},
    {ConsoleText::error_line, "{program}: Fehler: {message}"},
    {ConsoleText::ambiguous_option, "mehrdeutige Option: {option} passt zu {matches}"},
    {ConsoleText::unexpected_value, "Argument {option}: unerwarteter Wert {value}"},
    {ConsoleText::value_expected, "Argument {option}: ein Wert erwartet"},
    {ConsoleText::invalid_choice, "Argument {option}: ungültige Auswahl: {value} (möglich sind {choices})"},
    {ConsoleText::unrecognized, "unbekannte Argumente: {arguments}"},
    // The console's messages on standard error, after the program's name.
    {ConsoleText::input_unreadable, "die Eingabedatei {file} konnte nicht gelesen werden: {reason}"},
    {ConsoleText::input_too_large, "die Eingabedatei {file} braucht mehr Speicher als verfügbar"},
    {ConsoleText::result_unwritable, "die Ergebnisdatei {file} konnte nicht geschrieben werden: {reason}"},
    {ConsoleText::result_hard_links,
     "die Ergebnisdatei {file} wurde nicht ersetzt: sie hat mehr als einen harten Link, und eine neue Datei "
     "ließe den anderen Namen den alten Inhalt; die anderen Links entfernen oder unter einem anderen Namen "
     "schreiben"},
    {ConsoleText::results_unwritten, "die Ergebnisse konnten nicht auf {target} geschrieben werden{reason}"},
    {ConsoleText::standard_output, "die Standardausgabe"},
    {ConsoleText::standard_error, "die Standardfehlerausgabe"},
    {ConsoleText::descriptor, "den Deskriptor {fd}"},
    {ConsoleText::help_unwritten, "die Ausgabe konnte nicht auf die Standardausgabe geschrieben werden"},
    {ConsoleText::not_for_terminal,
     "--format {format} wird nicht auf ein Terminal geschrieben; die Standardausgabe in eine Datei oder Pipe "
     "umleiten oder -o DATEI nutzen"},
    {ConsoleText::no_designation, "{source}: keine Bezeichnung gefunden ({why})"},
    {ConsoleText::standard_input, "Standardeingabe"},
    {ConsoleText::no_candidates, "keine Kandidaten"},
    {ConsoleText::rejected_candidates, "{count} Kandidaten verworfen; --import-report listet sie auf"},
    {ConsoleText::rejected_candidate, "{count} Kandidat verworfen; --import-report listet sie auf"},
}};
// The singular row rejected_candidate keeps {count}, unlike the `_one` rows of the window, so the
// caller passes the number in both cases. With {count} as 1 it begins "1 Kandidat verworfen", and
// this text fits into the brackets of no_designation, as no_candidates does.
static_assert(in_code_order(CONSOLE_TEXTS));

}  // namespace

// The tables are matched to the members of Catalogue by position. Most have a type of their own,
// so a wrong order among them does not compile, but FIELDS and FIELD_HELP are both Table<Field>:
// swapped, they would still build, and the column headings would show the help texts. constinit
// makes the compiler reject any initializer that needs code at start-up, so the catalogue can
// already be read while other static objects are being constructed. The texts are string literals,
// so the views that text() returns stay valid for the whole run of the program.
constinit const Catalogue GERMAN = {TERMS,        MESSAGES,        NOTES,      CHECKS,       REASONS,
                                    FIELDS,       IMPORT_PROBLEMS, FILE_KINDS, IMPORT_TEXTS, FIELD_HELP,
                                    WINDOW_TEXTS, CONSOLE_TEXTS,   MNEMONICS};

}  // namespace mpc_messages::detail
