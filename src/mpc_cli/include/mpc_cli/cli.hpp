// The console front end: options, conversion of the collected designations, and the result table on standard
// output with an exit status.
#pragma once

#include <array>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mpc_io/io.hpp"
#include "mpc_messages/catalogue.hpp"

namespace mpc_cli {

inline constexpr std::string_view DEFAULT_PROGRAM_NAME = "Orvel";

// Exit statuses of a run.
inline constexpr int EXIT_ALL_OK = 0;         // every result ok or ambiguous, or the help was asked for
inline constexpr int EXIT_SOME_ERROR = 1;     // at least one result with status "error"
inline constexpr int EXIT_USAGE = 2;          // no designation given, or the arguments were rejected
inline constexpr int EXIT_INPUT_FAILED = 3;   // the input file could not be read or understood
inline constexpr int EXIT_OUTPUT_FAILED = 4;  // the results could not be written

// What --version prints, before the version and a line end.
inline constexpr std::string_view VERSION_NAME = "orvel-cli";

// ---------------------------------------------------------------------------------------------------------------
// Options

// The path that names standard input (--input) or standard output (--output); "./-" names a file.
inline constexpr std::string_view STANDARD_STREAM = "-";
// The result formats --format names; "ods" and "xls" are binary or markup and never go to a terminal.
inline constexpr const auto& RESULT_FORMATS = mpc_io::RESULT_FORMAT_NAMES;

// The parsed options. Paths stay as the bytes given; designation values are valid UTF-8.
struct Options {
    std::optional<std::vector<std::string>> convert;  // absent when --convert never occurs
    std::string input;                                // empty when absent
    std::string output;                               // empty when absent
    mpc_io::Language lang = mpc_io::Language::de;
    // --mode, and --extended as the rule set, for the --convert values and the --input file alike.
    mpc_io::ConvertOptions conversion = {};
    bool import_report = false;
    mpc_io::ReadAs read_as = mpc_io::ReadAs::judged;  // --read-as, or judged by name and content
    std::optional<mpc_io::ResultFormat> format;       // none: the console table or the extension
    friend bool operator==(const Options&, const Options&) = default;
};

// One option of the parser. Long names start with "--", short names with "-". Its value (after the checks of
// the choices) goes to `set`, which writes it into the parsed options; a switch's `set` is given an empty text.
// The help and usage name a value by the long name in capitals ("--read-as" takes READ_AS), or by its choices.
// A console text of the catalogues in `lang`, its "{name}" places filled from `values`.
std::string console_text(mpc_io::Language lang, mpc_messages::ConsoleText code,
                         std::initializer_list<mpc_messages::Named> values = {});

struct OptionSpec {
    std::string_view long_name = {};   // "--convert"
    std::string_view short_name = {};  // "-i", or empty
    bool takes_value = true;
    std::vector<std::string_view> choices = {};  // the values allowed, or empty for any
    std::string_view help = {};
    void (*set)(Options& options, std::string&& value) = nullptr;
};

struct ParseOutcome {
    enum class Kind { options, help, version, error };
    Kind kind = Kind::options;
    Options options;      // for Kind::options; for the others only its lang, which --lang gives wherever it stands
    std::string message;  // for Kind::error: the reason, without the program name, in the language of --lang
};

// An option parser in the manner of Python's argparse: long options may be shortened to any unique prefix, take
// their value in the next argument or after "=", short options take it attached or in the next argument; there
// are no positional arguments. Besides its own options it knows -h/--help and --version, which end the parse.
class Parser {
public:
    Parser(std::string program_name, std::string description, std::vector<OptionSpec> options);

    [[nodiscard]] ParseOutcome parse(std::span<const std::string> args) const;
    // "usage: Orvel [-h] [--convert CONVERT] ..." with its line end, in `lang`.
    [[nodiscard]] std::string usage(mpc_io::Language lang = mpc_io::Language::en) const;
    // The usage line, the description, every option with its help text, and the exit statuses.
    [[nodiscard]] std::string help() const;
    // The usage line and "Orvel: error: {message}" in `lang`, as written to standard error.
    [[nodiscard]] std::string error_text(std::string_view message, mpc_io::Language lang) const;
    // The language the last valid --lang of `args` names (prefixes and "=" as parse() reads them), German
    // without one.
    [[nodiscard]] mpc_io::Language language_of(std::span<const std::string> args) const;

    [[nodiscard]] const std::string& program_name() const noexcept { return program_name_; }
    [[nodiscard]] const std::vector<OptionSpec>& options() const noexcept { return options_; }

private:
    std::string program_name_;
    std::string description_;
    std::vector<OptionSpec> options_;
};

// The parser of the front end, which names itself `program_name` in the usage line and its errors.
Parser build_parser(std::string_view program_name = DEFAULT_PROGRAM_NAME);

// ---------------------------------------------------------------------------------------------------------------
// Text for a terminal

// Text as a terminal may show it: what a terminal would act upon instead of showing (C0 controls other than TAB
// and LF, DEL, the C1 controls, the bidirectional embeddings, overrides and isolates U+202A to U+202E and U+2066
// to U+2069) becomes a visible escape, "\x1b" for a byte of C0 or DEL, "\u009b" or "\u202e" for a code point;
// a byte that is no part of valid UTF-8 becomes "\xff" the same way. Everything else passes unchanged.
std::string terminal_text(std::string_view text);

// terminal_text over a text that comes in pieces: a UTF-8 sequence cut between two pieces is judged whole.
class TerminalText {
public:
    // The shown form of `bytes`, less an unfinished sequence at their end, which waits for the next piece.
    std::string feed(std::string_view bytes);
    // The shown form of what still waits.
    std::string finish();

private:
    std::string pending_;
};

// ---------------------------------------------------------------------------------------------------------------
// A run

// The designation values of a run: the --convert values in the order given, then the recognised designations of
// the --input file (standard input for "-", read as --read-as says), whose import report is the only report.
struct Inputs {
    std::vector<std::string> values;
    std::vector<mpc_io::ImportReport> reports;
};
// Throws what the import throws when the input file cannot be read (std::filesystem::filesystem_error,
// mpc_io::ImportError).
Inputs collect_inputs(const Options& options);

// Runs the front end once on `args` (the arguments after the program's own name) and gives the exit status.
// The table and the help go to `out`, parser errors to `err`.
int main(std::string_view program_name, std::span<const std::string> args, std::ostream& out, std::ostream& err);
int main(std::string_view program_name, std::span<const std::string> args);

}  // namespace mpc_cli
