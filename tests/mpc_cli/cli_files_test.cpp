// The console front end with files: the input file and its import report, the result file, and the statuses of
// a failed import (3) and a failed export (4). Every test works in a temporary folder of its own.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../common/shell_quote.hpp"
#include "expected_rows.hpp"
#include "mpc_cli/cli.hpp"

#if defined(__linux__)
#include <sys/wait.h>
#endif

namespace mpc_cli {
namespace {

using orvel_test::shell_quote;

namespace fs = std::filesystem;

// The tables on an in-memory stream end their lines with "\n"; the files end them with the platform's separator.
#if defined(_WIN32)
constexpr std::string_view FILE_EOL = "\r\n";
#else
constexpr std::string_view FILE_EOL = "\n";
#endif
// Expected at the front of the text result files. The .ods case checks a zip signature instead,
// and the tables printed on standard output are compared without a mark.
constexpr std::string_view BOM = "\xEF\xBB\xBF";

// The six cells are input, status, direction, kind of object, output and message. ExtendedFileTest
// relies on this layout when it takes cell 0 as the input and cell 4 as the output.
constexpr std::string_view ROW_K07TF8A_EN =
    "K07Tf8A\tok\tunpack\tprovisional minor planet\t2007 TA418\tConversion successful.\n";
// The same pair of names as the row above, converted the other way. The two spellings count as two
// designations in the input file, so both rows are expected and neither is dropped as a repeat.
constexpr std::string_view ROW_2007_TA418 =
    "2007 TA418\tok\tpack\tprovisorischer Kleinplanet\tK07Tf8A\tUmwandlung erfolgreich.\n";

// The files every test folder starts with. DESIGNATIONS holds two designations, a repeat and an unrecognised
// name twice; NOTHING holds no designation at all.
constexpr std::string_view DESIGNATIONS = "K07Tf8A\nK07Tf8A\n2007 TA418\nCeres\nCeres\n";
// Both lines are designations, so a run on this file gives two rows in file order: 00001, then
// 1491.
constexpr std::string_view NUMBERS = "00001\n1491\n";
// Two different names, so two rejected candidates, which the reports list as "Ceres, Vesta".
constexpr std::string_view NOTHING = "Ceres\nVesta\n";

// The counts trace DESIGNATIONS: five lines give five candidates, K07Tf8A and 2007 TA418 are
// recognised, and the second K07Tf8A is the one duplicate. Ceres stands there twice but counts
// once as rejected, so 2 + 1 + 1 is 4 and not 5.
constexpr std::string_view REPORT_DE =
    "designations.txt: Text erkannt: 5 Zeilen/Datensätze gelesen, 5 Kandidaten gefunden, 2 Bezeichnungen erkannt, "
    "1 Dubletten entfernt, 1 Kandidaten verworfen (z. B. Ceres).\n";
// Must carry the same counts as REPORT_DE, because both describe the same file and only the
// language differs.
constexpr std::string_view REPORT_EN =
    "designations.txt: text detected: 5 rows/records read, 5 candidates found, 2 designations recognized, 1 "
    "duplicates removed, 1 candidates rejected (for example Ceres).\n";

// The parts are views, so strings made inside the braces, such as the result of csv_records, need
// to live only until the call returns. That is why literals, constants and fresh strings can be
// mixed freely.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts)
        text += part;
    return text;
}

// The CSV records of tab-separated lines whose cells need no quoting.
std::string csv_records(std::string_view lines) {
    // Turns an expected table into the expected file content, so the CSV tests share their rows
    // with the tests of the printed table. For example "1491\tok\n" becomes "1491;ok\r\n".
    std::string csv;
    for (const char c : lines) {
        if (c == '\t') {
            csv += ';';
        } else if (c == '\n') {
            // A CSV record ends with CR and LF on every platform, unlike the other text formats,
            // which follow FILE_EOL.
            csv += "\r\n";
        } else {
            // Copied as it is: a cell holding a semicolon, a quote or a line break would give a
            // wrong expectation here.
            csv += c;
        }
    }
    return csv;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end of the test.
class TempFolder {
public:
    // Tries random names until one is new. If it throws, the destructor does not run, which is
    // right because no folder was created.
    TempFolder() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto candidate = fs::temp_directory_path() / ("orvel_cli_files_" + std::to_string(random()));
            // create_directory returns false when a folder of that name already exists, so a clash
            // with another test leads to the next attempt instead of sharing that folder. Other
            // failures throw at once.
            if (fs::create_directory(candidate)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("no temporary folder");
    }
    // The object owns its folder: a copy would delete the same folder a second time, or while the
    // other object still uses it. Deleting the copy operations leaves the class without move
    // operations too.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing, since an exception leaving
        // a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const noexcept { return path_; }
    // Gives a string rather than a path, because most results go straight into argument lists. For
    // a deeper path start from path(), as in folder.path() / "missing" / "result.csv".
    [[nodiscard]] std::string operator/(std::string_view name) const { return (path_ / name).string(); }

private:
    // Set only after the folder has been created, so the destructor removes nothing that this
    // object did not make.
    fs::path path_;
};

// Binary mode keeps "\n" as one byte on every platform, and an existing file is emptied first. The
// fatal assertion needs a function returning void, and it leaves only this helper: the calling
// test goes on after a failure.
void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

// Reads the raw bytes, so line ends and the byte-order mark can be compared exactly. A file that
// cannot be opened gives an empty string, which then fails the caller's comparison.
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Lists one level only and compares names, not contents. The set gives a fixed order, which
// directory iteration does not promise.
std::set<std::string> folder_names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Puts the three input files into a test's folder.
void add_input_files(const TempFolder& folder) {
    write_file(folder / "designations.txt", DESIGNATIONS);
    write_file(folder / "numbers.txt", NUMBERS);
    write_file(folder / "nothing.txt", NOTHING);
}

// The arguments with "{dir}" replaced by the test's folder.
std::vector<std::string> in_folder(const std::vector<std::string>& args, const TempFolder& folder) {
    std::vector<std::string> expanded;
    // Each argument is copied, because the replacement must not change the shared table of cases.
    for (auto arg : args) {
        // Replaces the first placeholder of an argument, 5 being the length of "{dir}". It may
        // stand anywhere: "--input={dir}/numbers.txt" keeps its "--input=" in front. Arguments
        // without it pass through unchanged.
        if (const auto at = arg.find("{dir}"); at != std::string::npos) arg.replace(at, 5, folder.path().string());
        expanded.push_back(std::move(arg));
    }
    return expanded;
}

struct Run {
    // -1 lies outside the statuses 0 to 4 that the help lists, so a run that never started or was
    // ended by a signal cannot pass for a normal result.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the front end inside the test process. The main called here takes the program name, the
// arguments and both streams as parameters, so args holds the options alone and nothing reaches
// the real console.
Run run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    Run result;
    result.status = main(DEFAULT_PROGRAM_NAME, args, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// A failed run writes one line to standard error: the program name, then a message that names `name`. The
// message must be in the run's language: `word` is expected, and the other language's `foreign` is not.
void expect_failure_line(const Run& result, std::string_view name, const TempFolder& folder, std::string_view word,
                         std::string_view foreign) {
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("Orvel: ")) << result.err;
    EXPECT_TRUE(result.err.ends_with("\n")) << result.err;
    // Together with the check for a final "\n", a count of one proves that the output is exactly
    // one complete line.
    EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
    // Searched in the full text, before the folder is cut out below, because an export failure is
    // expected to name the whole target path.
    EXPECT_NE(result.err.find(name), std::string::npos) << result.err;
    // The folder's random name must not decide the language check.
    std::string message = result.err;
    const std::string folder_text = folder.path().string();
    // Removes each mention of the folder. Every pass shortens the message, so the loop ends.
    for (auto at = message.find(folder_text); at != std::string::npos; at = message.find(folder_text))
        message.erase(at, folder_text.size());
    EXPECT_NE(message.find(word), std::string::npos) << result.err;
    // An empty `foreign` means that no word is excluded. It needs this test because find("")
    // succeeds at position 0 and the check would fail for any message.
    if (!foreign.empty()) {
        EXPECT_EQ(message.find(foreign), std::string::npos) << result.err;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Runs with an input file and the table on standard output

struct FileRunCase {
    // The table of cases is built before any test has its folder, hence the placeholder in args.
    // The name also becomes part of the gtest name, so it must be unique and free of spaces and
    // punctuation.
    std::string_view name;
    std::vector<std::string> args;  // "{dir}" stands for the test's folder
    std::string out;
    std::string err;
    int status;
};

// Named in gtest's messages by its row name, not by a dump of its bytes.
void PrintTo(const FileRunCase& row, std::ostream* os) {
    *os << row.name;
}

// Empty on purpose: it only carries the parameter, and each test makes its own folder.
class FileRunTest : public testing::TestWithParam<FileRunCase> {};

TEST_P(FileRunTest, PrintsTheTable) {
    const auto& c = GetParam();
    const TempFolder folder;
    add_input_files(folder);
    // Taken after the input files are in place, so the comparison at the end shows what the run
    // itself added or removed.
    const auto before = folder_names(folder.path());
    const auto result = run(in_folder(c.args, folder));
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(folder_names(folder.path()), before) << "no run here writes a file";
}

// Cases without --lang expect German, the default. When --input or --output is repeated the last
// value counts, and an empty last value cancels the option. In the case with " 2007  TA418 ", the
// --convert values give 1491 and 2007 TA418 first. The file then adds only K07Tf8A, because its
// own 2007 TA418 is already in the list. "--in" works as a short form since no other option begins
// that way.
INSTANTIATE_TEST_SUITE_P(
    Runs, FileRunTest,
    testing::Values(
        FileRunCase{"InputAlone",
                    {"--input", "{dir}/designations.txt"},
                    cat({HEADER_DE, ROW_K07TF8A, ROW_2007_TA418}),
                    "",
                    EXIT_ALL_OK},
        FileRunCase{"ReportNamesTheFileWithoutFolders",
                    {"--input", "{dir}/designations.txt", "--import-report"},
                    cat({HEADER_DE, ROW_K07TF8A, ROW_2007_TA418}),
                    std::string(REPORT_DE),
                    EXIT_ALL_OK},
        FileRunCase{"EnglishReportAndTable",
                    {"--import-report", "--lang", "en", "--input", "{dir}/designations.txt"},
                    cat({HEADER_EN, ROW_K07TF8A_EN, ROW_2007_TA418_EN}),
                    std::string(REPORT_EN),
                    EXIT_ALL_OK},
        FileRunCase{"ReportWithoutInput",
                    {"--import-report", "--convert", "1491"},
                    cat({HEADER_DE, ROW_1491}),
                    "",
                    EXIT_ALL_OK},
        // The option order on the command line does not matter: --convert values always come first, and a file
        // designation equal to one of them (after normalising) keeps the --convert place.
        FileRunCase{"ConvertValuesFirstAndRepeatsDropped",
                    {"-i", "{dir}/designations.txt", "--convert", "1491", "--convert", " 2007  TA418 "},
                    cat({HEADER_DE, ROW_1491, ROW_2007_TA418, ROW_K07TF8A}),
                    "",
                    EXIT_ALL_OK},
        FileRunCase{"ErrorRowFromConvertBesideTheFile",
                    {"--convert", "ABC1861", "-i", "{dir}/designations.txt"},
                    cat({HEADER_DE, ROW_ABC1861, ROW_K07TF8A, ROW_2007_TA418}),
                    "",
                    EXIT_SOME_ERROR},
        FileRunCase{"FileWithoutDesignationsBesideConvert",
                    {"-i", "{dir}/nothing.txt", "--convert", "1491"},
                    cat({HEADER_DE, ROW_1491}),
                    "",
                    EXIT_ALL_OK},
        FileRunCase{"EmptyInputPathReadsNoFile",
                    {"--input", "", "--convert", "1491", "--import-report"},
                    cat({HEADER_DE, ROW_1491}),
                    "",
                    EXIT_ALL_OK},
        FileRunCase{"EmptyOutputPathPrints",
                    {"--convert", "1491", "--output", ""},
                    cat({HEADER_DE, ROW_1491}),
                    "",
                    EXIT_ALL_OK},
        FileRunCase{"EmptyShortOutputPathPrints",
                    {"-i", "{dir}/designations.txt", "-o", ""},
                    cat({HEADER_DE, ROW_K07TF8A, ROW_2007_TA418}),
                    "",
                    EXIT_ALL_OK},
        // The first file does not exist: reading it would fail the run.
        FileRunCase{"SecondInputOnlyAfterMissing",
                    {"--input", "{dir}/missing.txt", "--input", "{dir}/designations.txt", "--import-report"},
                    cat({HEADER_DE, ROW_K07TF8A, ROW_2007_TA418}),
                    std::string(REPORT_DE),
                    EXIT_ALL_OK},
        FileRunCase{"SecondInputOnlyAfterReadable",
                    {"-i", "{dir}/numbers.txt", "-i", "{dir}/designations.txt", "--import-report"},
                    cat({HEADER_DE, ROW_K07TF8A, ROW_2007_TA418}),
                    std::string(REPORT_DE),
                    EXIT_ALL_OK},
        FileRunCase{"LaterEmptyInputCancelsTheFile",
                    {"-i", "{dir}/missing.txt", "--input=", "--convert", "1491", "--import-report"},
                    cat({HEADER_DE, ROW_1491}),
                    "",
                    EXIT_ALL_OK},
        FileRunCase{"LaterEmptyOutputPrints",
                    {"-i", "{dir}/numbers.txt", "-o", "{dir}/result.csv", "--output="},
                    cat({HEADER_DE, ROW_00001, ROW_1491}),
                    "",
                    EXIT_ALL_OK},
        FileRunCase{
            "InputAfterEquals", {"--input={dir}/numbers.txt"}, cat({HEADER_DE, ROW_00001, ROW_1491}), "", EXIT_ALL_OK},
        FileRunCase{
            "ShortInputAttached", {"-i{dir}/numbers.txt"}, cat({HEADER_DE, ROW_00001, ROW_1491}), "", EXIT_ALL_OK},
        FileRunCase{
            "InMeansInput", {"--in", "{dir}/numbers.txt"}, cat({HEADER_DE, ROW_00001, ROW_1491}), "", EXIT_ALL_OK},
        FileRunCase{
            "InPrefixAfterEquals", {"--in={dir}/numbers.txt"}, cat({HEADER_DE, ROW_00001, ROW_1491}), "", EXIT_ALL_OK}),
    [](const testing::TestParamInfo<FileRunCase>& info) { return std::string(info.param.name); });

// An ADES table holding designations of the extended forms: the rules decide what the report counts as
// recognised, and so what reaches the table.
TEST(ExtendedFileTest, ReportAndTableFollowTheRules) {
    // This file comes from the fixtures folder and is only read, so the test needs no temporary
    // folder.
    const std::string path = std::string(ORVEL_FIXTURES_DIR) + "/import_extended_ades.psv";
    const auto standard = run({"-i", path, "--import-report", "--lang", "en"});
    // Without --extended one designation is recognised. 1 + 0 + 8 is one less than the 10
    // candidates, which fits a repeated rejected name being counted once, as with Ceres in
    // REPORT_DE.
    EXPECT_EQ(
        standard.err,
        "import_extended_ades.psv: ADES table detected: 10 rows/records read, 10 candidates found, 1 designations "
        "recognized, 0 duplicates removed, 8 candidates rejected (for example 2026 CA620, _PD0000, 1I).\n");
    EXPECT_EQ(standard.out, cat({HEADER_EN, ROW_2007_TA418_EN}));
    EXPECT_EQ(standard.status, EXIT_ALL_OK);

    // The same file with the extended forms allowed: now 7 + 1 + 2 accounts for all 10 candidates.
    // The examples of rejected names change as well, since the three named before are now
    // converted.
    const auto extended = run({"-i", path, "--import-report", "--lang", "en", "--extended"});
    EXPECT_EQ(
        extended.err,
        "import_extended_ades.psv: ADES table detected: 10 rows/records read, 10 candidates found, 7 designations "
        "recognized, 1 duplicates removed, 2 candidates rejected (for example 2062 CA620, P10vY9r).\n");
    EXPECT_EQ(extended.status, EXIT_ALL_OK);
    // Each line is reduced to its input and output cells, so the test pins down the conversions
    // and their order but not the wording of the other columns.
    std::istringstream lines(extended.out);
    std::vector<std::string> outputs;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');)
            cells.push_back(cell);
        // Fatal, because cells[4] below would read past the end of a shorter row.
        ASSERT_EQ(cells.size(), 6U) << line;
        outputs.push_back(cells[0] + " -> " + cells[4]);
    }
    // The header passes through the same loop and gives the first entry. The other seven match the
    // seven designations that the report counts as recognised.
    EXPECT_EQ(outputs, (std::vector<std::string>{"Input -> Output", "2026 CA620 -> _QC0000", "_PD0000 -> 2025 DA620",
                                                 "1I -> 0001I", "C/2024 CZ3 -> CK24C03Z", "2040 P-L -> PLS2040",
                                                 "S/2019 S 22 -> SK19S220", "2007 TA418 -> K07Tf8A"}));
}

TEST(FileArgumentsTest, AmbiguousPrefixReadsAndWritesNothing) {
    const TempFolder folder;
    add_input_files(folder);
    // "--i" could mean --input or --import-report, so it is refused both as a separate word and
    // with "=". The second list also has a valid --convert value, which must not be converted or
    // written either.
    const std::vector<std::string> arg_lists[] = {
        {"--i", "{dir}/designations.txt", "-o", "{dir}/result.csv"},
        {"--i={dir}/designations.txt", "--convert", "1491", "--output", "{dir}/result.csv"},
    };
    for (const auto& args : arg_lists) {
        SCOPED_TRACE(args.front());
        const auto result = run(in_folder(args, folder));
        EXPECT_EQ(result.status, EXIT_USAGE);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("--i"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(folder.path() / "result.csv"));
    }
}

TEST(FileArgumentsTest, RelativePathsStartAtTheWorkingFolder) {
    const TempFolder folder;
    add_input_files(folder);
    const auto previous = fs::current_path();
    // The working folder belongs to the whole process, so it is changed just for this run and put
    // back before the checks. It also must not be the temporary folder when that is deleted, which
    // some platforms refuse.
    fs::current_path(folder.path());
    const auto result = run({"-i", "designations.txt", "--import-report", "-o", "result.txt"});
    fs::current_path(previous);
    EXPECT_EQ(result.status, EXIT_ALL_OK);
    EXPECT_EQ(result.out, "");
    // The report is the same as for an absolute path, because it shows the file name without its
    // folders.
    EXPECT_EQ(result.err, REPORT_DE);
    EXPECT_TRUE(read_file(folder / "result.txt").starts_with(cat({BOM, "Eingabe\tStatus"}))) << "result.txt";
}

// ---------------------------------------------------------------------------------------------------------------
// A file without any designation

TEST(NoDesignationTest, ReportThenHelpAndNoResultFile) {
    const TempFolder folder;
    add_input_files(folder);
    // An empty file is the second way to have no designation: there are no candidates at all, so
    // the message has no rejected ones to count.
    write_file(folder / "empty.txt", "");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The report when asked for, then one line that says why nothing was converted.
    const std::string nothing_found =
        "Orvel: nothing.txt: keine Bezeichnung gefunden (2 Kandidaten verworfen; --import-report listet sie auf)\n";
    const Case cases[] = {
        {{"-i", "{dir}/nothing.txt", "-o", "{dir}/result.csv"}, nothing_found},
        {{"-i", "{dir}/nothing.txt", "--import-report", "-o", "{dir}/result.csv"},
         "nothing.txt: Text erkannt: 2 Zeilen/Datensätze gelesen, 2 Kandidaten gefunden, 0 Bezeichnungen erkannt, 0 "
         "Dubletten entfernt, 2 Kandidaten verworfen (z. B. Ceres, Vesta).\n" +
             nothing_found},
        {{"--lang", "en", "-i", "{dir}/nothing.txt"},
         "Orvel: nothing.txt: no designation found (2 candidates rejected; --import-report lists them)\n"},
        {{"--lang", "en", "-i", "{dir}/empty.txt", "--import-report", "-o", "{dir}/result.json"},
         "empty.txt: text detected: 0 rows/records read, 0 candidates found, 0 designations recognized, 0 duplicates "
         "removed, 0 candidates rejected.\nOrvel: empty.txt: no designation found (no candidates)\n"},
        {{"-i", "{dir}/empty.txt"}, "Orvel: empty.txt: keine Bezeichnung gefunden (keine Kandidaten)\n"},
    };
    // Includes empty.txt, so a result.csv or result.json created by one of the runs would show up
    // as a difference.
    const auto before = folder_names(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const auto result = run(in_folder(c.args, folder));
        // The file was read without trouble, so this is not the status of a failed import. With
        // nothing to convert the run ends like one without input. A --convert value beside such a
        // file avoids this, as FileWithoutDesignationsBesideConvert shows.
        EXPECT_EQ(result.status, EXIT_USAGE);
        // The same help text is expected in the German and the English cases.
        EXPECT_EQ(result.out, build_parser().help());
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(folder_names(folder.path()), before);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Result files

TEST(ResultFileTest, CsvFileInsteadOfTheTable) {
    const TempFolder folder;
    add_input_files(folder);
    struct Case {
        std::vector<std::string> args;
        std::string csv;  // without the byte-order mark
        int status;
    };
    // The first case names the file after --convert and the second before it, yet the --convert
    // row leads in both. The second also shows that an error row is written to the file like any
    // other and affects only the status.
    const Case cases[] = {
        {{"--convert", "1491", "-i", "{dir}/designations.txt", "-o", "{dir}/result.csv"},
         csv_records(cat({HEADER_DE, ROW_1491, ROW_K07TF8A, ROW_2007_TA418})),
         EXIT_ALL_OK},
        {{"-i", "{dir}/designations.txt", "--convert", "ABC1861", "--output", "{dir}/result.csv"},
         csv_records(cat({HEADER_DE, ROW_ABC1861, ROW_K07TF8A, ROW_2007_TA418})),
         EXIT_SOME_ERROR},
        {{"-i", "{dir}/designations.txt", "--lang", "en", "-o", "{dir}/result.csv"},
         csv_records(cat({HEADER_EN, ROW_K07TF8A_EN, ROW_2007_TA418_EN})),
         EXIT_ALL_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        // A longer file of that name is replaced whole.
        write_file(folder / "result.csv", std::string(4096, 'x'));
        const auto result = run(in_folder(c.args, folder));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        // Compares every byte, so a remainder of the 4096 "x" or a wrong line end would fail.
        EXPECT_EQ(read_file(folder / "result.csv"), cat({BOM, c.csv}));
    }
    // With only result.csv added, no temporary file from any of the runs remains.
    EXPECT_EQ(folder_names(folder.path()),
              (std::set<std::string>{"designations.txt", "numbers.txt", "nothing.txt", "result.csv"}));
}

TEST(ResultFileTest, OutputSpellings) {
    const TempFolder folder;
    add_input_files(folder);
    const auto path = folder / "result.txt";
    // A separate value, a value attached to the short option, a value after "=", and two shortened
    // forms of --output, all of which must write the same file.
    const std::vector<std::string> arg_lists[] = {
        {"-o", path}, {"-o" + path}, {"--output=" + path}, {"--out", path}, {"--o=" + path},
    };
    for (auto args : arg_lists) {
        // Taken before the input option is inserted, so the trace shows the spelling under test
        // and not "-i".
        SCOPED_TRACE(args.front());
        // Without this, the file from the previous spelling would satisfy the check even if the
        // current one wrote nothing. Removing a file that is not there is no error, so the first
        // pass works too.
        fs::remove(path);
        args.insert(args.begin(), {"-i", folder / "numbers.txt"});
        const auto result = run(args);
        EXPECT_EQ(result.status, EXIT_ALL_OK);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_file(path), cat({BOM, HEADER_DE, ROW_00001, ROW_1491}));
    }
}

TEST(ResultFileTest, ExtensionChoosesTheFormatAndLangTheColumns) {
    struct Case {
        std::string_view file;
        std::string prefix;
        std::string_view english_column;  // how "Object type" stands in the file
    };
    const std::string xml_start = cat({BOM, R"(<?xml version="1.0" encoding="UTF-8"?>)", FILE_EOL, "<orvelResults>"});
    // The .xls file is an HTML page and the .ods file is a zip archive. An unknown or absent
    // choice has its own row here: a name without an extension gives the same tab-separated text
    // as .txt.
    const Case cases[] = {
        {"result.json", cat({BOM, "[", FILE_EOL, "  {", FILE_EOL}), R"("Object type": )"},
        {"result.xml", xml_start, "<Object_type>"},
        {"result.ods", "PK\x03\x04", "Object type"},
        {"result.xls", cat({BOM, "<!doctype html>", FILE_EOL}), "<th>Object type</th>"},
        {"result.txt", std::string(BOM), "\tObject type\t"},
        {"result", std::string(BOM), "\tObject type\t"},
    };
    for (const auto& c : cases) {
        for (const std::string_view lang : {"de", "en"}) {
            SCOPED_TRACE(std::string(c.file) + " " + std::string(lang));
            // A new folder for each format and language, so a result file can only come from the
            // run being checked.
            const TempFolder folder;
            add_input_files(folder);
            const auto result =
                run({"-i", folder / "designations.txt", "--lang", std::string(lang), "-o", folder / c.file});
            EXPECT_EQ(result.status, EXIT_ALL_OK);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "");
            const auto bytes = read_file(folder / c.file);
            // The failure message shows at most 80 bytes, which keeps a whole binary file out of
            // the test log.
            EXPECT_TRUE(bytes.starts_with(c.prefix)) << bytes.substr(0, 80);
            // Each language is checked both ways: its own column title must be present and the
            // other one absent, so a file with mixed titles fails.
            if (lang == "en") {
                EXPECT_NE(bytes.find(c.english_column), std::string::npos);
                EXPECT_EQ(bytes.find("Objektart"), std::string::npos);
            } else {
                EXPECT_NE(bytes.find("Objektart"), std::string::npos);
                EXPECT_EQ(bytes.find("Object type"), std::string::npos);
            }
            // The rows of the file are there, whatever the format.
            EXPECT_NE(bytes.find("2007 TA418"), std::string::npos);
            if (c.file == "result.ods") {
                // A zip entry starts with a 30-byte header followed by its name, so these 8 bytes
                // show that "mimetype" is the first entry, as the OpenDocument format expects.
                EXPECT_EQ(bytes.substr(30, 8), "mimetype");
            }
        }
    }
}

#if defined(__linux__)

// A program that writes a temporary file and renames it over the target would turn the device into
// a regular file. The result is discarded here, but the status still has to reflect the rows.
TEST(ResultFileTest, DeviceStaysADevice) {
    if (!fs::is_character_file("/dev/null")) GTEST_SKIP() << "no /dev/null";
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--convert", "1491", "-o", "/dev/null"}, EXIT_ALL_OK},
        {{"--convert", "ABC1861", "--output=/dev/null", "--lang", "en"}, EXIT_SOME_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const auto result = run(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
    }
}

#endif

// ---------------------------------------------------------------------------------------------------------------
// Failed imports: status 3

enum class Input { file, folder, missing };

// One row serves both languages: each message must contain its own word, and the English one must
// not contain the German word. `bytes` matters only for Input::file.
struct ImportFailureCase {
    std::string_view name;
    std::string_view file;
    Input input;
    std::string_view bytes;    // the file's content
    std::string_view english;  // a word of the English message
    std::string_view german;   // a word of the German message
};

// Named in gtest's messages by its row name, not by a dump of its bytes.
void PrintTo(const ImportFailureCase& row, std::ostream* os) {
    *os << row.name;
}

class ImportFailureTest : public testing::TestWithParam<ImportFailureCase> {};

TEST_P(ImportFailureTest, OneLineOnStandardErrorAndNothingElse) {
    const auto& c = GetParam();
    const TempFolder folder;
    const auto input = folder / c.file;
    // For Input::missing nothing is created, so the path simply does not exist.
    if (c.input == Input::folder) {
        fs::create_directory(input);
    } else if (c.input == Input::file) {
        write_file(input, c.bytes);
    }
    const auto before = folder_names(folder.path());
    for (const std::string_view lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        // Neither the --convert value nor the report nor the result file may come out of a failed import.
        const auto result = run({"--convert", "1491", "--lang", std::string(lang), "--import-report", "-i", input, "-o",
                                 folder / "result.csv"});
        // The value 1491 would convert without error by itself, so the failed import alone decides
        // the status.
        EXPECT_EQ(result.status, EXIT_INPUT_FAILED);
        if (lang == "en") {
            expect_failure_line(result, c.file, folder, c.english, c.german);
        } else {
            // A parser's own words may be English in either language.
            expect_failure_line(result, c.file, folder, c.german, "");
        }
        // Compared after each language, so neither run may leave result.csv or a temporary file.
        EXPECT_EQ(folder_names(folder.path()), before);
    }
}

// The first two cases fail on reading, the others on the content. "\xE4" followed by a quote is an
// incomplete UTF-8 sequence, the JSON array breaks off after its comma, and the XML closes obs
// while provID is still open.
INSTANTIATE_TEST_SUITE_P(
    Failures, ImportFailureTest,
    testing::Values(ImportFailureCase{"MissingFile", "missing.txt", Input::missing, "", "read", "gelesen"},
                    ImportFailureCase{"FolderAsInput", "folder.txt", Input::folder, "", "read", "gelesen"},
                    ImportFailureCase{"JsonWithInvalidUtf8", "latin1.json", Input::file,
                                      "[\"K07Tf8A\", \"Ceres \xE4\"]", "UTF-8", "gültig"},
                    ImportFailureCase{"MalformedJson", "broken.json", Input::file, "[\"K07Tf8A\", ", "JSON", "gültig"},
                    ImportFailureCase{"MalformedXml", "broken.xml", Input::file, "<obs><provID>K07Tf8A</obs>", "XML",
                                      "gültig"}),
    [](const testing::TestParamInfo<ImportFailureCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------------
// Failed exports: status 4

TEST(ExportFailureTest, OneLineOnStandardErrorAndNothingChanged) {
    struct Case {
        std::string_view name;
        std::string target;  // "{dir}" stands for the test's folder
    };
    // The targets fail in different ways: a parent folder that does not exist, a folder already
    // standing at the target's name, and a device that can be opened but refuses the data as if
    // the disk were full.
    const Case cases[] = {
        {"MissingFolder", "{dir}/missing/result.csv"},
        {"FolderAsTarget", "{dir}/taken.csv"},
#if defined(__linux__)
        {"FullDevice", "/dev/full"},
#endif
    };
    for (const auto& c : cases) {
        for (const std::string_view lang : {"de", "en"}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::string(lang));
            const TempFolder folder;
            add_input_files(folder);
            fs::create_directory(folder.path() / "taken.csv");
            // The file inside makes any attempt to remove or replace the folder visible.
            write_file(folder.path() / "taken.csv" / "kept.txt", "kept\n");
            const auto before = folder_names(folder.path());
            // The helper works on lists, so the single target is wrapped and taken out again. It
            // is copied, since the temporary list ends with this statement.
            const auto target = in_folder({c.target}, folder).front();
            // Skips the case where the device does not exist; otherwise a different failure would
            // be tested under its name.
            if (target == "/dev/full" && !fs::exists(target)) continue;
            const auto result = run({"-i", folder / "designations.txt", "--lang", std::string(lang), "-o", target});
            EXPECT_EQ(result.status, EXIT_OUTPUT_FAILED);
            if (lang == "en") {
                expect_failure_line(result, target, folder, "written", "geschrieben");
            } else {
                expect_failure_line(result, target, folder, "geschrieben", "written");
            }
            // No temporary file is left behind, and the folder in the way keeps its content.
            EXPECT_EQ(folder_names(folder.path()), before);
            // folder_names does not look into subfolders, so the folder in the way needs a check
            // of its own.
            EXPECT_EQ(folder_names(folder.path() / "taken.csv"), std::set<std::string>{"kept.txt"});
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The help

TEST(ExitStatusHelpTest, ClosingLinesListTheStatusesInOrder) {
    const auto help = build_parser().help();
    // The statuses follow the last option; no line of an option's help text starts with a lone digit.
    const auto pos = help.rfind("--import-report");
    ASSERT_NE(pos, std::string::npos) << help;
    std::istringstream closing(help.substr(pos));
    std::vector<std::string> listed;
    for (std::string line; std::getline(closing, line);) {
        const auto first = line.find_first_not_of(' ');
        // A line of spaces has no first word, and substr with npos as its start would throw.
        if (first == std::string::npos) continue;
        // If the word runs to the end of the line, find returns npos and the count becomes very
        // large; substr then stops at the end of the text.
        const auto word = line.substr(first, line.find(' ', first) - first);
        // Accepts only words of one digit, so numbers such as 10 and ordinary words are passed
        // over.
        if (word.size() == 1 && word[0] >= '0' && word[0] <= '9') listed.push_back(word);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"0", "1", "2", "3", "4"})) << help;
}

// ---------------------------------------------------------------------------------------------------------------
// The built console program

#if defined(__linux__)

// Runs orvel-cli from beside this test program through the shell, after `shell_prefix` (such as a ulimit), with
// standard error kept in `err_file`.
Run run_console_program(const std::vector<std::string>& args, const fs::path& err_file,
                        std::string_view shell_prefix = "") {
    // The link leads to the running test program, so its neighbour is found whatever the working
    // folder is.
    const auto path = fs::read_symlink("/proc/self/exe").parent_path() / "orvel-cli";
    Run result;
    if (!fs::exists(path)) {
        // Records the failure without leaving the test; the returned status -1 then fails the
        // caller's status check too.
        ADD_FAILURE() << path << " is not built";
        return result;
    }
    // exec replaces the shell with the program, so the status read below is the program's own. A
    // prefix ending in "&&" must succeed first, so the program never runs without the limit it
    // asks for.
    std::string command = std::string(shell_prefix) + "exec " + shell_quote(path.string());
    for (const auto& arg : args)
        command += " " + shell_quote(arg);
    // popen hands over standard output only, so standard error goes through a file.
    command += " 2>" + shell_quote(err_file.string());
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start " << command;
        return result;
    }
    std::array<char, 4096> buffer{};
    // Reads to the end before pclose, so a program with much output is never left waiting on a
    // full pipe or cut off.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        result.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit; an end by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose has waited for the program, when its error output is complete.
    result.err = read_file(err_file);
    return result;
}

TEST(ConsoleProgramFilesTest, StatusesOfSuccessAndFailedFiles) {
    // Standard error is kept in a folder of its own, so err.txt does not appear among the names
    // checked in `folder`.
    const TempFolder captured;
    const TempFolder folder;
    add_input_files(folder);
    struct Case {
        std::string_view name;
        std::vector<std::string> args;
        int status;
        std::string err_names;  // what standard error names; empty when nothing is written there
    };
    const Case cases[] = {
        {"Success", {"-i", folder / "designations.txt", "-o", folder / "result.csv"}, EXIT_ALL_OK, ""},
        {"MissingInput", {"-i", folder / "missing.txt", "-o", folder / "other.csv"}, EXIT_INPUT_FAILED, "missing.txt"},
        {"MissingOutputFolder",
         {"-i", folder / "designations.txt", "-o", (folder.path() / "missing" / "result.csv").string()},
         EXIT_OUTPUT_FAILED,
         (folder.path() / "missing" / "result.csv").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run_console_program(c.args, captured / "err.txt");
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        // Needs its own branch, because a search for an empty string would succeed whatever had
        // been written.
        if (c.err_names.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_NE(result.err.find(c.err_names), std::string::npos) << result.err;
            EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
        }
    }
    // Checked after all three cases, so the later failures must also have left the first result
    // alone, and other.csv must not exist.
    EXPECT_EQ(read_file(folder / "result.csv"), cat({BOM, csv_records(cat({HEADER_DE, ROW_K07TF8A, ROW_2007_TA418}))}));
    EXPECT_EQ(folder_names(folder.path()),
              (std::set<std::string>{"designations.txt", "numbers.txt", "nothing.txt", "result.csv"}));
}

// A file-size limit makes the write fail part-way: the result file of an earlier run must survive whole.
TEST(ConsoleProgramFilesTest, FailedWriteLeavesTheExistingResultFileUntouched) {
    const TempFolder captured;
    const TempFolder folder;
    std::string numbers;
    // 1000 to 1399 gives 400 designations of four digits. This input file is written by the test
    // process itself, outside the limit.
    for (int number = 1000; number < 1400; ++number)
        numbers += std::to_string(number) + "\n";
    write_file(folder / "numbers.txt", numbers);
    constexpr std::string_view earlier = "earlier results\n";
    // Known content in place of an earlier result, short enough to compare whole.
    write_file(folder / "result.csv", earlier);
    // At most 4 blocks of 512 or 1024 bytes, depending on the shell; the 400 rows need far more.
    const auto result = run_console_program({"-i", folder / "numbers.txt", "-o", folder / "result.csv"},
                                            captured / "err.txt", "ulimit -f 4 && ");
    // Going over the limit raises a signal that ends a process by default, which would give -1
    // here. Status 4 therefore requires the program to outlast the signal and report the failed
    // write.
    EXPECT_EQ(result.status, EXIT_OUTPUT_FAILED);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(folder / "result.csv"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(folder / "result.csv"), earlier);
    // The partly written output must be gone too, under whatever name it was begun.
    EXPECT_EQ(folder_names(folder.path()), (std::set<std::string>{"numbers.txt", "result.csv"}));
}

#endif

}  // namespace
}  // namespace mpc_cli
