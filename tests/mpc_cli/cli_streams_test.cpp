// The console in a pipeline: standard input read as each kind, the result table on standard output in each
// format, binary formats refused for a terminal, a file named "-", and the option prefixes that worked before
// the new options came.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../common/scratch_dir.hpp"
#include "mpc_cli/cli.hpp"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace mpc_cli {
namespace {

using orvel_test::read_bytes;
using orvel_test::ScratchDir;

namespace fs = std::filesystem;

// Parses in-process, without starting the program. Each case is compared as a whole Options value,
// so an option that also changed an unrelated field would fail here.
TEST(StreamOptionsTest, OldPrefixesStayUniqueAndNewOptionsParse) {
    const Parser parser = build_parser();
    // Starts from default Options and lets the case set only what its arguments should change;
    // every other field must come out of the parser at its default.
    const auto options = [](auto&& set) {
        Options o;
        set(o);
        return o;
    };
    struct Case {
        std::vector<std::string> args;
        Options expected;
    };
    // The spellings differ on purpose: a shortened name with its value as the next argument (--la
    // en), a value after an equals sign (--r=json), and one joined to a short option (-i-). The
    // last case keeps "./-" as typed instead of reducing it to "-".
    const Case cases[] = {
        {{"--in", "a", "--out", "b", "--la", "en", "--mo", "pack", "--conv", "x"}, options([](Options& o) {
             o.convert = std::vector<std::string>{"x"};
             o.input = "a";
             o.output = "b";
             o.lang = mpc_io::Language::en;
             o.conversion.mode = mpc_io::Mode::pack;
         })},
        {{"-i", "-", "--read-as", "obs80", "-o", "-", "--format", "csv"}, options([](Options& o) {
             o.input = o.output = "-";
             o.read_as = mpc_io::ReadAs::obs80;
             o.format = mpc_io::ResultFormat::csv;
         })},
        {{"--r=json", "--f", "xls", "-i-"}, options([](Options& o) {
             o.input = "-";
             o.read_as = mpc_io::ReadAs::json;
             o.format = mpc_io::ResultFormat::xls;
         })},
        {{"-i", "./-", "-o", "./-"}, options([](Options& o) { o.input = o.output = "./-"; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ParseOutcome outcome = parser.parse(c.args);
        ASSERT_EQ(outcome.kind, ParseOutcome::Kind::options) << outcome.message;
        EXPECT_EQ(outcome.options, c.expected);
    }
    // Each of these must be refused: "mpc" is not a listed kind, "ods2" must not pass because it
    // begins with "ods", and "--i" fits both --import-report and the input option, which needs at
    // least "--in".
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--read-as", "mpc"}, {"--format", "ods2"}, {"--i", "x"}}) {
        SCOPED_TRACE(bad.front());
        EXPECT_EQ(parser.parse(bad).kind, ParseOutcome::Kind::error);
    }
    // The value lists are matched literally, order and commas included, so adding or reordering a
    // kind or format means changing these strings too.
    const std::string help = parser.help();
    EXPECT_NE(help.find("--read-as {json,xml,obs80,table,text,mpcorb}"), std::string::npos) << help;
    EXPECT_NE(help.find("--format {txt,csv,json,xml,ods,xls}"), std::string::npos) << help;
}

#if defined(__linux__)

// The bytes with the modification times of ZIP entries (an ODS package's) zeroed: two runs a second apart write
// different times and nothing else different.
std::string without_zip_times(std::string bytes) {
    // A ZIP local file header keeps its time and date, two bytes each, at offset 10. The central
    // directory header has an extra version field before them, so there they start at 12.
    struct Header {
        std::string_view signature;
        std::size_t time_offset;
    };
    for (const Header header : {Header{"PK\x03\x04", 10}, Header{"PK\x01\x02", 12}}) {
        // Overwriting keeps the length, so offsets stay valid while searching. The bound stops at
        // a signature too near the end to hold the four bytes, and the search resumes behind the
        // signature just handled. Bytes without either signature come back unchanged, so callers
        // can pass every format through here.
        for (std::size_t at = bytes.find(header.signature);
             at != std::string::npos && at + header.time_offset + 4 <= bytes.size();
             at = bytes.find(header.signature, at + 4))
            bytes.replace(at + header.time_offset, 4, 4, '\0');
    }
    return bytes;
}

// What one run left behind. The status stays -1 if the pipes or the pseudo-terminal could not be
// set up or if a signal ended the program; 126 means the folder could not be entered and 127 that
// the program could not be executed.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

enum class Output { pipe, terminal };

// Runs orvel-cli from beside this test program in `folder` with `input` on standard input (through a pipe), and
// its standard output a pipe or a pseudo-terminal.
ProgramRun run_cli(const std::vector<std::string>& args, std::string_view input, const fs::path& folder,
                   Output output = Output::pipe) {
    ProgramRun run;
    // The link leads to the running test binary, so the build has to put orvel-cli in the same
    // directory. The path is worked out before the fork, and the child's change of directory does
    // not affect it.
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "orvel-cli";
    int in_pipe[2], out_pipe[2] = {-1, -1};
    if (pipe(in_pipe) != 0) return run;
    int out_read = -1, out_write = -1;
    if (output == Output::terminal) {
        // The parent reads the master side and the child writes to the other side, which can be
        // opened only after grantpt and unlockpt. O_NOCTTY keeps it from becoming the controlling
        // terminal of the test process.
        out_read = posix_openpt(O_RDWR | O_NOCTTY);
        if (out_read < 0 || grantpt(out_read) != 0 || unlockpt(out_read) != 0) return run;
        out_write = open(ptsname(out_read), O_RDWR | O_NOCTTY);
    } else {
        if (pipe(out_pipe) != 0) return run;
        out_read = out_pipe[0];
        out_write = out_pipe[1];
    }
    // Standard error goes to a file, so the parent has a single stream to drain; with two pipes,
    // the child could block on one while the parent waits on the other. The file stays in the
    // folder and shows up in directory listings.
    const fs::path err_file = folder / ".stderr";
    const pid_t child = fork();
    if (child == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_write, 1);
        // Opened before chdir, so the path means the same here as in the parent, which reads the
        // file later. O_TRUNC clears the messages of an earlier run in the same folder.
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        // The child has to drop its own copy of the write end, or its standard input would never
        // reach end of file.
        close(in_pipe[1]);
        close(out_read);
        // Relative names in the arguments are therefore looked up in the folder. _exit is used
        // instead of exit so that the forked copy does not flush the test program's buffers or run
        // its exit handlers.
        if (chdir(folder.c_str()) != 0) _exit(126);
        // execv takes pointers to non-const char but leaves the strings alone, hence the casts.
        // The list must end with a null pointer, added after the arguments.
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent gives up the child's ends. If it kept out_write open, the read loop below would
    // not see the end of the output once the child has exited.
    close(in_pipe[0]);
    close(out_write);
    // The inputs are small: they fit the pipe before the program reads them.
    (void)!write(in_pipe[1], input.data(), input.size());
    // Closing the write end is what tells the program that its input is complete.
    close(in_pipe[1]);
    std::array<char, 4096> buffer{};
    // A pipe ends with 0, a pseudo-terminal whose other side has closed with -1 on Linux; the loop
    // stops on both.
    for (ssize_t n; (n = read(out_read, buffer.data(), buffer.size())) > 0;)
        run.out.append(buffer.data(), static_cast<std::size_t>(n));
    close(out_read);
    int status = 0;
    // Waiting comes after draining, because a child with more output than the pipe holds would not
    // exit until someone reads it. Only after the wait is the error file sure to be complete.
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = read_bytes(err_file);
    return run;
}

// Standard input judged by content, and read as the kind --read-as names.
TEST(StandardInputTest, EachKindWithAndWithoutReadAs) {
    const ScratchDir folder("orvel_cli_streams_");
    // The two literals join into one row with a single line end. MPCORB is a fixed-column format,
    // so the run of spaces counts and must not be tidied.
    const std::string orbit_row =
        "K08T03C 30.72  0.15 K08A7 330.75536  234.44887  194.10114    2.54233  0.3120822  0.65868661   1.3082282  4 "
        "E2026-TE5   842   1    1 days 0.47 M-v 3Ek Pan        2803          2008 TC3           20081007\n";
    struct Case {
        std::string_view name;
        std::string input;
        std::string read_as;  // empty: judged
        std::string report;   // the sentence's start, after "-: "
    };
    // The expected sentences may stop in the middle, as in "candidates found, 1", because only
    // that much of the report is compared. The JSON array judged by content counts as text with 0
    // where --read-as json gives 1.
    const Case cases[] = {
        {"text", "K07Tf8A\nCeres\n", "", "text detected: 2 rows/records read"},
        {"text as text", "K07Tf8A\nCeres\n", "text", "text detected: 2 rows/records read"},
        {"obs80", "     K07Tf8A  C2007 10 09.12345\nCOD 500\n", "",
         "OBS80 detected: 2 rows/records read, 1 candidates"},
        {"obs80 as obs80", "     K07Tf8A  C2007 10 09.12345\nCOD 500\n", "obs80",
         "OBS80 detected: 2 rows/records read, 1 candidates"},
        {"table", "permID|provID\n|K07Tf8A\n", "", "ADES table detected: 1 rows/records read"},
        {"table as text", "permID|provID\n|K07Tf8A\n", "text", "text detected: 2 rows/records read"},
        {"headerless table", "K07Tf8A;x\n", "table", "table detected: 1 rows/records read, 1 candidates found, 1"},
        {"json judged", R"(["K07Tf8A"])", "", "text detected: 1 rows/records read, 1 candidates found, 0"},
        {"json", R"(["K07Tf8A"])", "json", "JSON detected: 1 rows/records read, 1 candidates found, 1"},
        {"xml", "<r><provID>K07Tf8A</provID></r>", "xml", "XML/ADES XML detected: 1 rows/records read"},
        {"mpcorb", orbit_row, "", "MPCORB detected: 1 rows/records read, 1 candidates found, 1"},
        {"mpcorb as mpcorb", orbit_row, "mpcorb", "MPCORB detected: 1 rows/records read, 1 candidates found, 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-i", "-", "--import-report", "--lang", "en"};
        if (!c.read_as.empty()) args.insert(args.end(), {"--read-as", c.read_as});
        const ProgramRun run = run_cli(args, c.input, folder.path());
        // The 3 is the length of "-: ", the name under which standard input is reported. Cutting
        // the message to the expected length compares its start and still prints both strings on a
        // mismatch.
        EXPECT_EQ(run.err.substr(0, 3 + c.report.size()), "-: " + c.report) << run.err;
        // A run may lack the result table only if it ended with EXIT_USAGE.
        EXPECT_TRUE(run.out.starts_with("Input\tStatus") || run.status == EXIT_USAGE) << run.out;
    }
    // Malformed JSON on standard input fails like a malformed file.
    const ProgramRun bad = run_cli({"-i", "-", "--read-as", "json"}, "[", folder.path());
    EXPECT_EQ(bad.status, EXIT_INPUT_FAILED);
    EXPECT_EQ(bad.out, "");
    EXPECT_TRUE(bad.err.starts_with("Orvel: -")) << bad.err;
}

// Standard input, or a file read as a kind given, into a result file: the file that reading the named file by its
// content gives. An input that fails on the way (a compressed stream damaged near its end, after many rows) leaves
// an existing result file as it was and makes no new one.
TEST(StandardInputTest, IntoAResultFileAsTheNamedFileGivesIt) {
    const ScratchDir folder("orvel_cli_streams_");
    // The designation K07Tf8A occurs twice, so repeated rows must also come out alike on all three
    // ways in.
    std::string list = "K07Tf8A\nCeres\n1491\nK07Tf8A\n(433) Eros\n";
    const fs::path named = folder.write("list.txt", list);
    // The result files are compared byte for byte, without removing ZIP times, so an ODS package
    // would not fit into this list as it stands.
    for (const std::string_view format : {"txt", "csv", "json", "xml", "xls"}) {
        SCOPED_TRACE(format);
        // Gives names such as "out_named.csv". These runs pass no --format, so the extension is
        // all that selects the format.
        const auto result = [&](std::string_view name) {
            return "out_" + std::string(name) + "." + std::string(format);
        };
        const ProgramRun by_name = run_cli({"-i", named.string(), "-o", result("named")}, "", folder.path());
        const ProgramRun from_input = run_cli({"-i", "-", "-o", result("input")}, list, folder.path());
        const ProgramRun as_text =
            run_cli({"-i", named.string(), "--read-as", "text", "-o", result("text")}, "", folder.path());
        ASSERT_EQ(by_name.status, EXIT_ALL_OK) << by_name.err;
        for (const auto& [run, name] : {std::pair{from_input, "input"}, std::pair{as_text, "text"}}) {
            EXPECT_EQ(run.status, by_name.status) << run.err;
            EXPECT_EQ(run.err, by_name.err);
            EXPECT_EQ(read_bytes(folder.path() / result(name)), read_bytes(folder.path() / result("named")));
        }
    }

    // Adds 200,000 rows of seven bytes, from 100000 to 299999, about 1.4 MB of text, so that a
    // great deal is read before the damage is reached.
    for (int i = 0; i < 200'000; ++i)
        list += std::to_string(100'000 + i) + "\n";
    const fs::path long_list = folder.write("long.txt", list);
    const fs::path packed = folder.path() / "long.txt.gz";
    ASSERT_EQ(std::system(("gzip -c < '" + long_list.string() + "' > '" + packed.string() + "'").c_str()), 0);
    std::string damaged = read_bytes(packed);
    // A gzip stream ends with a 4-byte checksum and a 4-byte length. Dropping 6 of these 8 bytes
    // leaves the compressed data whole, so the failure can show only after the last row has been
    // unpacked.
    damaged.resize(damaged.size() - 6);
    const fs::path kept = folder.write("kept.csv", "old");
    const auto names = [&folder] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            found.insert(entry.path().filename().string());
        return found;
    };
    // Taken after the runs above, so the list already contains .stderr and the result files; taken
    // before any run, it would differ from the later one for that reason alone.
    const std::set<std::string> before = names();
    for (const std::string_view target : {"kept.csv", "new.csv"}) {
        SCOPED_TRACE(target);
        const ProgramRun run = run_cli({"-i", "-", "-o", std::string(target)}, damaged, folder.path());
        EXPECT_EQ(run.status, EXIT_INPUT_FAILED) << run.err;
        // No --lang is given here, so the message is expected in German.
        EXPECT_TRUE(run.err.starts_with("Orvel: - ist beschädigt bei Byte ")) << run.err;
    }
    EXPECT_EQ(read_bytes(kept), "old");
    EXPECT_EQ(names(), before);  // no new.csv, and no temporary file left behind
}

// -o - with --format writes the bytes the result file of that format holds; without --format, the console table.
TEST(StandardOutputTest, EachFormatAsTheFileHoldsIt) {
    const ScratchDir folder("orvel_cli_streams_");
    // This pair of values is expected to end with EXIT_SOME_ERROR, so the test also shows that a
    // run with a failing value still delivers its complete output.
    const std::vector<std::string> values = {"--convert", "2007 TA418", "--convert", "Ceres", "--lang", "en"};
    for (const std::string format : {"txt", "csv", "json", "xml", "ods", "xls"}) {
        SCOPED_TRACE(format);
        auto to_file = values;
        to_file.insert(to_file.end(), {"-o", "result." + format});
        ASSERT_EQ(run_cli(to_file, "", folder.path()).status, EXIT_SOME_ERROR);
        auto to_stdout = values;
        to_stdout.insert(to_stdout.end(), {"-o", "-", "--format", format});
        const ProgramRun run = run_cli(to_stdout, "", folder.path());
        EXPECT_EQ(run.status, EXIT_SOME_ERROR);
        EXPECT_EQ(run.err, "");
        // The runs may fall into different seconds, which changes the times inside an ODS package;
        // both sides are cleared of them before the comparison.
        EXPECT_EQ(without_zip_times(run.out), without_zip_times(read_bytes(folder.path() / ("result." + format))));
        // --format also overrides a result file's extension.
        auto named = values;
        // The same other.dat is used in every round, so from the second round on an existing file
        // of another format has to be replaced completely.
        named.insert(named.end(), {"-o", "other.dat", "--format", format});
        EXPECT_EQ(run_cli(named, "", folder.path()).status, EXIT_SOME_ERROR);
        EXPECT_EQ(without_zip_times(read_bytes(folder.path() / "other.dat")),
                  without_zip_times(read_bytes(folder.path() / ("result." + format))));
    }
    const ProgramRun plain = run_cli({"--convert", "K07Tf8A", "-o", "-"}, "", folder.path());
    EXPECT_EQ(plain.out, run_cli({"--convert", "K07Tf8A"}, "", folder.path()).out);
    // "-o -" must mean the stream; a file of that name would show that it was taken as a path.
    EXPECT_FALSE(fs::exists(folder.path() / "-"));
}

// The refusal has to come before any output: the terminal receives nothing, and the message names
// the option with the refused format.
TEST(StandardOutputTest, BinaryFormatsRefusedForATerminal) {
    const ScratchDir folder("orvel_cli_streams_");
    for (const std::string format : {"ods", "xls"}) {
        SCOPED_TRACE(format);
        // The empty list stands for leaving out -o, which also sends the result to standard output
        // and must be refused just as "-o -" is.
        for (const std::vector<std::string>& output : {std::vector<std::string>{"-o", "-"}, {}}) {
            std::vector<std::string> args = {"--convert", "K07Tf8A", "--format", format};
            args.insert(args.end(), output.begin(), output.end());
            const ProgramRun run = run_cli(args, "", folder.path(), Output::terminal);
            EXPECT_EQ(run.status, EXIT_USAGE);
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find("--format " + format), std::string::npos) << run.err;
        }
    }
    const ProgramRun text =
        run_cli({"--convert", "K07Tf8A", "--format", "csv", "-o", "-"}, "", folder.path(), Output::terminal);
    EXPECT_EQ(text.status, EXIT_ALL_OK);
    // Searched for instead of compared in full, since a terminal by default turns each "\n" into
    // "\r\n" on output.
    EXPECT_NE(text.out.find("K07Tf8A;ok"), std::string::npos) << text.out;
}

// A truncated gzip file and a corrupt xz file end the run with status 3 and one line naming the file.
TEST(CompressedInputTest, DamagedArchivesEndWithStatus3) {
    const ScratchDir folder("orvel_cli_streams_");
    std::string list;
    for (int i = 1; i <= 20000; ++i)
        list += std::to_string(i) + "\n";
    const fs::path plain = folder.write("list.txt", list);
    struct Damage {
        const char* tool;
        const char* name;
        bool truncate;  // otherwise a byte inside the compressed data is changed
    };
    for (const Damage& damage : {Damage{"gzip", "list.txt.gz", true}, Damage{"xz", "list.txt.xz", false}}) {
        SCOPED_TRACE(damage.name);
        // GTEST_SKIP leaves the whole test, so without gzip the xz case is not run either.
        if (std::system((std::string("command -v ") + damage.tool + " >/dev/null 2>&1").c_str()) != 0) {
            GTEST_SKIP() << damage.tool << " is not installed";
        }
        const fs::path packed = folder.path() / damage.name;
        ASSERT_EQ(
            std::system(
                (std::string(damage.tool) + " -c < '" + plain.string() + "' > '" + packed.string() + "'").c_str()),
            0);
        std::string bytes = read_bytes(packed);
        // Makes sure that the middle byte lies well behind the headers at the start, so the damage
        // hits the data and not the signature by which the format is known.
        ASSERT_GT(bytes.size(), 64U);
        if (damage.truncate) {
            bytes.resize(bytes.size() / 2);
        } else {
            // XOR with a nonzero value changes the byte whatever it was: 0x00 becomes 0x55 and
            // 0x55 becomes 0x00.
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
        }
        (void)folder.write(damage.name, bytes);
        const ProgramRun run = run_cli({"-i", damage.name, "--lang", "en"}, "", folder.path());
        EXPECT_EQ(run.status, EXIT_INPUT_FAILED) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(damage.name), std::string::npos) << run.err;
        // Counting line ends shows that the failure is reported once, with no second message
        // following it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// Standard input has no name: a gzip, bzip2, xz or zstd stream is told by its first bytes and read as the
// decompressed text would be.
TEST(CompressedInputTest, StandardInputIsDecompressedByItsFirstBytes) {
    const ScratchDir folder("orvel_cli_streams_");
    const std::string list = "K07Tf8A\nCeres\n1491\nK07Tf8A\n";
    const std::string json = R"(["K07Tf8A", {"provID": "2007 TA418"}])";
    const fs::path plain_list = folder.write("list.txt", list);
    const fs::path plain_json = folder.write("list.json", json);
    const std::vector<std::string> report = {"-i", "-", "--import-report", "--lang", "en"};
    std::vector<std::string> as_json = report;
    as_json.insert(as_json.end(), {"--read-as", "json"});
    const ProgramRun expected_list = run_cli(report, list, folder.path());
    const ProgramRun expected_json = run_cli(as_json, json, folder.path());
    // Checks the references themselves; otherwise two runs failing in the same way would count as
    // equal.
    ASSERT_EQ(expected_list.status, EXIT_ALL_OK) << expected_list.err;
    ASSERT_TRUE(expected_json.err.starts_with("-: JSON detected: 2 rows/records read")) << expected_json.err;
    for (const std::string tool : {"gzip", "bzip2", "xz", "zstd -q"}) {
        SCOPED_TRACE(tool);
        // Cuts options off for the lookup: "zstd -q" gives "zstd", while a name without a blank is
        // kept whole because find returns npos.
        const std::string name = tool.substr(0, tool.find(' '));
        if (std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) != 0) {
            // Unlike a skip, this marks the test as failed and goes on, so the remaining tools are
            // still tried.
            ADD_FAILURE() << name << " is not installed";
            continue;
        }
        for (const auto& [plain, args, expected] :
             {std::tuple{plain_list, report, expected_list}, std::tuple{plain_json, as_json, expected_json}}) {
            // The file is named after the tool, as in "list.txt.gzip", but the program never sees
            // that name; only the bytes are sent.
            const fs::path packed = folder.path() / (plain.filename().string() + "." + name);
            ASSERT_EQ(std::system((tool + " -c < '" + plain.string() + "' > '" + packed.string() + "'").c_str()), 0);
            const ProgramRun run = run_cli(args, read_bytes(packed), folder.path());
            EXPECT_EQ(run.status, expected.status);
            EXPECT_EQ(run.out, expected.out);
            EXPECT_EQ(run.err, expected.err);
        }
    }
    // Text that only starts like a signature stays text.
    const ProgramRun bzh = run_cli(report, "BZh9\nK07Tf8A\n", folder.path());
    EXPECT_TRUE(bzh.err.starts_with("-: text detected: 2 rows/records read, 2 candidates found, 1 ")) << bzh.err;
    // A damaged stream is named as "-" with the place of the damage.
    std::string packed = read_bytes(folder.path() / "list.txt.gzip");
    const ProgramRun damaged = run_cli({"-i", "-"}, packed.substr(0, packed.size() - 6), folder.path());
    EXPECT_EQ(damaged.status, EXIT_INPUT_FAILED);
    EXPECT_EQ(damaged.out, "");
    EXPECT_TRUE(damaged.err.starts_with("Orvel: - ist beschädigt bei Byte ")) << damaged.err;
}

// An executable, random bytes or a text with one NUL byte late in its first 64 KiB: one line that names the input,
// in the language asked for, and status 3, from a file, from standard input and compressed.
TEST(NotTextInputTest, RefusedWithStatus3AndOneLine) {
    const ScratchDir folder("orvel_cli_streams_");
    // The fixed seed and the standard's definition of mt19937 give the same bytes in every run, so
    // a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(60000, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    std::string late_nul;
    // Lines of 5 bytes are added up to 65,540 bytes and then cut to 65,536. The NUL replaces the
    // byte at index 65,535, the last one within the first 64 KiB.
    while (late_nul.size() < (std::size_t{64} << 10))
        late_nul += "1491\n";
    late_nul.resize(std::size_t{64} << 10);
    late_nul.back() = '\0';
    (void)folder.write("noise.obs", noise);
    (void)folder.write("late.txt", late_nul);
    const fs::path packed = folder.path() / "late.txt.gz";
    ASSERT_EQ(
        std::system(("gzip -c < '" + (folder.path() / "late.txt").string() + "' > '" + packed.string() + "'").c_str()),
        0);
    const struct {
        std::string input;  // a file, or "-" with `bytes` on standard input
        std::string bytes;
    } inputs[] = {
        {"/bin/true", ""}, {"noise.obs", ""}, {"late.txt", ""},          {"late.txt.gz", ""},
        {"-", noise},      {"-", late_nul},   {"-", read_bytes(packed)},
    };
    for (const auto& input : inputs) {
        // Three of the inputs are called "-", so the byte count tells them apart in a failure
        // message.
        SCOPED_TRACE(input.input + " " + std::to_string(input.bytes.size()));
        for (const auto& [lang, words] :
             {std::pair{"en", " is not a text file.\n"}, std::pair{"de", " ist keine Textdatei.\n"}}) {
            const ProgramRun run =
                run_cli({"-i", input.input, "--import-report", "--lang", lang}, input.bytes, folder.path());
            EXPECT_EQ(run.status, EXIT_INPUT_FAILED);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "Orvel: " + input.input + words);
        }
    }
}

// UTF-16 with its byte-order mark on standard input: the report and table of the UTF-8 text.
TEST(StandardInputTest, Utf16ReadsAsUtf8) {
    const ScratchDir folder("orvel_cli_streams_");
    const std::string_view text = "K07Tf8A\r\nC\xC3\xA9r\xC3\xA8s\r\n2007 TA418\r\n";
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every character of the text is ASCII but é and è (U+00E9, U+00E8), each one UTF-16 unit.
        char32_t unit = static_cast<unsigned char>(text[i]);
        // Joins a two-byte UTF-8 sequence and skips its second byte. For é, C3 A9: 0xA9 & 0x3F is
        // 0x29, and 0xC0 | 0x29 is 0xE9.
        if (unit == 0xC3) unit = 0xC0 | (static_cast<unsigned char>(text[++i]) & 0x3F);
        // All units are below 0x100, so the high byte is zero. It comes second in little-endian
        // order and first in big-endian order.
        little += {static_cast<char>(unit), '\0'};
        big += {'\0', static_cast<char>(unit)};
    }
    const std::vector<std::string> args = {"-i", "-", "--import-report", "--lang", "en"};
    const ProgramRun expected = run_cli(args, text, folder.path());
    ASSERT_TRUE(expected.err.starts_with("-: text detected: 3 rows/records read")) << expected.err;
    for (const std::string& utf16 : {little, big}) {
        const ProgramRun run = run_cli(args, utf16, folder.path());
        EXPECT_EQ(run.status, expected.status);
        EXPECT_EQ(run.out, expected.out);
        EXPECT_EQ(run.err, expected.err);
    }
}

// The file named "-" and standard input hold different designations, so the result shows which one
// was read. Input and output are the same file, so it must be read before the result replaces it.
TEST(StandardStreamsTest, DotSlashDashIsAFile) {
    const ScratchDir folder("orvel_cli_streams_");
    (void)folder.write("-", "K07Tf8A\n");
    const ProgramRun run = run_cli({"-i", "./-", "-o", "./-", "--import-report"}, "1491\n", folder.path());
    EXPECT_EQ(run.status, EXIT_ALL_OK);
    EXPECT_EQ(run.out, "");
    // The report shows the file name without "./", so it looks the same as for standard input;
    // only the contents written below prove that the file was used.
    EXPECT_TRUE(run.err.starts_with("-: Text erkannt: 1 Zeilen")) << run.err;
    EXPECT_NE(read_bytes(folder.path() / "-").find("K07Tf8A\tok\tunpack"), std::string::npos);
}

#endif

}  // namespace
}  // namespace mpc_cli
