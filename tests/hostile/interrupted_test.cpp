// The console program interrupted from outside: an input file cut short while orvel-cli reads it ends the run with
// status 3 and one line naming the file.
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
#include "mpc_cli/cli.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using orvel_test::InputKind;

class ScratchDir {
public:
    ScratchDir() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("orvel_interrupted_") + test->name() + "_" + std::to_string(getpid());
        std::replace(name.begin(), name.end(), '/', '_');
        path_ = fs::temp_directory_path() / name;
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] fs::path operator/(std::string_view name) const { return path_ / std::string(name); }
    [[nodiscard]] const fs::path& path() const noexcept { return path_; }

private:
    fs::path path_;
};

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
    const ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / c.name;
        const std::string bytes = orvel_test::large_input(c.kind, 16 << 20);
        put(input, bytes);
        const pid_t pid =
            start_cli({"-i", input.string(), "-o", (dir / "out.csv").string(), "--lang", c.lang}, dir / "err.txt");
        orvel_test::CutWhenMapped cut(pid, input, bytes.size() / 3);
        const Ending ending = wait_for(pid);
        ASSERT_TRUE(cut.finish()) << "the file was not cut while mapped";
        EXPECT_EQ(ending.signal, 0) << strsignal(ending.signal);
        EXPECT_EQ(ending.status, 3);
        EXPECT_EQ(slurp(dir / "err.txt"), std::string(mpc_cli::DEFAULT_PROGRAM_NAME) + ": " + input.string() + ": " +
                                              std::string(c.reason) + ".\n");
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
    }
}

}  // namespace
