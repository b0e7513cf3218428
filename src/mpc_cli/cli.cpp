// The console front end: collects designations, converts them and prints the result table.
#include "mpc_cli/cli.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <unordered_set>

#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#elif defined(_WIN32)
#include <io.h>
#endif

namespace mpc_cli {
namespace {

std::string_view description_for(mpc_io::Mode default_mode) {
    if (default_mode == mpc_io::Mode::pack) {
        return "Packt MPC-Bezeichnungen. Expects unpacked designations; already packed input is returned unchanged.";
    }
    if (default_mode == mpc_io::Mode::unpack) {
        return "Entpackt MPC-Bezeichnungen. Expects packed designations; already unpacked input is returned "
               "unchanged.";
    }
    return "Erkennt MPC-Bezeichnungen automatisch und erzeugt die jeweils andere Form. Auto-detects packed/unpacked "
           "designations.";
}

// Writes the tab-separated table in chunks, so that a million rows cost no more than their bytes.
bool print_table(std::ostream& out, const std::vector<mpc_io::ConversionResult>& results, mpc_io::Language lang) {
    constexpr std::size_t CHUNK = 1 << 16;
    std::string buffer;
    buffer.reserve(CHUNK + 1024);
    // "\n" is the platform's line separator on a text stream: std::endl semantics without the flush.
    mpc_io::append_tab_separated(
        buffer, mpc_io::output_columns(lang), results.size(),
        [&](std::string& to, std::size_t row, std::size_t column) {
            mpc_io::append_cell_text(to, results[row], column, lang);
        },
        "\n",
        [&](std::string& bytes) {
            if (bytes.size() < CHUNK) return;
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.clear();
        });
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.flush();
    return static_cast<bool>(out);
}

mpc_packed::RuleSet rules_of(const Options& options) {
    return options.extended ? mpc_packed::RuleSet::extended : mpc_packed::RuleSet::standard;
}

// A path as the bytes given, decoded for a message.
std::string display(const std::filesystem::path& path) {
    return mpc_packed::to_valid_utf8(path.string());
}

// "cannot read FILE: reason" or "the result file FILE could not be written: reason", in the run's language.
std::string file_failure(const std::filesystem::filesystem_error& error, bool english, bool writing) {
    const std::string file = display(error.path1());
    const std::string reason = error.code().message();
    if (writing) {
        return (english ? "the result file " + file + " could not be written: "
                        : "die Ergebnisdatei " + file + " konnte nicht geschrieben werden: ") +
               reason;
    }
    return (english ? "the input file " + file + " could not be read: "
                    : "die Eingabedatei " + file + " konnte nicht gelesen werden: ") +
           reason;
}

// The bytes of the result file in a format of RESULT_FORMATS, as the file of that extension would hold them.
std::string render_results(const std::vector<mpc_io::ConversionResult>& results, mpc_io::Language lang,
                           mpc_io::ResultFormat format) {
    const mpc_io::TableSource table{
        mpc_io::output_columns(lang), results.size(),
        [&](std::size_t row, std::size_t column) { return mpc_io::cell_text(results[row], column, lang); }};
    return mpc_io::render_format(table, format);
}

// True when `out` is the process's standard output and that is a terminal.
bool is_terminal(const std::ostream& out) {
    if (&out != &std::cout) return false;
#if defined(__unix__) || defined(__APPLE__)
    return ::isatty(STDOUT_FILENO) != 0;
#elif defined(_WIN32)
    return ::_isatty(::_fileno(stdout)) != 0;
#else
    return false;
#endif
}

}  // namespace

Parser build_parser(std::string_view program_name, mpc_io::Mode default_mode) {
    std::vector<OptionSpec> options = {
        {.dest = "convert",
         .long_name = "--convert",
         .short_name = "",
         .repeatable = true,
         .help = "Eine einzelne Bezeichnung umwandeln. Convert one designation; can be repeated."},
        {.dest = "input",
         .long_name = "--input",
         .short_name = "-i",
         .help = "Eingabedatei: TXT, CSV, JSON, OBS80 oder ADES/PSV. Input file."},
        {.dest = "output",
         .long_name = "--output",
         .short_name = "-o",
         .help = "Ausgabedatei nach Endung: TXT, CSV, JSON, XML, ODS oder XLS. Output file by extension."},
        {.dest = "lang", .long_name = "--lang", .choices = {"de", "en"}, .help = "Ausgabesprache / output language."},
        {.dest = "mode", .long_name = "--mode", .choices = {"auto", "pack", "unpack"}, .help = "Konvertierungsmodus."},
        {.dest = "import_report",
         .long_name = "--import-report",
         .takes_value = false,
         .help = "Gibt bei --input einen Importbericht auf stderr aus. Writes an import report to stderr."},
        {.dest = "extended",
         .long_name = "--extended",
         .takes_value = false,
         .help = "Erweiterte MPC-Formen umwandeln und erkennen (z. B. 2026 CA620, 1I, 2040 P-L). Convert and "
                 "recognise the extended MPC forms."},
        {.dest = "read_as",
         .long_name = "--read-as",
         .choices = {mpc_io::READ_AS_NAMES.begin(), mpc_io::READ_AS_NAMES.end()},
         .help = "Eingabe als diese Art lesen statt nach Name und Inhalt; -i - liest die Standardeingabe. Read the "
                 "input as this kind; -i - reads standard input."},
        {.dest = "format",
         .long_name = "--format",
         .choices = {RESULT_FORMATS.begin(), RESULT_FORMATS.end()},
         .help = "Ergebnisformat statt der Endung; mit -o - auf die Standardausgabe. Result format instead of the "
                 "extension; -o - writes it to standard output."},
    };
    return Parser(std::string(program_name), std::string(description_for(default_mode)), default_mode,
                  std::move(options));
}

// The import of --input: standard input for "-", otherwise the named file, read as --read-as says.
mpc_io::ImportResult read_input(const Options& options) {
    const mpc_io::ReadAs kind = mpc_io::read_as_from_name(options.read_as).value_or(mpc_io::ReadAs::judged);
    const mpc_io::ImportOptions import{.rules = rules_of(options), .progress = {}};
    if (options.input == STANDARD_STREAM) return mpc_io::read_standard_input_with_report(kind, import);
    return mpc_io::read_designations_with_report(options.input, kind, import);
}

Inputs collect_inputs(const Options& options) {
    Inputs inputs;
    if (options.convert) inputs.values = *options.convert;
    if (!options.input.empty()) {
        mpc_io::ImportResult imported = read_input(options);
        inputs.values.insert(inputs.values.end(), std::make_move_iterator(imported.designations.begin()),
                             std::make_move_iterator(imported.designations.end()));
        inputs.reports.push_back(std::move(imported.report));
    }
    return inputs;
}

namespace {

// What collect_inputs gives, already converted: the results of the --convert values and the file's designations
// together, in order of first appearance without repeats across both, and the file's report. The file's
// designations come converted from the import, which converts each of them once.
struct Collected {
    std::size_t value_count = 0;  // --convert values and recognised file designations, as collect_inputs counts
    std::vector<mpc_io::ConversionResult> results;
    std::vector<mpc_io::ImportReport> reports;
};

Collected collect_results(const Options& options) {
    Collected collected;
    if (options.convert) {
        collected.value_count = options.convert->size();
        collected.results = mpc_io::convert_designations(*options.convert, options.mode, rules_of(options));
    }
    if (options.input.empty()) return collected;
    mpc_io::ConvertedImport imported;
    if (options.input == STANDARD_STREAM || !options.read_as.empty()) {
        // Standard input, or a file read as a kind given: its designations converted as they come.
        mpc_io::ImportResult read = read_input(options);
        imported.results = mpc_io::convert_designations(read.designations, options.mode, rules_of(options));
        imported.report = std::move(read.report);
    } else {
        imported =
            mpc_io::import_and_convert(options.input, options.mode, {.rules = rules_of(options), .progress = {}});
    }
    collected.value_count += imported.results.size();
    collected.reports.push_back(std::move(imported.report));
    if (collected.results.empty()) {
        collected.results = std::move(imported.results);
        return collected;
    }
    // A result's input text is the normal form it was made from: a file designation equal to a --convert value
    // gives no second row.
    std::unordered_set<std::string> given;
    for (const auto& result : collected.results)
        given.insert(result.input_text);
    for (auto& result : imported.results) {
        if (!given.contains(result.input_text)) collected.results.push_back(std::move(result));
    }
    return collected;
}

}  // namespace

int main(std::string_view program_name, std::string_view default_mode, std::span<const std::string> args,
         std::ostream& out, std::ostream& err) {
    // A program named for a mode gives its name; any other name means auto.
    const Parser parser =
        build_parser(program_name, mpc_packed::parse_mode(default_mode).value_or(mpc_io::Mode::auto_));
    const ParseOutcome parsed = parser.parse(args);
    if (parsed.kind == ParseOutcome::Kind::error) {
        err << parser.error_text(parsed.message) << std::flush;
        return EXIT_USAGE;
    }
    if (parsed.kind == ParseOutcome::Kind::help) {
        out << parser.help() << std::flush;
        if (!out) {
            err << parser.program_name() << ": the help could not be written to standard output\n" << std::flush;
            return EXIT_OUTPUT_FAILED;
        }
        return EXIT_ALL_OK;
    }
    const Options& options = parsed.options;
    const bool english = options.lang == mpc_io::Language::en;
    const auto complain = [&](const std::string& message) {
        err << parser.program_name() << ": " << message << "\n" << std::flush;
    };

    const bool to_standard_output = options.output.empty() || options.output == STANDARD_STREAM;
    // Refused before anything is read: an ODS package or an HTML table is no text for a terminal.
    if (to_standard_output &&
        (options.format == mpc_io::ResultFormat::ods || options.format == mpc_io::ResultFormat::xls) &&
        is_terminal(out)) {
        err << parser.error_text(english ? "--format " + std::string(mpc_io::result_format_name(*options.format)) +
                                               " is not written to a terminal; redirect standard output to a file "
                                               "or a pipe, or use -o FILE"
                                         : "--format " + std::string(mpc_io::result_format_name(*options.format)) +
                                               " wird nicht auf ein Terminal geschrieben; die Standardausgabe in "
                                               "eine Datei oder Pipe umleiten oder -o DATEI nutzen")
            << std::flush;
        return EXIT_USAGE;
    }

    Collected inputs;
    try {
        inputs = collect_results(options);
    } catch (const mpc_io::ImportError& error) {
        complain(error.message(options.lang));
        return EXIT_INPUT_FAILED;
    } catch (const std::filesystem::filesystem_error& error) {
        complain(file_failure(error, english, false));
        return EXIT_INPUT_FAILED;
    } catch (const std::bad_alloc&) {
        complain(english ? "the input file " + display(options.input) + " needs more memory than is available"
                         : "die Eingabedatei " + display(options.input) + " braucht mehr Speicher als verfügbar");
        return EXIT_INPUT_FAILED;
    }
    if (options.import_report) {
        for (const auto& report : inputs.reports) {
            err << report.source_name << ": " << report.summary(options.lang) << "\n";
        }
        err << std::flush;
    }
    if (inputs.value_count == 0) {
        out << parser.help() << std::flush;
        return EXIT_USAGE;
    }

    const auto& results = inputs.results;
    if (!to_standard_output) {
        try {
            if (!options.format) {
                mpc_io::write_table(options.output, results, options.lang);
            } else {
                mpc_io::SafeFileWriter file(options.output);
                file.write(render_results(results, options.lang, *options.format));
                file.commit();
            }
        } catch (const std::filesystem::filesystem_error& error) {
            complain(file_failure(error, english, true));
            return EXIT_OUTPUT_FAILED;
        } catch (const std::exception& error) {
            complain((english ? "the result file " : "die Ergebnisdatei ") + display(options.output) +
                     (english ? " could not be written: " : " konnte nicht geschrieben werden: ") + error.what());
            return EXIT_OUTPUT_FAILED;
        }
    } else {
        errno = 0;
        bool written = false;
        if (!options.format) {
            written = print_table(out, results, options.lang);
        } else {
            const std::string bytes = render_results(results, options.lang, *options.format);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            written = static_cast<bool>(out);
        }
        if (!written) {
            const int reason = errno;
            complain((english ? "the results could not be written to standard output"
                              : "die Ergebnisse konnten nicht auf die Standardausgabe geschrieben werden") +
                     (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()));
            return EXIT_OUTPUT_FAILED;
        }
    }
    const bool all_ok = std::ranges::all_of(results, &mpc_io::ConversionResult::ok);
    return all_ok ? EXIT_ALL_OK : EXIT_SOME_ERROR;
}

int main(std::string_view program_name, std::string_view default_mode, std::span<const std::string> args) {
    return main(program_name, default_mode, args, std::cout, std::cerr);
}

}  // namespace mpc_cli
