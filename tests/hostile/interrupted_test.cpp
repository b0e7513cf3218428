// The console program interrupted from outside: an input file cut short while orvel-cli reads it, and orvel-cli
// killed with SIGKILL at many points while it writes a result file. A cut input ends the run with status 3 and one
// line naming the file; a killed writer leaves the old result file or the complete new one, never a mixture, and a
// run that ends normally leaves no temporary file behind.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "../common/changing_files.hpp"
#include "../common/scratch_dir.hpp"
#include "mpc_cli/cli.hpp"

namespace {

using orvel_test::ScratchDir;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using orvel_test::InputKind;

void put(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// orvel-cli started with `args`, standard output to /dev/null and standard error to `err_file`.
pid_t start_cli(const std::vector<std::string>& args, const fs::path& err_file) {
    std::vector<std::string> text{(fs::read_symlink("/proc/self/exe").parent_path() / "orvel-cli").string()};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : text)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string err = err_file.string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null < 0 || errors < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(errors, 2) < 0) _exit(124);
        std::signal(SIGBUS, SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

struct Ending {
    int status = -1;  // exit status, or -1 when a signal ended the process
    int signal = 0;
};

Ending wait_for(pid_t pid) {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(raw)) return {-1, WTERMSIG(raw)};
    return {WEXITSTATUS(raw), 0};
}

// True while the process runs; it stays to be waited for.
bool running(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// ---------------------------------------------------------------------------------------------------------------
// An input file cut short while it is read

TEST(InterruptedRead, InputCutShortWhileReadEndsWithStatus3AndOneLine) {
    struct Case {
        const char* name;
        InputKind kind;
        const char* lang;
        std::string_view reason;
    };
    const Case cases[] = {
        {"archive.obs", InputKind::obs80, "en", "the file changed while it was read"},
        {"table.psv", InputKind::table, "de", "die Datei wurde während des Lesens verändert"},
        {"list.txt", InputKind::text, "en", "the file changed while it was read"},
    };
    const ScratchDir dir("orvel_interrupted_");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / c.name;
        // On a busy machine the watcher may only get to cut the file after the program has read it whole and
        // checked it: that run shows nothing, so it is tried again on a larger file, which takes longer to read.
        Ending ending;
        for (int size = 4 << 20, attempt = 0; attempt < 4; size *= 2, ++attempt) {
            const std::string bytes = orvel_test::large_input(c.kind, size);
            put(input, bytes);
            const pid_t pid =
                start_cli({"-i", input.string(), "-o", (dir / "out.csv").string(), "--lang", c.lang}, dir / "err.txt");
            orvel_test::CutWhenMapped cut(pid, input, bytes.size() / 3);
            ending = wait_for(pid);
            const bool cut_while_mapped = cut.finish();
            if (cut_while_mapped && ending.status != 0) break;
            fs::remove(dir / "out.csv");
        }
        EXPECT_EQ(ending.signal, 0) << strsignal(ending.signal);
        EXPECT_EQ(ending.status, 3);
        EXPECT_EQ(slurp(dir / "err.txt"), std::string(mpc_cli::DEFAULT_PROGRAM_NAME) + ": " + input.string() + ": " +
                                              std::string(c.reason) + ".\n");
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// A writer killed at many points

// The archive bytes of an ODS package with the time stamps of its entries blanked out: two packages written at
// different moments then compare equal when everything else is.
std::string without_zip_times(std::string bytes) {
    const auto u16 = [&](std::size_t at) {
        return at + 2 <= bytes.size() ? static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                                                 static_cast<unsigned char>(bytes[at + 1]) << 8)
                                      : 0;
    };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    const auto blank = [&](std::size_t at) {
        if (at + 4 <= bytes.size()) std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 4, '\0');
    };
    std::size_t at = 0;
    while (at + 30 <= bytes.size() && bytes.compare(at, 4, "PK\x03\x04") == 0) {
        blank(at + 10);
        at += 30 + u16(at + 26) + u16(at + 28) + u32(at + 18);
    }
    while (at + 46 <= bytes.size() && bytes.compare(at, 4, "PK\x01\x02") == 0) {
        blank(at + 12);
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    return bytes;
}

// The temporary files of the writer in `folder`: ".<name>.orvel-" and eight letters or digits.
std::vector<std::string> temporaries(const fs::path& folder, const std::string& name) {
    const std::regex pattern("\\." + std::regex_replace(name, std::regex(R"(\.)"), R"(\.)") + R"(\.orvel-[0-9a-z]{8})");
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        if (file != name && file.find(name) != std::string::npos) {
            EXPECT_TRUE(std::regex_match(file, pattern)) << "an unexpected file " << file;
            found.push_back(file);
        }
    }
    return found;
}

// Whether a temporary file of the writer stands in `folder`: the cheap test for polling, so that a short write is
// seen while it lasts.
bool temporary_exists(const fs::path& folder, const std::string& name) {
    const std::string prefix = "." + name + ".orvel-";
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix)) return true;
    }
    return false;
}

class KilledWriter : public ::testing::TestWithParam<const char*> {};

TEST_P(KilledWriter, LeavesTheOldFileOrTheCompleteNewOne) {
    const std::string extension = GetParam();
    const bool ods = extension == "ods";
    const auto comparable = [&](std::string bytes) { return ods ? without_zip_times(std::move(bytes)) : bytes; };
    const ScratchDir dir("orvel_interrupted_");
    const fs::path input = dir / "list.txt";
    // Distinct designations only, so that most of the run is the making and writing of the results.
    put(input, orvel_test::large_input(InputKind::text, 3000 * 8));
    const std::string name = "result." + extension;
    const fs::path result = dir / name;
    const std::string old_bytes = "the old file, which a failed write must leave as it is\n";
    const std::vector<std::string> args = {"-i", input.string(), "-o", result.string(), "--lang", "en"};

    // A run to the end: the new file, and how long its write takes (from the temporary file's appearance).
    put(result, old_bytes);
    const pid_t whole = start_cli(args, dir / "err.txt");
    Clock::time_point writing_from{};
    while (running(whole)) {
        if (writing_from == Clock::time_point{} && temporary_exists(dir.path(), name)) writing_from = Clock::now();
        std::this_thread::sleep_for(50us);
    }
    const Clock::duration write = Clock::now() - writing_from;
    ASSERT_EQ(wait_for(whole).status, 0) << slurp(dir / "err.txt");
    const std::string new_bytes = comparable(slurp(result));
    ASSERT_NE(new_bytes, old_bytes);
    EXPECT_TRUE(temporaries(dir.path(), name).empty()) << "a temporary file outlived a finished run";

    // Kills before the write (at once, and while the results are made), then through the write: counted from the
    // moment the temporary file appears, so that a slow start does not move them out of it.
    struct Kill {
        bool from_write;
        Clock::duration after;
    };
    std::vector<Kill> kills = {{false, 0ms}, {false, 20ms}};
    constexpr int STEPS = 5;
    for (int step = 0; step <= STEPS; ++step)
        kills.push_back({true, writing_from == Clock::time_point{} ? 0ms : write * step / STEPS});
    int killed_while_writing = 0;
    const auto kill_at = [&](const Kill& kill_point) {
        SCOPED_TRACE((kill_point.from_write ? "into the write " : "into the run ") +
                     std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(kill_point.after).count()) +
                     " µs");
        put(result, old_bytes);
        const pid_t pid = start_cli(args, dir / "err.txt");
        if (kill_point.from_write) {
            while (running(pid) && !temporary_exists(dir.path(), name))
                std::this_thread::sleep_for(20us);
        }
        const auto from = Clock::now();
        while (Clock::now() - from < kill_point.after && running(pid))
            std::this_thread::sleep_for(std::min<Clock::duration>(kill_point.after - (Clock::now() - from), 50us));
        kill(pid, SIGKILL);
        const Ending ending = wait_for(pid);
        const std::string now = slurp(result);
        EXPECT_TRUE(now == old_bytes || comparable(now) == new_bytes)
            << "neither the old nor the new file: " << now.size() << " bytes";
        const auto left = temporaries(dir.path(), name);
        if (ending.signal == SIGKILL) {
            killed_while_writing += left.empty() ? 0 : 1;
        } else {
            EXPECT_EQ(ending.status, 0);
            EXPECT_TRUE(left.empty()) << "a temporary file outlived a finished run";
        }
        for (const auto& file : left)
            fs::remove(dir / file);
    };
    for (const Kill& kill_point : kills)
        kill_at(kill_point);
    // A write of a few milliseconds can end before a kill aimed at it arrives when other work shares the machine:
    // more kills at its start, until one falls into it.
    for (int extra = 0; killed_while_writing == 0 && extra < 20; ++extra)
        kill_at({true, 0ms});
    // At least one kill fell into the write, or the test proved nothing about it.
    EXPECT_GT(killed_while_writing, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, KilledWriter, ::testing::Values("txt", "csv", "json", "xml", "ods", "xls"));

}  // namespace
