// Hostile input for the console program: the real orvel-cli runs as a child process on files, arguments and
// result paths meant to break it (absurd nesting, entity tricks, broken UTF-8, huge lines, binary junk, targets
// that cannot be written). Every run is bounded in time and memory, so a hang or a runaway allocation fails the
// case instead of stalling the suite, and every case checks that an existing result file survives a failure.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <poll.h>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "../common/filled_pipe.hpp"
#include "mpc_io/io.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
constexpr std::size_t DEPTH = mpc_io::MAX_DOCUMENT_DEPTH;
constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
constexpr std::string_view ZERO_COUNTS =
    "0 rows/records read, 0 candidates found, 0 designations recognized, 0 duplicates removed, 0 candidates "
    "rejected.";
// The content of files that no entity may ever pull into the import.
constexpr std::string_view SECRET = "orvel-secret-5e1f";
// An existing result file that a failed run must leave as it is.
constexpr std::string_view KEPT = "Eingabe;Status\r\nkept;ok\r\n";

// ---------------------------------------------------------------------------------------------------------------
// Running the program

struct Limits {
    std::uint64_t memory = 4 * GiB;          // address space of the child
    std::optional<std::uint64_t> file_size;  // largest file the child may write
    bool unprivileged = false;               // run as uid/gid 65534 when the tests run as root
    // The child is killed after this: a guard against hangs, not a speed limit, so the sanitizers' slowdown (a
    // 100 MB line takes close to a minute under them) is allowed for.
    std::chrono::seconds timeout = SANITIZED ? 300s : 60s;
    std::string stdout_path;  // standard output goes here instead of being captured
    std::string stdin_path = "/dev/null";

    Limits within(std::chrono::seconds seconds) const {
        return with([&](Limits& l) { l.timeout = seconds; });
    }
    Limits in_memory(std::uint64_t bytes) const {
        return with([&](Limits& l) { l.memory = bytes; });
    }
    Limits writing_at_most(std::optional<std::uint64_t> bytes) const {
        return with([&](Limits& l) { l.file_size = bytes; });
    }
    Limits unprivileged_if(bool drop) const {
        return with([&](Limits& l) { l.unprivileged = drop; });
    }
    Limits stdout_to(std::string path) const {
        return with([&](Limits& l) { l.stdout_path = std::move(path); });
    }
    Limits stdin_from(std::string path) const {
        return with([&](Limits& l) { l.stdin_path = std::move(path); });
    }

private:
    template <typename F>
    Limits with(F change) const {
        Limits copy = *this;
        change(copy);
        return copy;
    }
};

struct Run {
    int status = -1;  // exit status; -1 when the child did not exit by itself
    int signal = 0;   // the signal that ended it
    bool timed_out = false;
    std::string out;
    std::string err;
    double seconds = 0;
};

std::string clip(std::string_view text, std::size_t size) {
    if (text.size() <= size) return std::string(text);
    return std::string(text.substr(0, size)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::ostream& operator<<(std::ostream& os, const Run& run) {
    if (run.timed_out) {
        os << "still running, killed after " << run.seconds << " s";
    } else if (run.signal != 0) {
        os << "killed by signal " << run.signal << " (" << strsignal(run.signal) << ")";
    } else {
        os << "exit status " << run.status << " after " << run.seconds << " s";
    }
    return os << "\n  stdout: " << clip(run.out, 300) << "\n  stderr: " << clip(run.err, 600);
}

fs::path cli_path() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "orvel-cli";
}

// A copy of orvel-cli that uid 65534 can run: the build folder may sit below a folder only its owner may enter
// (a checkout in a mktemp -d folder, say).
fs::path unprivileged_cli_path() {
    static const struct Copy {
        fs::path folder = fs::temp_directory_path() / ("orvel_hostile_cli_" + std::to_string(getpid()));
        Copy() {
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
            fs::copy_file(cli_path(), folder / "orvel-cli", fs::copy_options::overwrite_existing);
        }
        ~Copy() {
            std::error_code error;
            fs::remove_all(folder, error);
        }
    } copy;
    return copy.folder / "orvel-cli";
}

// Runs orvel-cli with `args` and the limits, stdin from /dev/null unless they name a file, and collects what it
// writes.
Run run_cli(const std::vector<std::string>& args, const Limits& limits = {}) {
    // Everything the child needs is prepared before fork: between fork and exec it may only make system calls.
    const bool unprivileged = limits.unprivileged && geteuid() == 0;
    std::vector<std::string> argv_text{(unprivileged ? unprivileged_cli_path() : cli_path()).string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argv_text)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text;
    std::string asan_options = "ASAN_OPTIONS=";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("ASAN_OPTIONS=")) {
            asan_options = std::string(text) + ":";
        } else {
            env_text.emplace_back(text);
        }
    }
    // The sanitizers reserve terabytes of address space, so there the memory bound is one on the resident size.
    if (SANITIZED) env_text.push_back(asan_options + "hard_rss_limit_mb=" + std::to_string(limits.memory / MiB));
    std::vector<char*> envp;
    for (auto& entry : env_text)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const bool drop_privileges = limits.unprivileged && geteuid() == 0;
    const rlimit memory{limits.memory, limits.memory};
    const rlimit file_size{limits.file_size.value_or(RLIM_INFINITY), limits.file_size.value_or(RLIM_INFINITY)};

    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(limits.stdin_path.c_str(), O_RDONLY);
        const int out = limits.stdout_path.empty() ? out_pipe[1] : open(limits.stdout_path.c_str(), O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(124);
        // As a shell would start it: default signal handling, nothing blocked.
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!SANITIZED && setrlimit(RLIMIT_AS, &memory) != 0) _exit(125);
        if (setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(125);
        if (drop_privileges && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        constexpr std::string_view failed = "exec of orvel-cli failed\n";
        [[maybe_unused]] const auto written = write(2, failed.data(), failed.size());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    Run run;
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        close(out_pipe[0]);
        close(err_pipe[0]);
        return run;
    }

    const auto deadline = start + limits.timeout;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_pipes = 2;
    char buffer[1 << 16];
    while (open_pipes > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) {
            run.timed_out = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    int wait_status = 0;
    while (!run.timed_out) {
        const pid_t done = waitpid(pid, &wait_status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            run.timed_out = true;
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    if (run.timed_out) {
        kill(pid, SIGKILL);
        waitpid(pid, &wait_status, 0);
    }
    for (const auto& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!run.timed_out && WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    if (!run.timed_out && WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
    return run;
}

// ---------------------------------------------------------------------------------------------------------------
// Files and texts

std::string repeat(std::string_view text, std::size_t count) {
    std::string result;
    result.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

void put(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::optional<std::string> slurp(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every entry below `root` (links not followed) with its bytes, so that a lost, changed or stray file shows.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto name = fs::relative(entry.path(), root).string();
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "folder";
        } else {
            entries[name] = slurp(entry.path()).value_or("<unreadable>");
        }
    }
    return entries;
}

bool is_valid_utf8(std::string_view text) {
    constexpr char32_t SMALLEST[] = {0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        char32_t code = lead;
        if (lead >= 0xF0 && lead <= 0xF7) {
            more = 3, code = lead & 0x07;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2, code = lead & 0x0F;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            more = 1, code = lead & 0x1F;
        } else if (lead >= 0x80) {
            return false;
        }
        if (text.size() - i <= more) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < SMALLEST[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

bool is_one_line(std::string_view text) {
    return text.ends_with('\n') && std::ranges::count(text, '\n') == 1;
}

// The report's one line, then, for a run that found nothing, the one line that says so about `name`.
bool is_report_of(std::string_view text, int status, std::string_view name) {
    if (status != 2) return is_one_line(text);
    const std::size_t second = text.find('\n') + 1;
    return is_one_line(text.substr(0, second)) && is_one_line(text.substr(second)) &&
           text.substr(second).starts_with("Orvel: " + std::string(name) + ": no designation found (");
}

// The Input cells of the table on standard output.
std::vector<std::string> inputs_of(std::string_view table) {
    std::vector<std::string> inputs;
    std::size_t start = table.find('\n');
    while (start != std::string_view::npos && start + 1 < table.size()) {
        const auto end = table.find('\n', start + 1);
        const auto line = table.substr(start + 1, end - start - 1);
        inputs.emplace_back(line.substr(0, line.find('\t')));
        start = end;
    }
    return inputs;
}

// The byte offset a message names, if any.
std::optional<std::uint64_t> named_offset(const std::string& message) {
    static const std::regex BYTE(R"(byte (\d+))");
    std::smatch match;
    if (!std::regex_search(message, match, BYTE)) return std::nullopt;
    return std::stoull(match[1].str());
}

// A failed run: the status, nothing on standard output, and one line on standard error from the program that
// names the file and the reason.
void expect_failure(const Run& run, int status, std::string_view file, std::string_view reason) {
    EXPECT_EQ(run.status, status) << run;
    EXPECT_EQ(run.out, "") << run;
    EXPECT_TRUE(is_one_line(run.err)) << run;
    EXPECT_TRUE(run.err.starts_with("Orvel: ")) << run;
    EXPECT_NE(run.err.find(file), std::string::npos) << "the message does not name " << file << "\n" << run;
    EXPECT_NE(run.err.find(reason), std::string::npos) << "the message does not say " << reason << "\n" << run;
}

// One temporary folder per test, removed afterwards whatever permissions a case left on it.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvel-hostile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        dir_ = pattern;
        // An unprivileged child must reach the files.
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        put(kept_path(), KEPT);
    }
    void TearDown() override {
        open_up(dir_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path kept_path() const { return dir_ / "kept.csv"; }
    void expect_kept() const { EXPECT_EQ(slurp(kept_path()), std::string(KEPT)) << "the existing result file changed"; }

    fs::path dir_;

private:
    static void open_up(const fs::path& folder) {
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::directory_iterator(folder, ignored)) {
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) open_up(entry.path());
        }
    }
};

// ---------------------------------------------------------------------------------------------------------------
// Input files that must be refused with status 3

struct Context {
    fs::path dir;
    int port;  // a local port that notices any connection
};

struct RefusedInput {
    const char* name;
    const char* file;
    std::function<std::string(const Context&)> content;
    const char* reason;                          // words of the English message
    std::optional<std::uint64_t> at_least = {};  // the byte offset named lies at or after this
    std::optional<std::uint64_t> exactly = {};   // the byte offset named
};

void PrintTo(const RefusedInput& row, std::ostream* os) {
    *os << row.name;
}

std::string file_url(const fs::path& path) {
    return "file://" + path.string();
}

std::string xml_with_doctype(std::string_view internal_subset, std::string_view body) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE r [" + std::string(internal_subset) + "]>\n<r>" + std::string(body) +
           "</r>\n";
}

const RefusedInput REFUSED_INPUTS[] = {
    {"JsonArraysMillionDeep", "deep.json", [](auto&) { return repeat("[", 1'000'000); }, "nested too deeply", DEPTH},
    {"JsonObjectsMillionDeep", "deep.json", [](auto&) { return repeat("{\"a\":", 1'000'000); }, "nested too deeply",
     DEPTH},
    // Leading blanks: the place of the fault is well after the start.
    {"JsonOnePastTheLimit", "deep.json",
     [](auto&) { return "   " + repeat("[", DEPTH + 1) + "\"K07Tf8A\"" + repeat("]", DEPTH + 1); }, "nested too deeply",
     DEPTH},
    {"XmlMillionDeep", "deep.xml", [](auto&) { return repeat("<a>", 1'000'000); }, "nested too deeply", DEPTH},
    {"XmlOnePastTheLimit", "deep.xml",
     [](auto&) { return repeat("<a>", DEPTH) + "<desig>K07Tf8A</desig>" + repeat("</a>", DEPTH); }, "nested too deeply",
     DEPTH},
    {"XmlExternalFileEntity", "external.xml",
     [](const Context& c) {
         return xml_with_doctype("<!ENTITY x SYSTEM \"" + file_url(c.dir / "secret.txt") + "\">", "<desig>&x;</desig>");
     },
     "not a valid XML document"},
    {"XmlExternalHttpEntity", "external.xml",
     [](const Context& c) {
         return xml_with_doctype("<!ENTITY x SYSTEM \"http://127.0.0.1:" + std::to_string(c.port) + "/x\">",
                                 "<desig>&x;</desig>");
     },
     "not a valid XML document"},
    {"XmlExternalParameterEntity", "external.xml",
     [](const Context& c) {
         return xml_with_doctype("<!ENTITY % p SYSTEM \"" + file_url(c.dir / "secret.dtd") + "\"> %p;",
                                 "<desig>&y;</desig>");
     },
     "not a valid XML document"},
    {"XmlExternalSubset", "external.xml",
     [](const Context& c) {
         return "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"" + file_url(c.dir / "secret.dtd") +
                "\">\n<r><desig>&y;</desig></r>\n";
     },
     "not a valid XML document"},
    {"XmlExternalEntityInAttribute", "external.xml",
     [](const Context& c) {
         return xml_with_doctype("<!ENTITY x SYSTEM \"" + file_url(c.dir / "secret.txt") + "\">",
                                 "<desig note=\"&x;\">K07Tf8A</desig>");
     },
     "not a valid XML document"},
    {"XmlUndefinedEntityWithDoctype", "undefined.xml",
     [](auto&) { return xml_with_doctype("<!ELEMENT r ANY>", "<desig>&nope;</desig>"); }, "undefined entity"},
    {"XmlUndefinedEntity", "undefined.xml", [](auto&) { return std::string("<r><desig>&nope;</desig></r>"); },
     "undefined entity"},
    {"XmlUnknownEncoding", "encoding.xml",
     [](auto&) { return std::string("<?xml version=\"1.0\" encoding=\"UTF-7\"?><r><desig>K07Tf8A</desig></r>"); },
     "not a valid XML document"},
    {"JsonStrayByte",
     "bad.json",
     [](auto&) { return std::string("[\"K07Tf8A\", \"x\xFF\"]"); },
     "not valid UTF-8",
     {},
     14},
    {"JsonOverlongSlash",
     "bad.json",
     [](auto&) { return std::string("[\"K07Tf8A\", \"x\xC0\xAF\"]"); },
     "not valid UTF-8",
     {},
     14},
    {"JsonEncodedSurrogate",
     "bad.json",
     [](auto&) { return std::string("[\"K07Tf8A\", \"x\xED\xA0\x80\"]"); },
     "not valid UTF-8",
     {},
     14},
    {"JsonBeyondUnicode",
     "bad.json",
     [](auto&) { return std::string("[\"K07Tf8A\", \"x\xF4\x90\x80\x80\"]"); },
     "not valid UTF-8",
     {},
     14},
    {"JsonTruncatedAtEnd",
     "bad.json",
     [](auto&) { return std::string("[\"K07Tf8A\", \"x\xE2\x82"); },
     "not valid UTF-8",
     {},
     14},
    {"JsonBrokenKey",
     "bad.json",
     [](auto&) { return std::string("{\"provID\xFF\": \"K07Tf8A\"}"); },
     "not valid UTF-8",
     {},
     8},
    // UTF-16 is read by its byte-order mark; without one, and as UTF-32 (whose mark starts like UTF-16's), the
    // NUL bytes tell that the file is no UTF-8 text.
    {"JsonUtf16WithoutMark", "bad.json", [](auto&) { return std::string("[\0\"\0K\0\"\0]\0", 10); },
     "is not a text file"},
    {"JsonUtf32", "bad.json", [](auto&) { return std::string("\xFF\xFE\0\0[\0\0\0]\0\0\0", 12); },
     "is not a text file"},
};

class RefusedInputTest : public TempFolder, public ::testing::WithParamInterface<RefusedInput> {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        put(dir_ / "secret.txt", SECRET);
        put(dir_ / "secret.dtd", "<!ENTITY y \"" + std::string(SECRET) + "\">");
        // A listener on a free local port: an entity that makes the program connect leaves a connection here.
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener_, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(listen(listener_, 4), 0);
        ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size), 0);
        port_ = ntohs(address.sin_port);
    }
    void TearDown() override {
        if (listener_ >= 0) close(listener_);
        TempFolder::TearDown();
    }
    bool someone_connected() const {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) return false;
        close(connection);
        return true;
    }

    int listener_ = -1;
    int port_ = 0;
};

TEST_P(RefusedInputTest, EndsWithStatus3AndOneMessage) {
    const auto& row = GetParam();
    const auto file = dir_ / row.file;
    const auto content = row.content({dir_, port_});
    put(file, content);

    const auto run = run_cli({"-i", file.string(), "--import-report", "--lang", "en", "-o", kept_path().string()},
                             Limits{}.within(30s));

    expect_failure(run, 3, file.string(), row.reason);
    EXPECT_EQ(run.err.find(SECRET), std::string::npos) << "an external entity was read\n" << run;
    EXPECT_FALSE(someone_connected()) << "an external entity was fetched";
    expect_kept();
    if (row.at_least || row.exactly) {
        const auto offset = named_offset(run.err);
        ASSERT_TRUE(offset.has_value()) << "the message names no place\n" << run;
        if (row.exactly) {
            EXPECT_EQ(*offset, *row.exactly) << run;
        }
        if (row.at_least) {
            EXPECT_GE(*offset, *row.at_least) << "the place named lies before the fault\n" << run;
            EXPECT_LT(*offset, content.size()) << run;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, RefusedInputTest, ::testing::ValuesIn(REFUSED_INPUTS),
                         [](const auto& info) { return std::string(info.param.name); });

class HostileTest : public TempFolder {};

TEST_F(HostileTest, DocumentsAtTheDepthLimitAreRead) {
    put(dir_ / "at_limit.json", repeat("[", DEPTH - 1) + "{\"provID\": \"K07Tf8A\"}" + repeat("]", DEPTH - 1));
    put(dir_ / "at_limit.xml", repeat("<a>", DEPTH - 1) + "<desig>K07Tf8A</desig>" + repeat("</a>", DEPTH - 1));
    for (const char* name : {"at_limit.json", "at_limit.xml"}) {
        SCOPED_TRACE(name);
        const auto run = run_cli({"-i", (dir_ / name).string(), "--lang", "en"});
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(inputs_of(run.out), std::vector<std::string>{"K07Tf8A"}) << run;
    }
}

// Entity expansion may be refused or expanded into one overlong candidate, but it must stay small and quick.
TEST_F(HostileTest, EntityExpansionStaysBounded) {
    std::string laughs = "<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        laughs +=
            "<!ENTITY l" + std::to_string(level) + " \"" + repeat("&l" + std::to_string(level - 1) + ";", 10) + "\">";
    }
    const struct {
        const char* name;
        std::string content;
    } rows[] = {
        {"billion_laughs.xml", xml_with_doctype(laughs, "<desig>&l9;</desig>")},
        {"quadratic.xml", xml_with_doctype("<!ENTITY a \"" + repeat("A", 100'000) + "\">",
                                           "<desig>" + repeat("&a;", 20'000) + "</desig>")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = dir_ / row.name;
        put(file, row.content);
        const auto run = run_cli({"-i", file.string(), "--lang", "en", "-o", kept_path().string()},
                                 Limits{}.in_memory(GiB).within(30s));
        EXPECT_FALSE(run.timed_out) << run;
        EXPECT_EQ(run.signal, 0) << run;
        EXPECT_LT(run.seconds, 10.0) << run;
        EXPECT_TRUE(run.status == 3 || run.status == 2) << run;
        if (run.status == 3) expect_failure(run, 3, file.string(), "not a valid XML document");
        expect_kept();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Broken UTF-8 where it is read leniently

TEST_F(HostileTest, BrokenUtf8IsReplacedInTextTablesAndObservations) {
    const struct {
        const char* file;
        std::string content;
    } rows[] = {
        {"broken.txt", "K07Tf8A\n\xFF\xFE\n"},
        {"broken", "\xC0\xAF\nK07Tf8A\n"},
        {"broken.csv", "designation;note\nK07Tf8A;\xFF\n\xED\xA0\x80;x\n"},
        {"broken.obs", "     K07Tf8A  C2007 10 09.12345 \xFF\n\xFF\xFE 2007 10 09.5\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        put(dir_ / row.file, row.content);
        const auto run = run_cli({"-i", (dir_ / row.file).string(), "--import-report", "--lang", "en"});
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(inputs_of(run.out), std::vector<std::string>{"K07Tf8A"}) << run;
        EXPECT_TRUE(is_one_line(run.err)) << run;
        EXPECT_NE(run.err.find("1 candidates rejected (for example " + std::string(REPLACEMENT)), std::string::npos)
            << run;
        EXPECT_TRUE(is_valid_utf8(run.out) && is_valid_utf8(run.err)) << run;
    }
}

TEST_F(HostileTest, BrokenUtf8InArgumentsIsReplaced) {
    const auto run =
        run_cli({"--convert", "K07\xFFTf8A", "--convert", "\xE2\x82", "--convert", "K07Tf8A", "--lang", "en"});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_EQ(inputs_of(run.out), (std::vector<std::string>{"K07" + std::string(REPLACEMENT) + "Tf8A",
                                                            std::string(REPLACEMENT), "K07Tf8A"}))
        << run;
    EXPECT_NE(run.out.find("K07Tf8A\tok\t"), std::string::npos) << run;
    EXPECT_TRUE(is_valid_utf8(run.out)) << run;
    EXPECT_EQ(run.err, "") << run;
}

// ---------------------------------------------------------------------------------------------------------------
// One candidate of 100 MB: rejected unconverted, its example cut to 64 characters

struct HugeLine {
    const char* name;
    const char* file;
    char fill;
    std::string before;
    std::string after;
    int status;
    std::vector<std::string> designations;
};

void PrintTo(const HugeLine& row, std::ostream* os) {
    *os << row.name;
}

const HugeLine HUGE_LINES[] = {
    {"TextLetters", "line.txt", 'A', "", "", 2, {}},
    {"TextDigits", "line.txt", '7', "", "", 2, {}},
    {"JsonString", "line.json", 'A', "[\"", "\", \"K07Tf8A\"]", 0, {"K07Tf8A"}},
    {"XmlText", "line.xml", 'A', "<r><desig>", "</desig><desig>K07Tf8A</desig></r>", 0, {"K07Tf8A"}},
    {"CsvOpenQuote", "line.csv", 'A', "\"", "\nK07Tf8A\n", 0, {"K07Tf8A"}},
};

class HugeLineTest : public TempFolder, public ::testing::WithParamInterface<HugeLine> {};

TEST_P(HugeLineTest, IsOneRejectedCandidate) {
    const auto& row = GetParam();
    const auto file = dir_ / row.file;
    {
        std::string content = row.before;
        content.append(100'000'000, row.fill);
        content += row.after;
        put(file, content);
    }
    const auto run = run_cli({"-i", file.string(), "--import-report", "--lang", "en"});
    fs::remove(file);

    EXPECT_FALSE(run.timed_out) << run;
    EXPECT_EQ(run.status, row.status) << run;
    EXPECT_TRUE(is_report_of(run.err, run.status, row.file)) << run;
    EXPECT_NE(run.err.find("1 candidates rejected (for example " + std::string(64, row.fill) + std::string(ELLIPSIS)),
              std::string::npos)
        << run;
    if (row.status == 0) {
        EXPECT_EQ(inputs_of(run.out), row.designations) << run;
    } else {
        EXPECT_TRUE(run.out.starts_with("usage:")) << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, HugeLineTest, ::testing::ValuesIn(HUGE_LINES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------------
// Files without any designation under every extension

TEST_F(HostileTest, JunkUnderEveryExtensionIsNoDocumentOrNoDesignation) {
    std::string noise;
    // Control bytes, NULs, punctuation and stray continuation bytes: no letter or digit can come out of it.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pick(0, 0x2F + 0x40);
    for (int i = 0; i < 65536; ++i) {
        const int value = pick(random);
        noise += static_cast<char>(value <= 0x2F ? value : 0x80 + value - 0x30);
    }
    std::string without_nul = noise;
    std::ranges::replace(without_nul, '\0', '\x01');
    const auto png = slurp(fs::path(ORVEL_FIXTURES_DIR) / "../../assets/orvel.png");
    ASSERT_TRUE(png.has_value());
    const struct {
        const char* kind;
        std::string content;
        bool nothing_read;
        bool text;  // no NUL byte: read, otherwise refused as no text
    } contents[] = {
        {"empty", "", true, true},
        {"blank", "  \t\r\n\r\n \n\t\t\r\n   ", true, true},
        {"png", *png, false, false},
        {"noise", noise, false, false},
        {"noise without NUL", without_nul, false, true},
    };
    for (const auto& content : contents) {
        for (const std::string extension : {".json", ".xml", ".obs", ".obs80", ".csv", ".tsv", ".psv", ".txt", ""}) {
            SCOPED_TRACE(std::string(content.kind) + " as '" + extension + "'");
            const auto name = std::string(content.kind) + extension;
            const auto file = dir_ / name;
            const auto result = dir_ / "result.csv";
            put(file, content.content);
            const auto run = run_cli({"-i", file.string(), "--import-report", "--lang", "en", "-o", result.string()},
                                     Limits{}.within(30s));
            if (!content.text) {
                expect_failure(run, 3, file.string(), " is not a text file");
            } else if (extension == ".json" || extension == ".xml") {
                expect_failure(run, 3, file.string(), " is not ");
            } else {
                EXPECT_EQ(run.status, 2) << run;
                EXPECT_TRUE(run.out.starts_with("usage:")) << run;
                EXPECT_TRUE(is_report_of(run.err, run.status, name) && run.err.starts_with(name + ": ")) << run;
                EXPECT_NE(run.err.find(content.nothing_read ? ZERO_COUNTS : " 0 designations recognized"),
                          std::string::npos)
                    << run;
                EXPECT_TRUE(is_valid_utf8(run.err)) << run;
            }
            EXPECT_FALSE(fs::exists(result)) << "a result file was written without any result";
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Input files that cannot be read

TEST_F(HostileTest, UnreadableInputEndsWithStatus3) {
    put(dir_ / "plain.txt", "K07Tf8A\n");
    put(dir_ / "locked.txt", "K07Tf8A\n");
    fs::permissions(dir_ / "locked.txt", fs::perms::none);
    fs::create_directory(dir_ / "folder.csv");
    fs::create_symlink(dir_ / "gone.json", dir_ / "dangling.json");
    const struct {
        const char* name;  // below the temporary folder
        const char* reason;
        bool unprivileged;
    } rows[] = {
        {"gone.txt", "No such file", false},  // deleted between choosing and reading
        {"dangling.json", "No such file", false},
        {"folder.csv", "Is a directory", false},
        {"plain.txt/list.txt", "Not a directory", false},
        {"locked.txt", "Permission denied", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = (dir_ / row.name).string();
        const auto run = run_cli({"-i", file, "--lang", "en", "-o", kept_path().string()},
                                 Limits{}.unprivileged_if(row.unprivileged).within(30s));
        expect_failure(run, 3, file, row.reason);
        expect_kept();
    }
}

// A device that never ends, named or on standard input: the program must give up with a message, not grow until
// memory runs out.
TEST_F(HostileTest, EndlessInputEndsWithStatus3) {
    if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "-i /dev/zero" : "-i - < /dev/zero");
        const std::string input = named ? "/dev/zero" : "-";
        const auto run = run_cli({"-i", input, "--lang", "en", "-o", kept_path().string()},
                                 Limits{}.in_memory(GiB).stdin_from("/dev/zero").within(30s));
        ASSERT_FALSE(run.timed_out) << run;
        ASSERT_EQ(run.signal, 0) << run;
        // Endless NUL bytes are no text: refused after their first 64 KiB, long before any limit.
        expect_failure(run, 3, input + " ", "is not a text file");
        expect_kept();
    }
}

// A stream is read in bounded memory however long its lines: a line of a GiB through a named pipe or standard
// input is one rejected candidate, as in a file, and what follows it is read. A compressed file that expands
// into one endless line (a compression bomb) fails at the limit, long before memory runs out.
TEST_F(HostileTest, LongLinesOfStreamsTakeBoundedMemory) {
    const auto produce_line = [] {
        return [given = std::size_t{0}]() mutable -> std::string {
            constexpr std::size_t BLOCK = std::size_t{1} << 20;
            ++given;
            if (given <= 1024) return std::string(BLOCK, 'A');
            return given == 1025 ? "\nK07Tf8A\n" : "";
        };
    };
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named pipe" : "standard input");
        const orvel_test::FilledPipe pipe(dir_ / "line.txt", produce_line());
        const std::string input = named ? pipe.path().string() : "-";
        const auto run = run_cli({"-i", input, "--import-report", "--lang", "en"},
                                 Limits{}.in_memory(GiB).stdin_from(named ? "/dev/null" : pipe.path().string()));
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(inputs_of(run.out), std::vector<std::string>{"K07Tf8A"}) << run;
        EXPECT_NE(run.err.find("1 candidates rejected (for example " + std::string(64, 'A') + std::string(ELLIPSIS)),
                  std::string::npos)
            << run;
    }

    // Members of a MiB of letters each, 3 GiB in all.
    const struct {
        const char* tool;
        const char* extension;
    } compressors[] = {{"gzip", ".gz"}, {"zstd", ".zst"}};
    put(dir_ / "letters.txt", std::string(std::size_t{1} << 20, 'A'));
    for (const auto& c : compressors) {
        SCOPED_TRACE(c.tool);
        const fs::path member = dir_ / (std::string("letters.txt") + c.extension);
        if (std::system(("command -v " + std::string(c.tool) + " >/dev/null && " + c.tool + " -c < '" +
                         (dir_ / "letters.txt").string() + "' > '" + member.string() + "'")
                            .c_str()) != 0)
            continue;
        const fs::path bomb = dir_ / (std::string("bomb.txt") + c.extension);
        put(bomb, repeat(*slurp(member), 3072));
        const auto run = run_cli({"-i", bomb.string(), "--lang", "en", "-o", kept_path().string()},
                                 Limits{}.in_memory(GiB).within(SANITIZED ? 300s : 60s));
        ASSERT_FALSE(run.timed_out) << run;
        expect_failure(run, 3, bomb.string(), "the input is larger than the import holds at once (2 GiB)");
        expect_kept();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Awkward tables

TEST_F(HostileTest, TableWithAHundredThousandColumns) {
    constexpr std::size_t N = 100'000;
    std::string header;
    for (std::size_t i = 0; i + 1 < N; ++i)
        header += "c" + std::to_string(i) + ";";
    header += "permID\n";
    std::string last_column = header;
    for (const std::string value : {"K07Tf8A", "00001", "1491", "Ceres"})
        last_column += repeat("x;", N - 1) + value + "\n";
    std::string first_column = "permID" + repeat("|c", N - 1) + "\n";
    for (const std::string value : {"K07Tf8A", "00001"})
        first_column += value + repeat("|y", N - 1) + "\n";
    // Of repeated column names the rightmost decides, even when it is empty.
    const std::string same_name =
        "permID" + repeat(";permID", N - 1) + "\n" + repeat(";", N - 1) + "K07Tf8A\n00001" + repeat(";", N - 1) + "\n";
    const struct {
        const char* file;
        const std::string& content;
        std::vector<std::string> designations;
    } rows[] = {
        {"wide.csv", last_column, {"K07Tf8A", "00001", "1491"}},
        {"wide.txt", last_column, {"K07Tf8A", "00001", "1491"}},
        {"wide.psv", first_column, {"K07Tf8A", "00001"}},
        {"same_name.csv", same_name, {"K07Tf8A"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        put(dir_ / row.file, row.content);
        const auto run = run_cli({"-i", (dir_ / row.file).string(), "--lang", "en"}, Limits{}.within(30s));
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(inputs_of(run.out), row.designations) << run;
    }
}

// A quoted cell still open at the end of its line ends there; the next line is a row of its own.
TEST_F(HostileTest, QuotesLeftOpenEndAtTheLineEnd) {
    const struct {
        const char* file;
        std::string content;
        std::vector<std::string> designations;
        std::string report;
    } rows[] = {
        {"open.csv", "\"K07Tf8A\na;\"b;c\n\"00001\n", {"K07Tf8A", "00001"}, "1 candidates rejected (for example a)."},
        {"open_header.csv",
         "designation;note\n\"2007 TA418;x\nK07Tf8A;\"open\n",
         {"K07Tf8A"},
         "1 candidates rejected (for example 2007 TA418;x)."},
        {"quotes.csv", repeat("\"", 1'000'001) + "\n\"K07Tf8A\n", {"K07Tf8A"}, "1 designations recognized"},
        {"quote_cells.csv",
         "designation;a\n" + repeat("\";", 300'000) + "\nK07Tf8A\n",
         {"K07Tf8A"},
         "1 designations recognized"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        put(dir_ / row.file, row.content);
        const auto run =
            run_cli({"-i", (dir_ / row.file).string(), "--import-report", "--lang", "en"}, Limits{}.within(30s));
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(inputs_of(run.out), row.designations) << run;
        EXPECT_NE(run.err.find(row.report), std::string::npos) << run;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Result files that cannot be written: status 4, one message, and every file in the folder as it was

struct RefusedOutput {
    std::string name;
    std::function<std::string(const fs::path& dir)> prepare;  // makes the folder ready, gives the --output path
    std::string reason;
    std::optional<std::uint64_t> file_size = {};
    bool unprivileged = false;
    bool from_arguments = false;  // the designations come from --convert instead of a file
};

void PrintTo(const RefusedOutput& row, std::ostream* os) {
    *os << row.name;
}

std::vector<RefusedOutput> refused_outputs() {
    std::vector<RefusedOutput> rows = {
        {"IntoAFolder",
         [](const fs::path& dir) {
             fs::create_directory(dir / "results.csv");
             put(dir / "results.csv" / "inner.txt", "inner");
             return (dir / "results.csv").string();
         },
         "Is a directory"},
        {"InAMissingFolder", [](const fs::path& dir) { return (dir / "missing" / "results.csv").string(); },
         "No such file"},
        {"BelowAFile", [](const fs::path& dir) { return (dir / "kept.csv" / "results.csv").string(); },
         "Not a directory"},
        {"InAReadOnlyFolder",
         [](const fs::path& dir) {
             fs::create_directory(dir / "readonly");
             put(dir / "readonly" / "results.csv", "old results\r\n");
             fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                   fs::perms::group_exec | fs::perms::others_read |
                                                   fs::perms::others_exec);
             return (dir / "readonly" / "results.csv").string();
         },
         "Permission denied",
         {},
         true},
        {"OnAFullDevice", [](const fs::path&) { return std::string("/dev/full"); }, "No space left"},
        {"FileSizeLimitThroughALink",
         [](const fs::path& dir) {
             fs::create_symlink(dir / "elsewhere" / "results.csv", dir / "link.csv");
             return (dir / "link.csv").string();
         },
         "File too large", 8192},
        {"FileSizeLimitWithArguments",
         [](const fs::path& dir) {
             put(dir / "results.txt", "old results\n");
             return (dir / "results.txt").string();
         },
         "File too large", 4096, false, true},
    };
    for (const std::string extension : {"csv", "json", "xml", "ods", "xls", "txt"}) {
        auto title = extension;
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
        rows.push_back({"FullDeviceAs" + title,
                        [extension](const fs::path& dir) {
                            fs::create_symlink("/dev/full", dir / ("full." + extension));
                            return (dir / ("full." + extension)).string();
                        },
                        "No space left"});
        rows.push_back({"FileSizeLimitAs" + title,
                        [extension](const fs::path& dir) {
                            put(dir / ("results." + extension), "old results of " + extension + "\n");
                            return (dir / ("results." + extension)).string();
                        },
                        "File too large", 8192});
    }
    return rows;
}

class RefusedOutputTest : public TempFolder, public ::testing::WithParamInterface<RefusedOutput> {};

TEST_P(RefusedOutputTest, EndsWithStatus4AndLeavesEveryFile) {
    const auto& row = GetParam();
    // Twenty thousand numbered minor planets: a table of about two megabytes.
    std::string numbers;
    for (int i = 1; i <= 20'000; ++i)
        numbers += std::to_string(i) + "\n";
    put(dir_ / "numbers.txt", numbers);
    fs::create_directory(dir_ / "elsewhere");
    put(dir_ / "elsewhere" / "results.csv", "results kept elsewhere\r\n");
    const auto target = row.prepare(dir_);
    const auto before = snapshot(dir_);

    std::vector<std::string> args = {"--lang", "en", "-o", target};
    if (row.from_arguments) {
        for (int i = 1; i <= 2000; ++i) {
            args.push_back("--convert");
            args.push_back(std::to_string(i));
        }
    } else {
        args.insert(args.end(), {"-i", (dir_ / "numbers.txt").string()});
    }
    const auto run =
        run_cli(args, Limits{}.writing_at_most(row.file_size).unprivileged_if(row.unprivileged).within(30s));

    expect_failure(run, 4, target, row.reason);
    EXPECT_EQ(snapshot(dir_), before) << "a file was lost, changed or left behind";
}

INSTANTIATE_TEST_SUITE_P(Hostile, RefusedOutputTest, ::testing::ValuesIn(refused_outputs()),
                         [](const auto& info) { return info.param.name; });

TEST_F(HostileTest, FullStandardOutputEndsWithStatus4) {
    const auto run = run_cli({"--convert", "K07Tf8A", "--lang", "en"}, Limits{}.stdout_to("/dev/full"));
    EXPECT_EQ(run.status, 4) << run;
    EXPECT_TRUE(is_one_line(run.err) && run.err.starts_with("Orvel: ")) << run;
    EXPECT_NE(run.err.find("No space left"), std::string::npos) << run;
}

// Reading and replacing the same file: the table must not be built from a file half overwritten.
TEST_F(HostileTest, ResultReplacesItsOwnInputFile) {
    const auto list = dir_ / "list.txt";
    put(list, "K07Tf8A\n00001\n");
    const auto run = run_cli({"-i", list.string(), "-o", list.string(), "--lang", "en"});
    EXPECT_EQ(run.status, 0) << run;
    const auto written = slurp(list).value_or("");
    EXPECT_TRUE(written.starts_with("\xEF\xBB\xBFInput\tStatus\t")) << written;
    EXPECT_EQ(inputs_of(written.substr(3)), (std::vector<std::string>{"K07Tf8A", "00001"})) << written;
    EXPECT_EQ(snapshot(dir_).size(), 2u) << "a temporary file was left behind";
}

// The longest name the file system allows is a name like any other, whatever the temporary file is called.
TEST_F(HostileTest, ResultFileWithTheLongestAllowedName) {
    for (const std::string extension : {".csv", ".ods", ".txt"}) {
        SCOPED_TRACE(extension);
        const auto name = std::string(255 - extension.size(), 'n') + extension;
        const auto target = dir_ / name;
        put(target, "old");  // the name itself is allowed here
        const auto run = run_cli({"--convert", "K07Tf8A", "-o", target.string(), "--lang", "en"});
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_NE(slurp(target).value_or("old"), "old") << "the result file was not replaced";
        fs::remove(target);
        EXPECT_EQ(snapshot(dir_).size(), 1u) << "a temporary file was left behind";
    }
}

}  // namespace
