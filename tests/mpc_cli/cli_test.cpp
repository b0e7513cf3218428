// The console front end: options and their prefixes, the table on standard output, the help, the parser's errors
// and the exit statuses.
#include "mpc_cli/cli.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../common/scratch_dir.hpp"
#include "../common/shell_quote.hpp"
#include "expected_rows.hpp"

#if defined(__linux__)
#include <sys/wait.h>
#endif

namespace mpc_cli {
namespace {

using orvel_test::shell_quote;

// Lines end with "\n": an in-memory stream never turns it into the platform's separator.

constexpr std::string_view ROW_1491_EN = "1491\tok\tpack\tnumbered minor planet\t01491\tConversion successful.\n";
// Six fields separated by tabs: the input, the status, the direction, the kind, the result and a
// message whose notes are joined by " | ". For an ambiguous row the result repeats the input, here
// 12345 twice. The wording is compared byte for byte, so a changed message needs a changed
// constant.
constexpr std::string_view ROW_12345 =
    "12345\tambiguous\tunpack\tnummerierter Kleinplanet\t12345\tPacked und ungepackt sind hier identisch. | Zahl "
    "unter 100000: packed und ungepackt sehen identisch aus.\n";
// Expected only with "--mode pack". Under "auto" the same input has to give ROW_K07TF8A instead,
// which is how the table of runs shows that the mode has an effect.
constexpr std::string_view ROW_K07TF8A_KEPT =
    "K07Tf8A\tok\tpack\tprovisorischer Kleinplanet\tK07Tf8A\tEingabe war bereits packed; unverändert ausgegeben.\n";
// An error row keeps all six fields: the four tabs after "error" leave direction, kind and result
// empty. The English message still carries the German reason texts and their doubled full stops,
// and the comparison needs them exactly so. In pack mode the unpacked check is named first; the
// auto rows name the packed check first.
constexpr std::string_view ROW_ABC1861_PACK_EN =
    "ABC1861\terror\t\t\t\tNot safely packable. unpacked check: Eingabe ist keine sicher packbare ungepackte "
    "MPC-Bezeichnung.. packed check: Eingabe ist keine bekannte packed designation.. | Do not treat as a valid MPC "
    "packed designation.\n";
// The byte 0xFF is no UTF-8: it arrives as U+FFFD and converts like any other text.
constexpr std::string_view ROW_REPLACEMENT =
    "\xEF\xBF\xBD\terror\t\t\t\tNicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed "
    "designation.. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als "
    "gültige MPC packed designation behandeln.\n";

// Serves as the anchor from which the help's option listing is searched. It is written with single
// blanks because the help is compared after its white space is collapsed.
constexpr std::string_view DESCRIPTION_AUTO =
    "Erkennt MPC-Bezeichnungen automatisch und erzeugt die jeweils andere Form. Auto-detects packed/unpacked "
    "designations.";

struct Run {
    // Stays -1 when a built program cannot be started. No exit status can be mistaken for it,
    // since those lie between 0 and 255.
    int status = -1;
    std::string out;
    // Filled only by run(); run_program() discards the standard error, so there it stays empty.
    std::string err;
};

// Runs the front end inside the test process. `args` holds the arguments alone; the program's name
// travels separately, because usage, help and error messages show it.
Run run(const std::vector<std::string>& args, std::string_view program = DEFAULT_PROGRAM_NAME) {
    std::ostringstream out;
    std::ostringstream err;
    Run result;
    // This is the main of the namespace mpc_cli, an ordinary function writing to the streams it is
    // given, not the entry point of the test program.
    result.status = main(program, args, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// Joins header and rows into one expected output. The views are read before the function returns,
// so they may point to constants or to temporaries of the calling expression.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts)
        text += part;
    return text;
}

// The help may wrap its lines anywhere between words; compare it with every run of white space as one blank.
std::string collapse_white_space(std::string_view text) {
    std::string collapsed;
    // Remembers a run of white space instead of writing it at once. The blank is added only when
    // another character follows, so leading and trailing runs vanish: "  a \n b " becomes "a b".
    bool in_space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            in_space = true;
            continue;
        }
        if (in_space && !collapsed.empty()) collapsed += ' ';
        in_space = false;
        collapsed += c;
    }
    return collapsed;
}

// The position of `name` as a whole option token (not part of a longer option name) from `from` on.
std::size_t find_option(std::string_view text, std::string_view name, std::size_t from = 0) {
    // Digits are not part of a name here, so a digit next to an option counts as a boundary just
    // like a blank or a comma.
    const auto is_name_char = [](char c) { return c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // A hit inside a longer name is passed over and the search resumes one character later.
    // Looking for "-i" in "--input -i", the hit at 1 has a hyphen before it and is refused; the
    // one at 8 is returned.
    for (auto pos = text.find(name, from); pos != std::string_view::npos; pos = text.find(name, pos + 1)) {
        const bool starts = pos == 0 || !is_name_char(text[pos - 1]);
        const auto end = pos + name.size();
        // The size is compared first, since text[end] must not be read when the name closes the
        // text.
        const bool ends = end == text.size() || !is_name_char(text[end]);
        if (starts && ends) return pos;
    }
    return std::string_view::npos;
}

// ---------------------------------------------------------------------------------------------------------------
// Conversion runs

struct ConversionCase {
    // Becomes the test's name in gtest, so it must be unique within the suite and made of letters
    // and digits.
    std::string_view name;
    std::vector<std::string> args;
    // An owning string, because most rows build it with cat() and the joined text must outlive the
    // table's construction.
    std::string out;
    int status;
};

// Named in gtest's messages by its row name, not by a dump of its bytes.
void PrintTo(const ConversionCase& row, std::ostream* os) {
    *os << row.name;
}

class ConversionRunTest : public testing::TestWithParam<ConversionCase> {};

// Standard error must stay empty even for rows whose conversion fails: such a failure is reported
// by the table and the exit status, not by a message.
TEST_P(ConversionRunTest, PrintsTheTable) {
    const auto& c = GetParam();
    const auto result = run(c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, c.status);
}

// Values are compared after trimming and collapsing white space, Unicode blanks included, and a
// repeat keeps the first one's place: "1491", "00001", "  1491 ", "1491" gives two rows, 1491
// first. Blank values give no row and no error. One error row is enough for EXIT_SOME_ERROR, even
// beside a success, while "ambiguous" counts as success. In the literals a hex escape runs on over
// every hex digit that follows, so a byte followed by such a character needs a split literal.
INSTANTIATE_TEST_SUITE_P(
    Runs, ConversionRunTest,
    testing::Values(
        ConversionCase{
            "English", {"--convert", "2007 TA418", "--lang", "en"}, cat({HEADER_EN, ROW_2007_TA418_EN}), EXIT_ALL_OK},
        ConversionCase{"GermanByDefault",
                       {"--convert", "00001", "--convert", "1491"},
                       cat({HEADER_DE, ROW_00001, ROW_1491}),
                       EXIT_ALL_OK},
        ConversionCase{"RepeatsKeepTheirFirstPlace",
                       {"--convert", "1491", "--convert", "00001", "--convert", "  1491 ", "--convert", "1491"},
                       cat({HEADER_DE, ROW_1491, ROW_00001}),
                       EXIT_ALL_OK},
        ConversionCase{"InnerWhiteSpaceCollapses",
                       {"--convert", "2007  TA418", "--convert", " 2007 TA418 ", "--lang", "en"},
                       cat({HEADER_EN, ROW_2007_TA418_EN}),
                       EXIT_ALL_OK},
        ConversionCase{"UnicodeWhiteSpaceCollapses",
                       {"--convert", "2007\xE3\x80\x80TA418", "--convert", "\xE2\x80\xAF 2007\xC2\xA0TA418\xC2\xA0",
                        "--lang", "en"},
                       cat({HEADER_EN, ROW_2007_TA418_EN}),
                       EXIT_ALL_OK},
        ConversionCase{"EmptyValueGivesOnlyTheHeader", {"--convert", ""}, std::string(HEADER_DE), EXIT_ALL_OK},
        ConversionCase{"BlankValueGivesOnlyTheHeader",
                       {"--convert", "   ", "--lang", "en", "--convert", "\t"},
                       std::string(HEADER_EN),
                       EXIT_ALL_OK},
        ConversionCase{"ErrorRowBesideSuccess",
                       {"--convert", "ABC1861", "--convert", "1491"},
                       cat({HEADER_DE, ROW_ABC1861, ROW_1491}),
                       EXIT_SOME_ERROR},
        ConversionCase{"AmbiguousIsSuccess", {"--convert", "12345"}, cat({HEADER_DE, ROW_12345}), EXIT_ALL_OK},
        ConversionCase{"PackModeKeepsPacked",
                       {"--mode", "pack", "--convert", "K07Tf8A"},
                       cat({HEADER_DE, ROW_K07TF8A_KEPT}),
                       EXIT_ALL_OK},
        ConversionCase{"EnglishErrorInPackMode",
                       {"--mode", "pack", "--lang", "en", "--convert", "ABC1861"},
                       cat({HEADER_EN, ROW_ABC1861_PACK_EN}),
                       EXIT_SOME_ERROR},
        ConversionCase{"LastModeWins",
                       {"--mode", "pack", "--mode", "auto", "--convert", "K07Tf8A"},
                       cat({HEADER_DE, ROW_K07TF8A}),
                       EXIT_ALL_OK},
        ConversionCase{"LastLangWins",
                       {"--lang", "en", "--convert", "1491", "--lang", "de"},
                       cat({HEADER_DE, ROW_1491}),
                       EXIT_ALL_OK},
        ConversionCase{
            "ValuesAfterEquals", {"--convert=1491", "--lang=en"}, cat({HEADER_EN, ROW_1491_EN}), EXIT_ALL_OK},
        ConversionCase{"UniquePrefixes",
                       {"--conv", "1491", "--la=en", "--mo", "auto"},
                       cat({HEADER_EN, ROW_1491_EN}),
                       EXIT_ALL_OK},
        ConversionCase{
            "EmptyInputPathIsAbsent", {"--in", "", "--convert", "1491"}, cat({HEADER_DE, ROW_1491}), EXIT_ALL_OK},
        ConversionCase{"InvalidUtf8IsReplacedNotRejected",
                       {"--convert", "\xFF"},
                       cat({HEADER_DE, ROW_REPLACEMENT}),
                       EXIT_SOME_ERROR},
        // The extended rules convert what the standard rules refuse, and change nothing else.
        ConversionCase{"ExtendedConvertsNewForms",
                       {"--extended", "--lang", "en", "--convert", "1I", "--convert", "1491"},
                       cat({HEADER_EN,
                            "1I\tok\tpack\tnumbered interstellar object\t0001I\tConversion successful. | Extended "
                            "MPC form.\n",
                            ROW_1491_EN}),
                       EXIT_ALL_OK},
        ConversionCase{"ExtendedPrefixAndForcedMode",
                       {"--ex", "--mode", "unpack", "--convert", "_QC0000"},
                       cat({HEADER_DE,
                            "_QC0000\tok\tunpack\tprovisorischer Kleinplanet\t2026 CA620\tUmwandlung "
                            "erfolgreich. | Erweiterte MPC-Form.\n"}),
                       EXIT_ALL_OK},
        ConversionCase{"ExtendedKeepsErrors",
                       {"--extended", "--convert", "ABC1861", "--convert", "1491"},
                       cat({HEADER_DE, ROW_ABC1861, ROW_1491}),
                       EXIT_SOME_ERROR}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------------
// Rejected arguments

struct RejectionCase {
    std::string_view name;
    std::vector<std::string> args;
    std::string_view offending;  // the argument the message must name
    // May be left empty: searching for an empty text succeeds at once, so such a row checks only
    // the offending argument and the frame of the message.
    std::string_view reason = {};
    std::string_view reason_de = {};  // the same in German, the language without --lang
};

// Named in gtest's messages by its row name, not by a dump of its bytes.
void PrintTo(const RejectionCase& row, std::ostream* os) {
    *os << row.name;
}

class RejectedArgumentsTest : public testing::TestWithParam<RejectionCase> {};

// The whole message in one language: German without --lang, English with "--lang=en" anywhere in the arguments.
TEST_P(RejectedArgumentsTest, UsageAndErrorOnStandardErrorOnly) {
    const auto& c = GetParam();
    // Pairs a language with the words its message must contain, so that both passes share the same
    // checks.
    struct Language {
        mpc_io::Language lang;
        std::string_view error;
        std::string_view reason;
    };
    // The first pass runs the row's arguments unchanged. A row whose own --lang value is invalid
    // therefore expects its message in German there.
    for (const Language& language : {Language{mpc_io::Language::de, ": Fehler: ", c.reason_de},
                                     Language{mpc_io::Language::en, ": error: ", c.reason}}) {
        std::vector<std::string> args = c.args;
        // Placed at the front so that the end of the list stays as the row wrote it; some rows
        // need an option without its value to be the very last argument.
        if (language.lang == mpc_io::Language::en) args.insert(args.begin(), "--lang=en");
        // The program's name appears in the usage and before the error word, so two spellings show
        // that it comes from the caller and is not fixed.
        for (const std::string_view program : {"Orvel", "orvel-cli"}) {
            SCOPED_TRACE(std::string(program) + " " + std::string(mpc_io::language_code(language.lang)));
            const auto result = run(args, program);
            EXPECT_EQ(result.status, EXIT_USAGE);
            EXPECT_EQ(result.out, "");
            // The usage comes first and in the same language as the error that follows it. The
            // expected text is taken from the parser, so a new option does not break this check.
            EXPECT_TRUE(result.err.starts_with(build_parser(program).usage(language.lang))) << result.err;
            EXPECT_NE(result.err.find(std::string(program) + std::string(language.error)), std::string::npos)
                << result.err;
            EXPECT_NE(result.err.find(c.offending), std::string::npos) << result.err;
            EXPECT_NE(result.err.find(language.reason), std::string::npos) << result.err;
            // The search is case-sensitive and so tells the languages apart: German messages may
            // write "Argument" but not "argument", English ones the reverse. A hit means that
            // words of the other language slipped in.
            const std::string_view other_words = language.lang == mpc_io::Language::en ? "Argument" : "argument";
            EXPECT_EQ(result.err.find(other_words), std::string::npos) << result.err;
        }
    }
}

// A designation without --convert is refused, as there are no positional arguments. A prefix must
// fit exactly one option: "--i" fits both --input and --import-report and is refused with both
// names, in this order. Choices are case-sensitive, so "EN" and "Pack" fail. An option that takes
// no value refuses one after "=". A new option starting with "--i" changes the expected text of
// the ambiguous row.
INSTANTIATE_TEST_SUITE_P(
    Rejections, RejectedArgumentsTest,
    testing::Values(
        RejectionCase{"ConvertWithoutValue", {"--convert"}, "--convert", "expected one argument", "ein Wert erwartet"},
        RejectionCase{"ConvertLastWithoutValue", {"--convert", "1491", "--convert"}, "--convert"},
        RejectionCase{"LangWithoutValue", {"--convert", "1491", "--lang"}, "--lang"},
        RejectionCase{
            "BareDesignation", {"2007 TA418"}, "2007 TA418", "unrecognized arguments", "unbekannte Argumente"},
        RejectionCase{"BareDesignationAfterConvert",
                      {"--convert", "1491", "K07Tf8A"},
                      "K07Tf8A",
                      "unrecognized arguments",
                      "unbekannte Argumente"},
        RejectionCase{"LangOutsideChoices",
                      {"--lang", "fr", "--convert", "1491"},
                      "fr",
                      "invalid choice: 'fr' (choose "
                      "from 'de', 'en')",
                      "ungültige Auswahl: 'fr' (möglich sind 'de', 'en')"},
        RejectionCase{"LangChoiceIsCaseSensitive", {"--lang=EN", "--convert", "1491"}, "EN"},
        RejectionCase{"ModeOutsideChoices", {"--convert", "1491", "--mode", "Pack"}, "Pack"},
        RejectionCase{"AmbiguousPrefix",
                      {"--i", "a.txt", "--convert", "1491"},
                      "--i",
                      "ambiguous option: --i could "
                      "match --input, --import-report",
                      "mehrdeutige Option: --i passt zu --input, --import-report"},
        RejectionCase{"UnknownLongOption", {"--verbose", "--convert", "1491"}, "--verbose"},
        RejectionCase{"UnknownShortOption", {"-x", "--convert", "1491"}, "-x"},
        RejectionCase{"EntrySwitchesAreNotOptions", {"--self", "--convert", "1491"}, "--self"},
        RejectionCase{"ExtendedTakesNoValue",
                      {"--extended=yes", "--convert", "1491"},
                      "--extended",
                      "ignored explicit argument 'yes'",
                      "unerwarteter Wert 'yes'"},
        RejectionCase{"VersionTakesNoValue",
                      {"--version=2"},
                      "--version",
                      "ignored explicit argument '2'",
                      "unerwarteter Wert '2'"}),
    [](const testing::TestParamInfo<RejectionCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------------
// Help

TEST(HelpTest, HelpOptionPrintsTheHelpAndConvertsNothing) {
    // Help wins wherever it stands: in the fourth list a valid --convert comes before it. The last
    // list shows that --lang en leaves the help text as it is.
    const std::vector<std::string> arg_lists[] = {
        {"-h"}, {"--help"}, {"--he"}, {"--convert", "1491", "-h"}, {"--lang", "en", "--help"},
    };
    for (const auto& args : arg_lists) {
        // back() needs a non-empty list, which holds for each one here.
        SCOPED_TRACE(args.back());
        const auto result = run(args);
        EXPECT_EQ(result.status, EXIT_ALL_OK);
        // Comparing the whole output also proves that no table was written before or after the
        // help.
        EXPECT_EQ(result.out, build_parser().help());
        EXPECT_EQ(result.err, "");
    }
}

TEST(HelpTest, NoValuesPrintTheHelpWithStatusTwo) {
    // None of these lists names anything to convert; an empty input path counts as no path. That
    // differs from "--convert" with an empty value, which prints the header and succeeds.
    const std::vector<std::string> arg_lists[] = {
        {}, {"--lang", "en"}, {"--mode", "pack"}, {"--import-report"}, {"--input", ""},
    };
    for (const auto& args : arg_lists) {
        // The first list is empty, where front() would be undefined.
        SCOPED_TRACE(args.empty() ? "no arguments" : args.front());
        const auto result = run(args);
        EXPECT_EQ(result.status, EXIT_USAGE);
        // The help goes to standard output although the status reports wrong usage, and no error
        // text accompanies it.
        EXPECT_EQ(result.out, build_parser().help());
        EXPECT_EQ(result.err, "");
    }
}

TEST(HelpTest, ListsTheOptionsInOrderWithTheirTexts) {
    struct Option {
        std::vector<std::string_view> names;  // in the order they are shown
        // Left empty for the help option itself, whose text is then not checked, only its names.
        std::string_view help;
    };
    const Option options[] = {
        {{"-h", "--help"}, ""},
        {{"--convert"}, "Eine einzelne Bezeichnung umwandeln. Convert one designation; can be repeated."},
        {{"--input", "-i"}, "Eingabedatei: TXT, CSV, JSON, OBS80 oder ADES/PSV. Input file."},
        {{"--output", "-o"}, "Ausgabedatei nach Endung: TXT, CSV, JSON, XML, ODS oder XLS. Output file by extension."},
        {{"--lang"}, "Ausgabesprache / output language."},
        {{"--mode"}, "Konvertierungsmodus."},
        {{"--import-report"},
         "Gibt bei --input einen Importbericht auf stderr aus. Writes an import report to stderr."},
        {{"--extended"},
         "Erweiterte MPC-Formen umwandeln und erkennen (z. B. 2026 CA620, 1I, 2040 P-L). Convert and recognise the "
         "extended MPC forms."},
    };
    // Both the wrapping and the column layout of the help drop out here, so the texts in the table
    // above can be written on one line.
    const auto help = collapse_white_space(build_parser().help());
    // The option listing follows the description; the usage line before it is free in its layout.
    auto pos = help.find(DESCRIPTION_AUTO);
    ASSERT_NE(pos, std::string::npos) << help;
    // From here the position only moves forward, and that is what checks the order: each name and
    // text must be found behind the one before it. The text of --import-report also mentions
    // --input, but by then the entry of --input has already been passed.
    pos += DESCRIPTION_AUTO.size();
    for (const auto& option : options) {
        for (const auto name : option.names) {
            SCOPED_TRACE(name);
            // A whole-token search is needed because "-i" is also contained in "--input", and "-h"
            // in "--help".
            const auto at = find_option(help, name, pos);
            // An assertion that ends the test, since the next line would do arithmetic on npos and
            // send later searches to a meaningless position.
            ASSERT_NE(at, std::string::npos) << help;
            pos = at + name.size();
        }
        if (!option.help.empty()) {
            SCOPED_TRACE(option.help);
            const auto at = help.find(option.help, pos);
            ASSERT_NE(at, std::string::npos) << help;
            pos = at + option.help.size();
        }
    }
}

TEST(HelpTest, ShowsNeitherDefaultsNorTheEntrySwitches) {
    const auto help = build_parser().help();
    // Plain substrings: a help text containing "default" within a longer word would fail as well.
    for (const std::string_view absent : {"default", "--self-test", "--gui-smoke", "--open-website"}) {
        EXPECT_EQ(help.find(absent), std::string::npos) << absent << "\n" << help;
    }
}

TEST(HelpTest, IsTheSameWhateverTheModeOption) {
    for (const std::string_view mode : {"auto", "pack", "unpack"}) {
        SCOPED_TRACE(std::string("--mode ") + std::string(mode));
        // The mode is given before -h, so a help text that depended on the mode read so far would
        // show up as a difference.
        const auto result = run({"--mode", std::string(mode), "-h"});
        EXPECT_EQ(result.status, EXIT_ALL_OK);
        EXPECT_EQ(result.out, build_parser().help());
    }
}

TEST(HelpTest, NamesTheProgram) {
    // The other help tests use the default name; this one passes a name explicitly and looks for
    // it in the output.
    const auto result = run({"--help"}, "orvel-cli");
    EXPECT_NE(result.out.find("orvel-cli"), std::string::npos) << result.out;
}

// ---------------------------------------------------------------------------------------------------------------
// The option lists of the manual page, the README and the bash completion, against the parser's table

// An option as a document lists it: its names, whether it takes a value, and the values it offers.
struct ListedOption {
    std::string long_name;
    // Includes its hyphen, as in "-i", and is empty for an option without a short form.
    std::string short_name;
    bool takes_value = false;
    // Empty for an option that takes a free value such as a file name; takes_value tells that
    // apart from an option without a value.
    std::vector<std::string> choices;
    // Compares the choices in order, so a document must list an option's values in the same order
    // as the parser, not merely the same set.
    friend bool operator==(const ListedOption&, const ListedOption&) = default;
};

// gtest finds this operator through the type's namespace and uses it to print the tables when they
// differ. The closing line break puts each option on its own line.
std::ostream& operator<<(std::ostream& os, const ListedOption& option) {
    os << option.long_name << (option.short_name.empty() ? "" : "/") << option.short_name
       << (option.takes_value ? " VALUE" : "");
    for (const auto& choice : option.choices)
        os << " " << choice;
    return os << "\n";
}

// The parser's options and the two it knows of itself, sorted by long name.
std::vector<ListedOption> parser_table() {
    // Help and version are entered by hand because the parser handles them itself and its
    // options() does not list them.
    std::vector<ListedOption> table = {{"--help", "-h", false, {}}, {"--version", "", false, {}}};
    // A named variable keeps the parser alive through the loop. Before C++23 a range-for over
    // build_parser().options() would destroy the temporary parser before the first pass.
    const Parser parser = build_parser();
    for (const OptionSpec& option : parser.options()) {
        // Names and choices are copied into strings, so the returned table does not depend on the
        // parser, which ends with this function.
        table.push_back({std::string(option.long_name),
                         std::string(option.short_name),
                         option.takes_value,
                         {option.choices.begin(), option.choices.end()}});
    }
    // Every reader sorts the same way, so the order in which a document presents its options does
    // not matter.
    std::ranges::sort(table, {}, &ListedOption::long_name);
    return table;
}

std::string source_file(std::string_view relative) {
    // The root of the sources is taken as two levels above the fixtures. The macro must not end in
    // a slash, or the first parent_path() would strip only that slash.
    return orvel_test::read_bytes(std::filesystem::path(ORVEL_FIXTURES_DIR).parent_path().parent_path() / relative);
}

// The option an entry's words name: "--input FILE , -i FILE", "--lang de | en", "-h , --help". A word in
// capitals is a value's name, any other word that is no option a choice.
ListedOption listed_option(std::string_view words) {
    ListedOption option;
    std::string word;
    // Classifies the finished word and clears it. For "--lang de | en" the words are "--lang",
    // "de" and "en", which gives the long name, takes_value and the choices de and en.
    const auto take = [&] {
        // Must be tested before the single hyphen, which a long name starts with too.
        if (word.starts_with("--")) {
            option.long_name = word;
        } else if (word.starts_with("-")) {
            option.short_name = word;
        } else if (!word.empty()) {
            option.takes_value = true;
            // One lower-case letter makes the word a choice. "FILE" has none, so it only marks the
            // option as taking a value.
            if (std::ranges::any_of(word, [](char c) { return c >= 'a' && c <= 'z'; })) {
                // A document may repeat the values after the short name; each is kept once, at its
                // first place.
                if (std::ranges::find(option.choices, word) == option.choices.end()) option.choices.push_back(word);
            }
        }
        // Separators in a row, such as " , ", lead to calls with an empty word, which none of the
        // branches above records.
        word.clear();
    };
    for (const char c : words) {
        if (c == ' ' || c == ',' || c == '|') {
            take();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it and would otherwise be lost.
    take();
    return option;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again and the loop ends. `from` must not be empty: an empty text is found
    // everywhere and the loop would not end.
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline removes "\n" only. A carriage return would stay in the line and defeat the exact
    // comparisons made by the readers below.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The entries after ".TP" in the section OPTIONS: ".BI \-\-input " FILE\fR, \fP" "\-i " FILE".
std::vector<ListedOption> manual_options(const std::string& page) {
    std::vector<ListedOption> listed;
    const auto lines = lines_of(page);
    bool in_options = false;
    // Stops one line early because an entry is read from the line after ".TP"; written as i + 1,
    // the bound also holds for an empty page.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        // Every section heading switches the flag, so the tagged paragraphs of later sections are
        // not taken for options.
        if (lines[i].starts_with(".SH")) in_options = lines[i] == ".SH OPTIONS";
        if (!in_options || lines[i] != ".TP") continue;
        // Drops the macro, such as ".BI", up to the first blank. Without a blank, find() gives
        // npos, adding 1 wraps to 0, and the whole line is kept.
        std::string entry = lines[i + 1].substr(lines[i + 1].find(' ') + 1);
        // Markup becomes a blank rather than nothing, so that words it separates do not run
        // together. The example above ends up as the words --input, FILE, -i and FILE.
        for (const std::string_view markup : {"\\fR", "\\fP", "\\fI", "\\fB", "\""})
            entry = replace_all(entry, markup, " ");
        listed.push_back(listed_option(replace_all(entry, "\\-", "-")));
    }
    std::ranges::sort(listed, {}, &ListedOption::long_name);
    return listed;
}

// The rows of the table under "| Option | Meaning |": "| `--input FILE`, `-i FILE` | ... |".
std::vector<ListedOption> readme_options(const std::string& readme) {
    std::vector<ListedOption> listed;
    bool in_table = false;
    for (const auto& line : lines_of(readme)) {
        // Only this exact heading opens the table; other tables before it in the document are
        // ignored.
        if (line == "| Option | Meaning |") {
            in_table = true;
            continue;
        }
        if (!in_table || line.starts_with("|---")) continue;
        // The first line that is no row ends the reading for good, so a later table cannot add
        // entries.
        if (!line.starts_with("| ")) break;
        // The cell runs from behind "| " to the next " | ". A pipe written as "\|" has a backslash
        // before it and does not end the cell; it then turns into a plain "|", which
        // listed_option() takes as a separator between choices.
        std::string cell = replace_all(line.substr(2, line.find(" | ") - 2), "\\|", "|");
        listed.push_back(listed_option(replace_all(cell, "`", " ")));
    }
    std::ranges::sort(listed, {}, &ListedOption::long_name);
    return listed;
}

// The words between the quotes of `name="..."` in a shell script.
std::string shell_words(const std::string& script, std::string_view name) {
    const std::string start = std::string(name) + "=\"";
    // The first assignment of that name counts. A mere use such as "$name" is not followed by
    // ="and so is not found.
    const auto at = script.find(start);
    // A missing variable gives no words, so the comparison with the parser's table fails instead
    // of the reader.
    if (at == std::string::npos) return {};
    const auto begin = at + start.size();
    // The next quote ends the words. If there is none, the count becomes very large and substr()
    // cuts it to the rest of the script.
    return script.substr(begin, script.find('"', begin) - begin);
}

// The completion's long options, those it completes a value for, the short names its cases map to long ones,
// and the values it offers after "--lang)" and the like.
std::vector<ListedOption> completion_options(const std::string& script) {
    std::vector<ListedOption> listed;
    // Blanks on both sides let a search for " --mode " match whole words only, the first and last
    // included; a name that merely begins another one is not found.
    const std::string valued = " " + shell_words(script, "_orvel_cli_valued") + " ";
    std::istringstream longs(shell_words(script, "_orvel_cli_long"));
    for (std::string name; longs >> name;) {
        ListedOption option{name, "", valued.contains(" " + name + " "), {}};
        for (const auto& line : lines_of(script)) {
            // On a blank line find_first_not_of() gives npos, and substr() would throw for a start
            // beyond the size; the minimum yields an empty line instead.
            const auto trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
            const std::string mapping = ") option=" + name + " ;;";
            // The size leaves room for exactly two characters before the mapping, so "-o)
            // option=--output ;;" gives "-o", and a line with anything more in front is not taken.
            if (trimmed.size() == 2 + mapping.size() && trimmed.ends_with(mapping))
                option.short_name = trimmed.substr(0, 2);
            // The name must open the case and be followed at once by ")". The values are then the
            // words in the quotes after "compgen -W".
            if (trimmed.starts_with(name + ") ") && trimmed.contains("compgen -W \"")) {
                // 12 is the length of the searched text, its opening quote included, so `begin` is
                // the first character of the values; keep both in step.
                const auto begin = trimmed.find("compgen -W \"") + 12;
                std::istringstream words(trimmed.substr(begin, trimmed.find('"', begin) - begin));
                for (std::string word; words >> word;)
                    option.choices.push_back(word);
            }
        }
        listed.push_back(option);
    }
    // "-h" is offered beside the long options, and bash's "-h" is --help by the parser's own rule.
    const auto help = std::ranges::find(listed, "--help", &ListedOption::long_name);
    // The test on end() comes first, as a completion without --help leaves nothing to write to.
    if (help != listed.end() && shell_words(script, "local options").contains(" -h")) help->short_name = "-h";
    std::ranges::sort(listed, {}, &ListedOption::long_name);
    return listed;
}

TEST(OptionDocumentsTest, ListTheParsersOptionsWithTheirValues) {
    // Built once and compared with all three documents. EXPECT rather than ASSERT lets a single
    // run report every document that has drifted from the parser.
    const auto table = parser_table();
    EXPECT_EQ(manual_options(source_file("packaging/orvel-cli.1")), table) << "packaging/orvel-cli.1";
    EXPECT_EQ(readme_options(source_file("README.md")), table) << "README.md";
    EXPECT_EQ(completion_options(source_file("packaging/orvel-cli.bash-completion")), table)
        << "packaging/orvel-cli.bash-completion";
}

// The readers above, on small documents that each miss or add something the table has not.
TEST(OptionDocumentsTest, ReadersSeeAMissingOptionAWrongChoiceAndAnExtraValue) {
    // The entry ".csv" stands under another section and must not appear. The result lists --input
    // before --lang although the page has them the other way round, because the reader sorts.
    const std::string page =
        ".SH OPTIONS\n.TP\n.BR \\-\\-lang \" \" de | fr\n.TP\n.BI \\-\\-input \" FILE\\fR, \\fP\" \"\\-i \" FILE\n"
        ".SH FILES\n.TP\n.B .csv\n";
    EXPECT_EQ(manual_options(page),
              (std::vector<ListedOption>{{"--input", "-i", true, {}}, {"--lang", "", true, {"de", "fr"}}}));
    // "X" turns --extended into an option with a value, a difference the comparison must be able
    // to see. The empty line ends the table, so "Text." is not read.
    const std::string readme =
        "| Option | Meaning |\n|---|---|\n| `--extended X` | x |\n| `-h`, `--help` | the help |\n\nText.\n";
    EXPECT_EQ(readme_options(readme),
              (std::vector<ListedOption>{{"--extended", "", true, {}}, {"--help", "-h", false, {}}}));
    // --output has a short name here but is missing from the valued list, so it must be reported
    // as taking no value; the reader does not fill the gap from elsewhere.
    const std::string script =
        "_orvel_cli_long=\"--help --mode --output\"\n_orvel_cli_valued=\"--mode\"\n"
        "    local options=\"$_orvel_cli_long -h -o\"\n        -o) option=--output ;;\n"
        "            --mode) mapfile -t COMPREPLY < <(compgen -W \"auto pack\" -- \"$cur\") ;;\n";
    EXPECT_EQ(completion_options(script),
              (std::vector<ListedOption>{
                  {"--help", "-h", false, {}}, {"--mode", "", true, {"auto", "pack"}}, {"--output", "-o", false, {}}}));
}

// ---------------------------------------------------------------------------------------------------------------
// Parsed options and collected values

struct ParseCase {
    std::string_view name;
    std::vector<std::string> args;
    Options options;
};

// Named in gtest's messages by its row name, not by a dump of its bytes.
void PrintTo(const ParseCase& row, std::ostream* os) {
    *os << row.name;
}

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, GivesTheOptions) {
    const auto& c = GetParam();
    const auto outcome = build_parser().parse(c.args);
    // Ends the test if the parser gave help or an error, since the options mean something only for
    // this kind; the parser's message then explains the failure.
    ASSERT_EQ(outcome.kind, ParseOutcome::Kind::options) << outcome.message;
    EXPECT_EQ(outcome.options, c.options);
}

using Values = std::vector<std::string>;

// The expected options: the defaults with the fields a row names.
class ParsedOptions {
public:
    // Sets the whole list, it does not append: a row with several values passes them in one call.
    // Like the other setters it returns the object itself, so calls can be chained.
    ParsedOptions& convert(Values values) {
        options_.convert = std::move(values);
        return *this;
    }
    ParsedOptions& input(std::string path) {
        options_.input = std::move(path);
        return *this;
    }
    ParsedOptions& output(std::string path) {
        options_.output = std::move(path);
        return *this;
    }
    ParsedOptions& lang(mpc_io::Language lang) {
        options_.lang = lang;
        return *this;
    }
    ParsedOptions& mode(mpc_io::Mode mode) {
        // Mode and rule set lie in the nested conversion options, not beside the language and the
        // paths.
        options_.conversion.mode = mode;
        return *this;
    }
    ParsedOptions& import_report() {
        options_.import_report = true;
        return *this;
    }
    ParsedOptions& extended() {
        options_.conversion.rules = mpc_io::RuleSet::extended;
        return *this;
    }
    // Implicit on purpose, so that a chain of setters can stand directly where an Options is
    // expected, in a ParseCase or as an argument. It returns a copy.
    operator Options() const { return options_; }  // NOLINT(google-explicit-constructor)

private:
    // Starts with the defaults of Options. The row without arguments thereby checks that parsing
    // nothing leaves these defaults untouched.
    Options options_;
};

// --convert collects its values raw, repeats, blanks and empty ones included, while the other
// options keep their last value. A value is split off at the first "=", so "--convert=a=b" gives
// "a=b". Paths keep invalid bytes, since a file name need not be UTF-8; convert values have them
// replaced. The three bytes of a cut-off sequence at the end give one U+FFFD, but the three of an
// encoded surrogate give three. Short prefixes such as "--c" and "--e" stop being unique once
// another option shares them.
INSTANTIATE_TEST_SUITE_P(
    Parsed, ParseTest,
    testing::Values(
        ParseCase{"Nothing", {}, ParsedOptions()},
        ParseCase{"ConvertKeepsEveryValueInOrder",
                  {"--convert", "b", "--convert", " a", "--convert", "b", "--convert", ""},
                  ParsedOptions().convert({"b", " a", "b", ""})},
        ParseCase{"ConvertEmptyAfterEquals", {"--convert="}, ParsedOptions().convert({""})},
        ParseCase{"ConvertValueMayHoldEquals", {"--convert=a=b"}, ParsedOptions().convert({"a=b"})},
        ParseCase{"ShortestPrefix", {"--c", "1491"}, ParsedOptions().convert({"1491"})},
        ParseCase{"PrefixWithEquals",
                  {"--la=en", "--mo=pack"},
                  ParsedOptions().lang(mpc_io::Language::en).mode(mpc_io::Mode::pack)},
        ParseCase{"LastLangAndModeWin",
                  {"--lang", "en", "--mode", "pack", "--lang", "de", "--mode", "unpack"},
                  ParsedOptions().lang(mpc_io::Language::de).mode(mpc_io::Mode::unpack)},
        ParseCase{"InMeansInput", {"--in", "a.txt"}, ParsedOptions().input("a.txt")},
        ParseCase{"ShortInputSeparate", {"-i", "a.txt"}, ParsedOptions().input("a.txt")},
        ParseCase{"ShortInputAttached", {"-ia.txt"}, ParsedOptions().input("a.txt")},
        ParseCase{"LastInputWins", {"-i", "a.txt", "--input", "b.txt"}, ParsedOptions().input("b.txt")},
        ParseCase{"Output", {"-o", "r.csv", "--out=s.csv"}, ParsedOptions().output("s.csv")},
        ParseCase{"ImPrefixIsImportReport", {"--im"}, ParsedOptions().import_report()},
        ParseCase{"EPrefixIsExtended", {"--e", "--extended"}, ParsedOptions().extended()},
        ParseCase{"PathsKeepTheirBytes",
                  {"-i", "\xFF.txt", "-o", "\xC3("},
                  ParsedOptions().input("\xFF.txt").output("\xC3(")},
        ParseCase{"ValidUtf8Unchanged",
                  {"--convert", "2007\xE3\x80\x80TA418\xF0\x9F\x98\x80"},
                  ParsedOptions().convert({"2007\xE3\x80\x80TA418\xF0\x9F\x98\x80"})},
        // Each maximal invalid subpart becomes one U+FFFD.
        ParseCase{"InvalidByte", {"--convert", "\xFF"}, ParsedOptions().convert({"\xEF\xBF\xBD"})},
        ParseCase{"TruncatedSequence", {"--convert", "a\xE2\x82.b"}, ParsedOptions().convert({"a\xEF\xBF\xBD.b"})},
        ParseCase{
            "TruncatedAtTheEnd", {"--convert", "1491\xF0\x9F\x98"}, ParsedOptions().convert({"1491\xEF\xBF\xBD"})},
        ParseCase{"OverlongEncoding", {"--convert", "\xC0\xAF"}, ParsedOptions().convert({"\xEF\xBF\xBD\xEF\xBF\xBD"})},
        ParseCase{"Surrogate",
                  {"--convert", "\xED\xA0\x80"},
                  ParsedOptions().convert({"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"})}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ParseOutcomeTest, HelpAndError) {
    const auto parser = build_parser();
    EXPECT_EQ(parser.parse(std::vector<std::string>{"-h"}).kind, ParseOutcome::Kind::help);
    // The value after the option does not settle the ambiguity; the parser reports an error that
    // names the prefix as it was typed.
    const auto ambiguous = parser.parse(std::vector<std::string>{"--i", "a.txt"});
    EXPECT_EQ(ambiguous.kind, ParseOutcome::Kind::error);
    EXPECT_NE(ambiguous.message.find("--i"), std::string::npos) << ambiguous.message;
}

TEST(CollectInputsTest, ConvertValuesAsGiven) {
    // No value and a blank value are different cases: without values the front end prints the
    // help, with only blank ones the header of the table.
    EXPECT_TRUE(collect_inputs(Options{}).values.empty());
    // Normalising and de-duplicating belong to the conversion; blank values still count as values here.
    const Values given = {"b", " a", "b", "", "  "};
    EXPECT_EQ(collect_inputs(ParsedOptions().convert(given)).values, given);
}

// ---------------------------------------------------------------------------------------------------------------
// The built programs

#if defined(__linux__)

// Runs a program beside this test program and gives its exit status and standard output.
Run run_program(std::string_view program, const std::vector<std::string>& args) {
    // The link names the running test program, so its neighbours are found whatever the working
    // directory is.
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / program;
    Run result;
    // Checked beforehand because popen() starts a shell: a missing program would not make it fail
    // but only show up as an exit status of that shell. The early return leaves status at -1.
    if (!std::filesystem::exists(path)) {
        ADD_FAILURE() << path << " is not built";
        return result;
    }
    // The command passes through a shell, so the path and each argument are quoted; "2007 TA418"
    // has to arrive as one argument.
    std::string command = shell_quote(path.string());
    for (const auto& arg : args)
        command += " " + shell_quote(arg);
    // popen() delivers standard output only. Standard error is discarded, so messages of the
    // program do not mix with the test's own output.
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start " << command;
        return result;
    }
    std::array<char, 4096> buffer{};
    // Reads until fread() gives 0, at the end or on an error. The count is passed on because the
    // buffer has no terminating null and the last block is usually shorter.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        result.out.append(buffer.data(), n);
    // Waits for the command to end and gives a wait status, not the exit status; the next line
    // unpacks it. A command that did not exit normally becomes -1.
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(ProgramTest, BothProgramsConvertFromTheCommandLine) {
    // Both programs must give the same table and status for the same arguments, so the comparison
    // uses one expected text.
    for (const std::string_view program : {"orvel-cli", "orvel"}) {
        SCOPED_TRACE(program);
        const auto result = run_program(program, {"--convert", "2007 TA418", "--lang", "en"});
        EXPECT_EQ(result.out, cat({HEADER_EN, ROW_2007_TA418_EN}));
        EXPECT_EQ(result.status, EXIT_ALL_OK);
    }
}

TEST(ProgramTest, ConsoleProgramWithoutArgumentsPrintsTheHelp) {
    const auto result = run_program("orvel-cli", {});
    // The expected help carries DEFAULT_PROGRAM_NAME. The test therefore also requires the built
    // program to show that name and not the full path it was started with.
    EXPECT_EQ(result.out, build_parser().help());
    EXPECT_EQ(result.status, EXIT_USAGE);
}

#endif

}  // namespace
}  // namespace mpc_cli
