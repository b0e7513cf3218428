// The console as a Unix tool: --version, why nothing was converted, results written to descriptors, compressed
// result files, result files the user may not replace, signals during a write, and text shown on a terminal.
// Most tests run the real orvel-cli beside this test program, with its streams as pipes or pseudo-terminals.
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../common/scratch_dir.hpp"
#include "mpc_cli/cli.hpp"
#include "orvel/version.hpp"

#if defined(__linux__)
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace mpc_cli {
namespace {

using orvel_test::read_bytes;
using orvel_test::ScratchDir;

namespace fs = std::filesystem;

struct Captured {
    int status = -1;
    std::string out;
    std::string err;
};

Captured run_here(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Captured run;
    run.status = main("Orvel", args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(VersionTest, PrintsTheProgramAndTheVersionOnly) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                                 {"--vers"},
                                                 {"--convert", "1491", "--version"},
                                                 {"--version", "--lang", "en", "-i", "missing.txt"}}) {
        SCOPED_TRACE(args.front());
        const Captured run = run_here(args);
        EXPECT_EQ(run.status, EXIT_ALL_OK);
        EXPECT_EQ(run.out, "orvel-cli " + std::string(orvel::VERSION) + "\n");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_FALSE(orvel::VERSION.empty());
    // --v names only --version, --ver too; the help still leads the built-in options.
    EXPECT_EQ(build_parser().parse(std::vector<std::string>{"--v"}).kind, ParseOutcome::Kind::version);
    EXPECT_EQ(build_parser().parse(std::vector<std::string>{"--h"}).kind, ParseOutcome::Kind::help);
}

// The language of the messages comes from --lang wherever it stands, in every form the parser reads it.
TEST(MessageLanguageTest, LastValidLangWins) {
    const Parser parser = build_parser();
    struct Case {
        std::vector<std::string> args;
        mpc_io::Language lang;
    };
    const Case cases[] = {
        {{}, mpc_io::Language::de},
        {{"--bogus", "--lang", "en"}, mpc_io::Language::en},
        {{"--la=en", "--x"}, mpc_io::Language::en},
        {{"--lang", "en", "--lang", "de"}, mpc_io::Language::de},
        {{"--lang", "en", "--lang", "fr"}, mpc_io::Language::en},  // the invalid one is the error, not the language
        {{"--convert", "--lang", "en"}, mpc_io::Language::en},
        {{"--", "--lang", "en"}, mpc_io::Language::de},
        {{"--convert", "--lang"}, mpc_io::Language::de},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(parser.language_of(c.args), c.lang);
    }
}

// A table with its code points as written and as a terminal is to show them.
TEST(TerminalTextTest, ControlsAndOverridesBecomeVisibleEscapes) {
    const struct {
        std::string_view text;
        std::string_view shown;
    } cases[] = {
        {"K07Tf8A\tok\n", "K07Tf8A\tok\n"},
        {"\x1b]0;PWNED\x07\x1b[2JK07Tf8A", "\\x1b]0;PWNED\\x07\\x1b[2JK07Tf8A"},
        {std::string_view("a\0b\rc\x7f", 6), "a\\x00b\\x0dc\\x7f"},
        {"\xc2\x9b"
         "31m \xc2\x85",
         "\\u009b31m \\u0085"},                                                            // C1 controls
        {"x\xe2\x80\xaeyz\xe2\x81\xa6q\xe2\x81\xa9", "x\\u202eyz\\u2066q\\u2069"},         // bidirectional controls
        {"\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xaa"},  // their neighbours stay
        {"Ceres \xc3\xa9 \xf0\x9f\x98\x80 \xc2\xa0", "Ceres \xc3\xa9 \xf0\x9f\x98\x80 \xc2\xa0"},
        {"\x9b\xff\xc3", "\\x9b\\xff\\xc3"},  // bytes of no valid sequence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(terminal_text(c.text), c.shown);
        // Cut anywhere, the pieces show the same.
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            TerminalText pieces;
            std::string shown = pieces.feed(c.text.substr(0, cut));
            shown += pieces.feed(c.text.substr(cut));
            shown += pieces.finish();
            EXPECT_EQ(shown, c.shown) << "cut at " << cut;
        }
    }
}

#if defined(__linux__)

fs::path program() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "orvel-cli";
}

enum class Stream { pipe, terminal };

// One run of a program: its status as a shell reports it (128 + the signal for a process a signal ended), its
// standard output and error, and the most memory it held.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
    long max_rss_kib = 0;
};

std::ostream& operator<<(std::ostream& os, const ProgramRun& run) {
    return os << "status " << run.status << "\n  stdout: " << run.out.substr(0, 400)
              << "\n  stderr: " << run.err.substr(0, 400);
}

// A running program with its standard output and error read through pipes or pseudo-terminals (in raw mode, so
// that the bytes arrive as written).
class Child {
public:
    Child(const std::vector<std::string>& argv, const fs::path& folder, std::string input = {},
          Stream out = Stream::pipe, Stream err = Stream::pipe)
        : input_(std::move(input)) {
        int in[2];
        if (::pipe(in) != 0) return;
        int writers[2];
        for (int i = 0; i < 2; ++i) {
            if ((i == 0 ? out : err) == Stream::terminal) {
                readers_[i] = ::posix_openpt(O_RDWR | O_NOCTTY);
                ::grantpt(readers_[i]);
                ::unlockpt(readers_[i]);
                writers[i] = ::open(::ptsname(readers_[i]), O_RDWR | O_NOCTTY);
                termios mode{};
                ::tcgetattr(writers[i], &mode);
                ::cfmakeraw(&mode);
                ::tcsetattr(writers[i], TCSANOW, &mode);
            } else {
                int p[2];
                if (::pipe(p) != 0) return;
                readers_[i] = p[0];
                writers[i] = p[1];
            }
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(writers[0], 1);
            ::dup2(writers[1], 2);
            for (const int fd : {in[0], in[1], writers[0], writers[1], readers_[0], readers_[1]})
                ::close(fd);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            std::vector<char*> args;
            for (const auto& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(writers[0]);
        ::close(writers[1]);
        feeder_ = std::thread([fd = in[1], this] {
            std::string_view rest = input_;
            while (!rest.empty()) {
                const ssize_t n = ::write(fd, rest.data(), rest.size());
                if (n <= 0) break;
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
            ::close(fd);
        });
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !finished_) (void)finish();
    }

    [[nodiscard]] pid_t pid() const noexcept { return pid_; }

    // Reads both streams to their ends and waits for the program.
    ProgramRun finish() {
        finished_ = true;
        ProgramRun run;
        std::array<pollfd, 2> fds = {pollfd{readers_[0], POLLIN, 0}, pollfd{readers_[1], POLLIN, 0}};
        std::array<std::string*, 2> to = {&run.out, &run.err};
        int open_streams = 2;
        std::array<char, 65536> buffer{};
        while (open_streams > 0 && ::poll(fds.data(), fds.size(), 60000) > 0) {
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
                if (n > 0) {
                    to[i]->append(buffer.data(), static_cast<std::size_t>(n));
                    continue;
                }
                // The end of a pipe, or EIO from a terminal whose last writer closed it.
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_streams;
            }
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid_, &status, 0, &usage);
        feeder_.join();
        run.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        run.max_rss_kib = usage.ru_maxrss;
        return run;
    }

private:
    std::string input_;
    std::array<int, 2> readers_ = {-1, -1};
    pid_t pid_ = -1;
    std::thread feeder_;
    bool finished_ = false;
};

ProgramRun run_cli(std::vector<std::string> args, const fs::path& folder, std::string input = {},
                   Stream out = Stream::pipe, Stream err = Stream::pipe) {
    args.insert(args.begin(), program().string());
    return Child(args, folder, std::move(input), out, err).finish();
}

// A shell script with "$ORVEL" naming orvel-cli.
ProgramRun run_shell(const std::string& script, const fs::path& folder) {
    return Child({"/bin/sh", "-c", "ORVEL='" + program().string() + "'; " + script}, folder).finish();
}

// ---------------------------------------------------------------------------------------------------------------
// Nothing to convert

TEST(NoDesignationTest, StandardInputSaysWhyBeforeTheHelp) {
    const ScratchDir folder("orvel_cli_console_");
    const std::string help = build_parser().help();
    const struct {
        std::string input;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"", {"-i", "-"}, "Orvel: Standardeingabe: keine Bezeichnung gefunden (keine Kandidaten)\n"},
        {"Ceres\n",
         {"-i", "-", "--lang", "en"},
         "Orvel: standard input: no designation found (1 candidate rejected; --import-report lists them)\n"},
        {"Ceres\nVesta\nPallas\n",
         {"-i", "-", "--import-report", "--lang", "en"},
         "-: text detected: 3 rows/records read, 3 candidates found, 0 designations recognized, 0 duplicates "
         "removed, 3 candidates rejected (for example Ceres, Vesta, Pallas).\nOrvel: standard input: no designation "
         "found (3 candidates rejected; --import-report lists them)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const ProgramRun run = run_cli(c.args, folder.path(), c.input);
        EXPECT_EQ(run.status, EXIT_USAGE);
        EXPECT_EQ(run.out, help);
        EXPECT_EQ(run.err, c.err);
    }
    // /dev/null is an empty file by its name.
    const ProgramRun null = run_cli({"-i", "/dev/null", "--lang", "en"}, folder.path());
    EXPECT_EQ(null.status, EXIT_USAGE);
    EXPECT_EQ(null.err, "Orvel: null: no designation found (no candidates)\n");
}

// ---------------------------------------------------------------------------------------------------------------
// Results to a descriptor

// -o naming standard output, standard error or a descriptor writes where that descriptor stands, as -o - does:
// around the shell's own lines, appended to a log, into a pipe.
TEST(DescriptorOutputTest, WritesWhereTheDescriptorStands) {
    const ScratchDir folder("orvel_cli_console_");
    const std::string table = run_cli({"--convert", "1", "--lang", "en"}, folder.path()).out;
    ASSERT_TRUE(table.starts_with("Input\tStatus")) << table;
    const std::string csv = run_cli({"--convert", "1", "--lang", "en", "--format", "csv"}, folder.path()).out;
    const struct {
        std::string_view name;
        std::string script;
        std::string file;      // read after the run
        std::string expected;  // its bytes
    } cases[] = {
        {"stdout", "{ echo '# header'; $ORVEL --convert 1 --lang en -o /dev/stdout; echo '# footer'; } > g.txt",
         "g.txt", "# header\n" + table + "# footer\n"},
        {"appended", "echo old > log; $ORVEL --convert 1 --lang en -o /dev/stdout >> log", "log", "old\n" + table},
        {"pipe", "$ORVEL --convert 1 --lang en -o /dev/stdout | cat > piped", "piped", table},
        {"stderr", "{ echo x >&2; $ORVEL --convert 1 --lang en -o /dev/stderr; } 2> e.txt", "e.txt", "x\n" + table},
        {"fd", "echo old > f3; $ORVEL --convert 1 --lang en -o /dev/fd/3 3>> f3", "f3", "old\n" + table},
        {"proc", "echo old > p3; $ORVEL --convert 1 --lang en -o /proc/self/fd/3 3>> p3", "p3", "old\n" + table},
        {"format", "echo old > c3; $ORVEL --convert 1 --lang en --format csv -o /dev/fd/3 3>> c3", "c3", "old\n" + csv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = run_shell(c.script + "; echo \"status $?\"", folder.path());
        EXPECT_EQ(run.out, "status 0\n") << run;
        EXPECT_EQ(read_bytes(folder / c.file), c.expected);
    }
    // A descriptor that is not open fails like a closed standard output, naming it.
    const ProgramRun closed = run_cli({"--convert", "1", "--lang", "en", "-o", "/dev/fd/7"}, folder.path());
    EXPECT_EQ(closed.status, EXIT_OUTPUT_FAILED);
    EXPECT_EQ(closed.err, "Orvel: the results could not be written to descriptor 7: Bad file descriptor\n");
}

// ---------------------------------------------------------------------------------------------------------------
// Compressed result files

TEST(CompressedOutputTest, WrittenInTheFormatOfTheNameAndReadBack) {
    const ScratchDir folder("orvel_cli_console_");
    const std::vector<std::string> values = {"--convert", "2007 TA418", "--convert", "Ceres",
                                             "--convert", "1",          "--lang",    "en"};
    auto plain = values;
    plain.insert(plain.end(), {"-o", "res.csv"});
    ASSERT_EQ(run_cli(plain, folder.path()).status, EXIT_SOME_ERROR);
    const std::string csv = read_bytes(folder / "res.csv");
    const ProgramRun read_plain = run_cli({"-i", "res.csv", "--lang", "en"}, folder.path());
    ASSERT_EQ(read_plain.status, EXIT_ALL_OK) << read_plain;
    const struct {
        std::string_view extension;
        std::string_view tool;
        std::string_view magic;
    } kinds[] = {
        {".gz", "gzip", "\x1f\x8b"},
        {".bz2", "bzip2", "BZh"},
        {".xz", "xz",
         "\xfd"
         "7zXZ"},
        {".zst", "zstd", "\x28\xb5\x2f\xfd"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.extension);
        const std::string name = "res.csv" + std::string(kind.extension);
        auto args = values;
        args.insert(args.end(), {"-o", name});
        EXPECT_EQ(run_cli(args, folder.path()).status, EXIT_SOME_ERROR);
        EXPECT_TRUE(read_bytes(folder / name).starts_with(kind.magic));
        // The compression's own tool gives back the CSV file...
        const ProgramRun unpacked = run_shell(std::string(kind.tool) + " -dc " + name, folder.path());
        EXPECT_EQ(unpacked.out, csv) << unpacked;
        // ...and the import reads it as it reads the CSV file.
        const ProgramRun read = run_cli({"-i", name, "--lang", "en"}, folder.path());
        EXPECT_EQ(read.status, EXIT_ALL_OK) << read;
        EXPECT_EQ(read.out, read_plain.out);
    }
    // --format chooses what is inside; the name still chooses the compression.
    const ProgramRun json = run_cli({"--convert", "1", "--format", "json", "-o", "res.gz"}, folder.path());
    EXPECT_EQ(json.status, EXIT_ALL_OK) << json;
    EXPECT_EQ(run_shell("gzip -dc res.gz", folder.path()).out,
              run_cli({"--convert", "1", "--format", "json", "-o", "-"}, folder.path()).out);
}

// ---------------------------------------------------------------------------------------------------------------
// Result files that are not the user's to replace

// Whether `user` can run orvel-cli from where it was built (runuser is there, the folders are open to others).
bool can_run_as(const char* user) {
    if (::geteuid() != 0) return false;
    const std::string command =
        "runuser -u " + std::string(user) + " -- '" + program().string() + "' --help >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(ForeignResultFileTest, RefusedWithPermissionDeniedAsTheShellDoes) {
    if (!can_run_as("nobody")) GTEST_SKIP() << "needs root, runuser and a build folder the user nobody may read";
    const ScratchDir folder("orvel_cli_console_");
    fs::permissions(folder.path(), fs::perms::all);  // nobody may make files here: only the file's own rights count
    const bool have_acl = std::system("command -v setfacl >/dev/null 2>&1") == 0;
    const struct {
        std::string_view name;
        std::string prepare;  // a shell script run as root in the folder, making f.csv
    } cases[] = {
        {"read-only mode", "echo old > f.csv && chown nobody f.csv && chmod 444 f.csv"},
        {"someone else's file", "echo old > f.csv && chmod 644 f.csv"},
        {"an ACL", "echo old > f.csv && chmod 666 f.csv && setfacl -m u:nobody:r f.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == "an ACL" && !have_acl) {
            ADD_FAILURE() << "setfacl is not installed";
            continue;
        }
        ASSERT_EQ(run_shell(c.prepare, folder.path()).status, 0);
        const ProgramRun shell = run_shell("runuser -u nobody -- sh -c 'echo new > f.csv'", folder.path());
        ASSERT_NE(shell.status, 0) << "the shell itself may write the file";
        const ProgramRun run = Child({"runuser", "-u", "nobody", "--", program().string(), "--convert", "1", "--lang",
                                      "en", "-o", "f.csv"},
                                     folder.path())
                                   .finish();
        EXPECT_EQ(run.status, EXIT_OUTPUT_FAILED) << run;
        EXPECT_EQ(run.err, "Orvel: the result file f.csv could not be written: Permission denied\n");
        EXPECT_EQ(read_bytes(folder / "f.csv"), "old\n");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"f.csv"});
        fs::remove(folder / "f.csv");
    }
}

TEST(ForeignResultFileTest, HardLinkedFileIsRefusedAndKeptWhole) {
    const ScratchDir folder("orvel_cli_console_");
    (void)folder.write("f.csv", "old\n");
    fs::create_hard_link(folder / "f.csv", folder / "g.csv");
    for (const std::string lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        const ProgramRun run = run_cli({"--convert", "1", "--lang", lang, "-o", "f.csv"}, folder.path());
        EXPECT_EQ(run.status, EXIT_OUTPUT_FAILED);
        EXPECT_NE(run.err.find(lang == "en" ? "the result file f.csv was not replaced: it has more than one hard link"
                                            : "die Ergebnisdatei f.csv wurde nicht ersetzt: sie hat mehr als einen "
                                              "harten Link"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(std::ranges::count(run.err, '\n'), 1) << run.err;
    }
    EXPECT_EQ(read_bytes(folder / "f.csv"), "old\n");
    EXPECT_EQ(fs::hard_link_count(folder / "g.csv"), 2U);
}

// ---------------------------------------------------------------------------------------------------------------
// Signals during a write

// A list of distinct designations whose ODS export takes a good part of a second, long enough to be caught.
class LargeExportTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchDir("orvel_cli_console_");
        std::string list;
        for (int i = 1; i <= 400'000; ++i)
            list += std::to_string(i) + "\n";
        (void)folder_->write("numbers.txt", list);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static fs::path folder() { return folder_->path(); }

    // The names in the folder that start with `prefix`.
    static std::vector<std::string> names_with(std::string_view prefix) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(prefix)) names.push_back(name);
        }
        return names;
    }

    static inline ScratchDir* folder_ = nullptr;
};

TEST_F(LargeExportTest, SignalRemovesTheTemporaryFileAndKeepsTheTarget) {
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGPIPE, 141}};
    (void)folder_->write("r.ods", "old results\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        Child child({program().string(), "-i", "numbers.txt", "-o", "r.ods"}, folder());
        // The temporary file beside the target shows that the write has begun.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (names_with(".r.ods.orvel-").empty() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_FALSE(names_with(".r.ods.orvel-").empty()) << "the export never began";
        ::kill(child.pid(), c.signal);
        const ProgramRun run = child.finish();
        EXPECT_EQ(run.status, c.status) << run;
        EXPECT_EQ(names_with(".r.ods"), std::vector<std::string>{}) << "a temporary file stayed behind";
        EXPECT_EQ(read_bytes(folder() / "r.ods"), "old results\n");
    }
}

// --format ods is written as it is made, as a name ending in .ods is: no more memory than that run.
TEST_F(LargeExportTest, FormatOdsStreamsAsTheExtensionDoes) {
    const ProgramRun by_name = run_cli({"-i", "numbers.txt", "-o", "by_name.ods"}, folder());
    ASSERT_EQ(by_name.status, EXIT_ALL_OK) << by_name;
    const ProgramRun by_format = run_cli({"-i", "numbers.txt", "--format", "ods", "-o", "by_format.dat"}, folder());
    ASSERT_EQ(by_format.status, EXIT_ALL_OK) << by_format;
    const auto content_size = fs::file_size(folder() / "by_name.ods");
    EXPECT_EQ(fs::file_size(folder() / "by_format.dat"), content_size);
    // The whole package in memory would add its size (over 100 MB here); allow a few MiB of noise.
    EXPECT_LT(by_format.max_rss_kib, by_name.max_rss_kib + 16 * 1024)
        << "package " << content_size / 1024 << " KiB, extension run " << by_name.max_rss_kib << " KiB";
    const ProgramRun to_stdout = run_cli({"-i", "numbers.txt", "--format", "ods", "-o", "-"}, folder());
    EXPECT_EQ(to_stdout.out.size(), content_size);
    EXPECT_LT(to_stdout.max_rss_kib, by_name.max_rss_kib + 16 * 1024);
    fs::remove(folder() / "by_name.ods");
    fs::remove(folder() / "by_format.dat");
}

// ---------------------------------------------------------------------------------------------------------------
// Text on a terminal

TEST(TerminalOutputTest, EscapesForTerminalsAndBytesForPipes) {
    const ScratchDir folder("orvel_cli_console_");
    const std::string hostile = "\x1b]0;PWNED\x07\x1b[2JK07Tf8A\xe2\x80\xae";
    (void)folder.write("esc.txt", hostile + "\n");
    const std::string shown = "\\x1b]0;PWNED\\x07\\x1b[2JK07Tf8A\\u202e";
    const std::vector<std::string> args = {"-i", "esc.txt", "--import-report", "--convert", hostile, "--lang", "en"};

    const ProgramRun terminal = run_cli(args, folder.path(), {}, Stream::terminal, Stream::terminal);
    EXPECT_EQ(terminal.status, EXIT_SOME_ERROR) << terminal;
    for (const std::string* text : {&terminal.out, &terminal.err}) {
        EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
        EXPECT_EQ(text->find("\xe2\x80\xae"), std::string::npos) << *text;
    }
    EXPECT_TRUE(terminal.out.find("\n" + shown + "\terror\t") != std::string::npos) << terminal.out;
    EXPECT_NE(terminal.err.find("(for example " + shown + ")"), std::string::npos) << terminal.err;

    // Into pipes the bytes are kept.
    const ProgramRun piped = run_cli(args, folder.path());
    EXPECT_NE(piped.out.find("\n" + hostile + "\terror\t"), std::string::npos) << piped.out;
    EXPECT_NE(piped.err.find("(for example " + hostile + ")"), std::string::npos) << piped.err;

    // Messages too: a file name with controls in it, on a terminal and into a pipe.
    const std::string missing = "gone\x1b[2J.txt";
    const ProgramRun message =
        run_cli({"-i", missing, "--lang", "en"}, folder.path(), {}, Stream::pipe, Stream::terminal);
    EXPECT_EQ(message.status, EXIT_INPUT_FAILED);
    EXPECT_NE(message.err.find("gone\\x1b[2J.txt"), std::string::npos) << message.err;
    EXPECT_NE(run_cli({"-i", missing, "--lang", "en"}, folder.path()).err.find(missing), std::string::npos);
}

// The refusal to write a spreadsheet to a terminal is a message of the program: one language, that of --lang.
TEST(TerminalOutputTest, SpreadsheetRefusalInTheLanguageOfLang) {
    const ScratchDir folder("orvel_cli_console_");
    const Parser parser = build_parser();
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--convert", "1", "--format", "ods"},
         parser.usage(mpc_io::Language::de) +
             "Orvel: Fehler: --format ods wird nicht auf ein Terminal geschrieben; die Standardausgabe in eine Datei "
             "oder Pipe umleiten oder -o DATEI nutzen\n"},
        {{"--convert", "1", "--format", "xls", "-o", "/dev/stdout", "--lang", "en"},
         parser.usage(mpc_io::Language::en) +
             "Orvel: error: --format xls is not written to a terminal; redirect standard output to a file or a "
             "pipe, or use -o FILE\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProgramRun run = run_cli(c.args, folder.path(), {}, Stream::terminal, Stream::pipe);
        EXPECT_EQ(run.status, EXIT_USAGE);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

#endif  // defined(__linux__)

}  // namespace
}  // namespace mpc_cli
