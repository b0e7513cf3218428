// Every text the window shows, in German and English.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "mpc_io/language.hpp"

namespace orvel_app {

struct WindowText {
    std::string_view key;
    std::string_view de;
    std::string_view en;
};

inline constexpr std::string_view PLACEHOLDER_DE = "Geben Sie hier Ihre Bezeichnung(en) an.";
inline constexpr std::string_view PLACEHOLDER_EN = "Enter your designation(s) here.";

// The window's texts by key. "title" and "info_text" are made from the application identity (window_text).
// Templates hold names in braces that the actions fill. A key ending in "_one" is the singular of the key before
// it, taken when the count it names is 1 (plural_text).
inline constexpr std::array<WindowText, 107> TEXT = {{
    {"subtitle", "Packed Designations erkennen, packen und entpacken",
     "Detect, pack and unpack MPC packed designations"},
    {"file", "Datei", "File"},
    {"load_file", "Datei laden...", "Load file..."},
    {"export", "Exportieren...", "Export..."},
    {"copy", "Tabelle kopieren", "Copy table"},
    {"exit", "Beenden", "Exit"},
    {"language", "Sprache", "Language"},
    {"options", "Optionen", "Options"},
    {"extended_forms", "Erweiterte MPC-Formen", "Extended MPC forms"},
    {"help_menu", "Hilfe", "Help"},
    {"help", "Hilfe", "Help"},
    {"open_site", "Lokale Webseite öffnen", "Open local website"},
    {"info", "Info", "About"},
    {"input", "Eingabe", "Input"},
    {"results", "Ergebnisse", "Results"},
    {"convert", "Umwandeln", "Convert"},
    {"examples", "Beispiele", "Examples"},
    {"clear", "Leeren", "Clear"},
    {"copy_button", "Kopieren", "Copy"},
    {"export_button", "Exportieren", "Export"},
    {"site_button", "Webseite", "Website"},
    {"ready", "Bereit.", "Ready."},
    {"placeholder", PLACEHOLDER_DE, PLACEHOLDER_EN},
    {"converted", "{total} Zeilen verarbeitet, {ok} umgewandelt, {errors} markiert.",
     "{total} lines processed, {ok} converted, {errors} marked."},
    {"converted_one", "1 Zeile verarbeitet, {ok} umgewandelt, {errors} markiert.",
     "1 line processed, {ok} converted, {errors} marked."},
    {"loaded_report", "{name}: {report}", "{name}: {report}"},
    {"copied", "{count} Ergebniszeilen kopiert.", "{count} result rows copied."},
    {"copied_one", "1 Ergebniszeile kopiert.", "1 result row copied."},
    {"no_rows", "Es gibt noch keine Ergebniszeilen.", "There are no result rows yet."},
    {"saved", "Export gespeichert: {path}", "Export saved: {path}"},
    {"site_missing", "Die lokale Webseite wurde noch nicht gefunden.", "The local website was not found yet."},
    {"help_text",
     "Eine MPC-Bezeichnung pro Zeile eingeben oder Datei laden.\n\n"
     "TXT, CSV, JSON, XML, OBS80 und ADES/PSV werden automatisch gelesen. Bei OBS80 wird das feste Objektfeld "
     "extrahiert, bei ADES werden permID, provID und trkSub berücksichtigt. Dubletten werden entfernt. Nach dem "
     "Laden zeigt die Statuszeile den erkannten Dateityp, gelesene Zeilen, erkannte Bezeichnungen, entfernte "
     "Dubletten und verworfene Kandidaten.\n\n"
     "Nicht sichere Tracklet- oder ADES-trkSub-Werte werden markiert, damit sie nicht versehentlich als gültige "
     "OBS80-Bezeichnung verwendet werden.",
     "Enter one MPC designation per line or load a file.\n\n"
     "TXT, CSV, JSON, XML, OBS80 and ADES/PSV are read automatically. For OBS80 the fixed object field is "
     "extracted; for ADES permID, provID and trkSub are considered. Duplicates are removed. After loading, the "
     "status line reports the detected file type, rows read, recognized designations, removed duplicates and "
     "rejected candidates.\n\n"
     "Unsafe tracklet or ADES trkSub values are marked instead of being silently treated as valid OBS80 "
     "designations."},
    // Texts of this program beyond the fixed set: how a failed file or browser is reported.
    {"load_failed", "Die Datei {name} konnte nicht gelesen werden:\n{reason}",
     "The file {name} could not be read:\n{reason}"},
    {"export_failed", "Die Datei {name} konnte nicht geschrieben werden:\n{reason}",
     "The file {name} could not be written:\n{reason}"},
    {"browser_failed", "Die lokale Webseite {path} konnte keinem Browser übergeben werden.",
     "The local website {path} could not be handed to a web browser."},
    {"no_display", "Orvel: kein Bildschirm für das Fenster verfügbar.",
     "Orvel: no display is available for the window."},
    {"dropped_no_file", "Hier lassen sich nur Dateien ablegen.", "Only files can be dropped here."},
    {"loaded_many", "{count} Dateien geladen ({names}): {designations} Bezeichnungen.",
     "{count} files loaded ({names}): {designations} designations."},
    // Long work: its progress, Cancel, and a job refused while another runs.
    {"convert_tip", "Umwandeln (Strg+Eingabe)", "Convert (Ctrl+Enter)"},
    {"cancel", "Abbrechen", "Cancel"},
    {"cancel_tip", "Laufende Arbeit abbrechen (Esc)", "Cancel the running work (Esc)"},
    {"loading", "{name} wird gelesen …", "Reading {name} …"},
    {"converting", "Umwandlung läuft …", "Converting …"},
    {"sorting", "Sortiert nach {column} …", "Sorting by {column} …"},
    {"progress_bytes", "{done} von {total} MB gelesen", "{done} of {total} MB read"},
    {"progress_read", "{done} MB gelesen", "{done} MB read"},
    {"progress_rows", "{done} von {total} Zeilen umgewandelt", "{done} of {total} rows converted"},
    {"busy", "Es läuft noch eine Arbeit. Bitte warten oder abbrechen.",
     "Another job is still running. Wait for it or cancel it."},
    {"repeats_dropped", " {repeats} Wiederholungen entfernt.", " {repeats} repeats removed."},
    {"repeats_dropped_one", " 1 Wiederholung entfernt.", " 1 repeat removed."},
    {"cancelled", "Abgebrochen; alles blieb, wie es war.", "Cancelled; everything stayed as it was."},
    {"exporting", "{name} wird geschrieben …", "Writing {name} …"},
    {"progress_written", "{done} MB geschrieben", "{done} MB written"},
    // The full report of the last load.
    {"report", "Bericht", "Report"},
    {"report_menu", "Bericht...", "Report..."},
    {"report_tip", "Den ganzen Bericht der zuletzt geladenen Datei zeigen",
     "Show the whole report of the last loaded file"},
    {"report_none", "Es wurde noch keine Datei geladen.", "No file has been loaded yet."},
    {"report_body",
     "Datei: {name}\nFormat: {format}\nZeilen/Datensätze gelesen: {rows_read}\nKandidaten gefunden: "
     "{candidates}\nBezeichnungen erkannt: {recognized}\nDubletten entfernt: {duplicates}\nKandidaten verworfen: "
     "{rejected}",
     "File: {name}\nFormat: {format}\nRows/records read: {rows_read}\nCandidates found: {candidates}\n"
     "Designations recognized: {recognized}\nDuplicates removed: {duplicates}\nCandidates rejected: {rejected}"},
    {"report_rejected", "Verworfene Kandidaten:", "Rejected candidates:"},
    {"report_line", "Zeile {line}: {text}", "line {line}: {text}"},
    {"report_more", "… und {count} weitere", "… and {count} more"},
    {"report_too_long", " (zu lang für eine Bezeichnung: über {limit} KiB)",
     " (too long for a designation: over {limit} KiB)"},
    {"copy_all", "Alles kopieren", "Copy all"},
    {"close", "Schließen", "Close"},
    // Failures that are no fault of a file's content.
    {"out_of_memory", "Nicht genügend Arbeitsspeicher.", "Not enough memory."},
    {"unknown_error", "Unbekannter Fehler.", "Unknown error."},
    {"action_failed", "Die Aktion konnte nicht abgeschlossen werden:\n{reason}",
     "The action could not be completed:\n{reason}"},
    // The tool tips of the buttons.
    {"examples_tip", "Die zwanzig Beispiele einfügen und umwandeln", "Insert and convert the twenty examples"},
    {"clear_tip", "Eingabe und Ergebnisse leeren (Strg+Z holt die Eingabe zurück)",
     "Clear the input and the results (Ctrl+Z brings the input back)"},
    {"copy_tip", "Die ausgewählten Zeilen, sonst die ganze Tabelle kopieren (Strg+C)",
     "Copy the selected rows, otherwise the whole table (Ctrl+C)"},
    {"export_tip", "Die Tabelle als CSV, Text, JSON, XML, ODS oder XLS speichern (Strg+S)",
     "Save the table as CSV, text, JSON, XML, ODS or XLS (Ctrl+S)"},
    {"site_tip", "Das Handbuch im Webbrowser öffnen", "Open the manual in the web browser"},
    // The open dialog's second filter.
    {"all_files", "Alle Dateien", "All files"},
    // The Edit menu, the table's context menu, find and the status filter.
    {"edit_menu", "Bearbeiten", "Edit"},
    {"copy_selection", "Auswahl kopieren", "Copy selection"},
    {"copy_cell", "Zelle kopieren", "Copy cell"},
    {"copy_row", "Zeilen kopieren", "Copy rows"},
    {"copy_column", "Spalte kopieren", "Copy column"},
    {"copy_output", "Nur Ausgabe kopieren", "Copy output only"},
    {"copied_values", "{count} Werte kopiert.", "{count} values copied."},
    {"copied_values_one", "1 Wert kopiert.", "1 value copied."},
    {"find", "Suchen...", "Find..."},
    {"find_next", "Weitersuchen", "Find next"},
    {"find_placeholder", "In der Tabelle suchen", "Find in the table"},
    {"not_found", "Nicht gefunden: {text}", "Not found: {text}"},
    {"found", "Gefunden in Zeile {row}.", "Found in row {row}."},
    {"searching", "Suche nach „{text}“ …", "Searching for “{text}” …"},
    {"filter_tip", "Nur Zeilen mit diesem Status zeigen", "Show only rows of this status"},
    {"filter_all", "Alle Zeilen", "All rows"},
    {"filter_errors", "Nur Fehler", "Errors only"},
    {"filter_ambiguous", "Nur mehrdeutige", "Ambiguous only"},
    // The permanent counts beside the status line, and the indicator of the extended rules.
    {"rows_count", "{rows} Zeilen", "{rows} rows"},
    {"rows_count_one", "1 Zeile", "1 row"},
    {"rows_filtered", "{rows} von {total} Zeilen", "{rows} of {total} rows"},
    {"rows_selected", ", {selected} ausgewählt", ", {selected} selected"},
    {"extended_on", "Erweiterte Regeln", "Extended rules"},
    {"extended_tip", "Die erweiterten MPC-Formen sind eingeschaltet (Menü Optionen).",
     "The extended MPC forms are on (Options menu)."},
    // Files opened before.
    {"recent", "Zuletzt geöffnet", "Recent files"},
    {"recent_clear", "Liste leeren", "Clear list"},
    {"recent_none", "(keine)", "(none)"},
    {"export_name", "ergebnisse", "results"},
    // Names for screen readers.
    {"a11y_editor", "Eingabe der Bezeichnungen", "Designations input"},
    {"a11y_table", "Ergebnistabelle", "Result table"},
    {"a11y_logo", "Orvel-Logo", "Orvel logo"},
    {"a11y_progress", "Fortschritt der laufenden Arbeit", "Progress of the running work"},
    {"a11y_status", "Statuszeile", "Status line"},
    {"a11y_counts", "Zeilenzahl", "Row count"},
}};

// The letter of each button's and menu's Alt key, per language: the first occurrence of that letter in the text.
// No two buttons or menus of one language share a letter.
struct Mnemonic {
    std::string_view key;
    char de;
    char en;
};
inline constexpr std::array<Mnemonic, 13> MNEMONICS = {{
    {"file", 'D', 'F'},
    {"edit_menu", 'i', 'd'},
    {"language", 'S', 'L'},
    {"options", 'O', 'O'},
    {"help_menu", 'H', 'H'},
    {"convert", 'U', 'C'},
    {"examples", 'B', 'x'},
    {"clear", 'L', 'r'},
    {"copy_button", 'K', 'p'},
    {"export_button", 'E', 'E'},
    {"site_button", 'W', 'W'},
    {"cancel", 'A', 'n'},
    {"report", 'r', 't'},
}};

struct ColumnHelp {
    std::string_view column;
    std::string_view help;
};
// The help of each column heading, per language.
inline constexpr std::array<ColumnHelp, 6> HEADER_HELP_DE = {{
    {"Eingabe", "Originale Eingabezeile; sortiert alphabetisch nach dem eingegebenen Text."},
    {"Status", "ok, ambiguous oder error; sortiert nach Verarbeitungsstatus."},
    {"Richtung", "Erkannte Richtung: pack oder unpack."},
    {"Objektart", "Erkannte MPC-Objektklasse; sortiert nach Objektart."},
    {"Ausgabe", "Erwartete Gegenform der Eingabe; sortiert nach dem erzeugten Text."},
    {"Hinweis", "Prüfhinweis, Ambiguität oder Fehlergrund; sortiert nach Hinweistext."},
}};
inline constexpr std::array<ColumnHelp, 6> HEADER_HELP_EN = {{
    {"Input", "Original input line; sorted alphabetically."},
    {"Status", "ok, ambiguous or error; sorted by processing status."},
    {"Direction", "Detected direction: pack or unpack."},
    {"Object type", "Detected MPC object class; sorted by type."},
    {"Output", "Expected opposite representation; sorted by generated text."},
    {"Note", "Validation note, ambiguity or error reason; sorted by note."},
}};

// The twenty built-in examples; exactly one (the last) does not convert.
inline constexpr std::array<std::string_view, 20> EXAMPLE_LINES = {
    "00001",   "1491",    "C3456",      "~0100",        "800000",    "~0kpE",    "1500000",
    "~3gvY",   "K07Tf8A", "2007 TA418", "K20RB8X",      "C/2023 S3", "CK23S030", "1994 P1-B",
    "J94P01b", "67P",     "0067P",      "Jupiter XIII", "J013S",     "ABC1861"};

// The text of `key` in a language; "title" and "info_text" included. A key without text is a fault of the
// program: it throws std::out_of_range naming the key, so that every test that reaches it fails.
std::string window_text(mpc_io::Language lang, std::string_view key);
// The text of `key`, or of its singular `key`_one when `count` is 1 and the key has one.
std::string plural_text(mpc_io::Language lang, std::string_view key, std::uint64_t count);
// The help of a column heading, or empty.
std::string_view header_help(mpc_io::Language lang, std::string_view column);
// The text of `key` with "&" before its Alt-key letter (MNEMONICS), and any "&" of the text itself doubled.
std::string window_text_with_mnemonic(mpc_io::Language lang, std::string_view key);
// `text` with every "{name}" replaced by its value, in one pass: a value is never searched for names itself,
// and a name without value stays as it is.
std::string fill(std::string text, std::initializer_list<std::pair<std::string_view, std::string>> values);

}  // namespace orvel_app
