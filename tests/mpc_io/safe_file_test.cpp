// Writing a file whole or not at all: a failure part way leaves the old file and no temporary file, the errors
// name the target and the system's reason, devices and FIFOs are written directly, symbolic links are followed and
// stay links, and a replaced file keeps its permissions.
#if defined(__unix__)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "../common/scratch_dir.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io {
namespace {

namespace fs = std::filesystem;
using orvel_test::read_bytes;
using orvel_test::ScratchDir;
using Names = std::set<std::string>;

// A folder of its own for each test, removed afterwards (made writable again first, in case a test took that away).
void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Everything below a folder, links not followed, as paths relative to it: a temporary file left behind shows here.
Names entries_below(const fs::path& folder) {
    Names names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        names.insert(it->path().lexically_relative(folder).string());
    return names;
}

void save(const fs::path& path, std::string_view bytes) {
    SafeFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

fs::perms permissions_of(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

std::vector<ConversionResult> many_results(std::size_t count) {
    return std::vector<ConversionResult>(count, mpc_packed::convert_auto("K07Tf8A"));
}

// Runs `body` in a child process and gives its exit status, or -1 when it did not exit normally.
int exit_status_of_child(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit statuses of the children below.
constexpr int THREW_EXPECTED = 0;
constexpr int THREW_OTHER_ERROR = 1;
constexpr int THREW_SOMETHING_ELSE = 2;
constexpr int DID_NOT_THROW = 3;
constexpr int CHILD_SETUP_FAILED = 4;

// write_table in the calling process, told as one of the statuses above.
int write_table_status(const fs::path& path, std::span<const ConversionResult> results, std::errc expected) {
    try {
        write_table(path, results);
    } catch (const fs::filesystem_error& error) {
        return error.code() == expected && error.path1() == path ? THREW_EXPECTED : THREW_OTHER_ERROR;
    } catch (...) {
        return THREW_SOMETHING_ELSE;
    }
    return DID_NOT_THROW;
}

// ---------------------------------------------------------------------------------------------------------------
// A failure part way

// The file-size limit makes the write fail once the first bytes are on disk; without the replacement the old
// file would be cut short, and a temporary file could be left over.
TEST(SafeFileTest, WriteFailingPartWayLeavesOldFileAndNoTemporary) {
    const ScratchDir dir;
    const auto results = many_results(5000);
    for (const std::string_view extension : {".txt", ".csv", ".json", ".xml", ".xls", ".ods"}) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(std::string(extension) + (existing ? " replacing a file" : " new file"));
            const auto target = dir / ("results" + std::string(extension));
            const std::string old_bytes = "old content\n";
            if (existing) write_bytes(target, old_bytes);

            const int status = exit_status_of_child([&] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{16384, 16384};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return CHILD_SETUP_FAILED;
                return write_table_status(target, results, std::errc::file_too_large);
            });
            EXPECT_EQ(status, THREW_EXPECTED);

            if (existing) {
                EXPECT_EQ(read_bytes(target), old_bytes);
                EXPECT_EQ(entries_below(dir.path()), Names{target.filename().string()});
            } else {
                EXPECT_EQ(entries_below(dir.path()), Names{});
            }
            fs::remove(target);
        }
    }
}

// Until commit the target keeps its old content; a writer given up without commit leaves nothing behind.
TEST(SafeFileTest, UncommittedWriterLeavesOldFile) {
    const ScratchDir dir;
    const auto target = dir / "results.txt";
    write_bytes(target, "old");
    {
        SafeFileWriter writer(target);
        writer.write("new bytes");
        EXPECT_EQ(read_bytes(target), "old");
        EXPECT_EQ(entries_below(dir.path()).size(), 2u) << "the temporary file lies beside the target";
    }
    EXPECT_EQ(read_bytes(target), "old");
    EXPECT_EQ(entries_below(dir.path()), Names{"results.txt"});

    {
        SafeFileWriter writer(target);
        writer.write("new ");
        writer.write("bytes");
        writer.commit();
    }
    EXPECT_EQ(read_bytes(target), "new bytes");
    EXPECT_EQ(entries_below(dir.path()), Names{"results.txt"});
}

// ---------------------------------------------------------------------------------------------------------------
// Errors

TEST(SafeFileTest, ErrorsNameTheTargetAndTheReason) {
    struct Case {
        std::string_view name;
        std::function<fs::path(const fs::path& dir)> prepare;  // gives the target
        std::errc error;
    };
    const Case cases[] = {
        {"missing folder", [](const fs::path& dir) { return dir / "missing" / "results.txt"; },
         std::errc::no_such_file_or_directory},
        {"folder as target",
         [](const fs::path& dir) {
             fs::create_directory(dir / "results.csv");
             return dir / "results.csv";
         },
         std::errc::is_a_directory},
        {"link to a missing folder",
         [](const fs::path& dir) {
             fs::create_symlink("missing/results.txt", dir / "link.txt");
             return dir / "link.txt";
         },
         std::errc::no_such_file_or_directory},
        {"link to a folder",
         [](const fs::path& dir) {
             fs::create_directory(dir / "folder");
             fs::create_symlink("folder", dir / "link.json");
             return dir / "link.json";
         },
         std::errc::is_a_directory},
        {"links in a loop",
         [](const fs::path& dir) {
             fs::create_symlink("b.xml", dir / "a.xml");
             fs::create_symlink("a.xml", dir / "b.xml");
             return dir / "a.xml";
         },
         std::errc::too_many_symbolic_link_levels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDir dir;
        const auto target = c.prepare(dir.path());
        const auto before = entries_below(dir.path());
        try {
            write_table(target, many_results(3));
            ADD_FAILURE() << "no error";
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), c.error) << error.code().message();
            EXPECT_EQ(error.path1(), target);
            EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(std::make_error_code(c.error).message()), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(entries_below(dir.path()), before);
    }
}

// Root writes into any folder, so a root test run checks this in a child that gives up root first.
TEST(SafeFileTest, ReadOnlyFolderKeepsTheOldFile) {
    const ScratchDir dir;
    const auto folder = dir / "read_only";
    fs::create_directory(folder);
    const auto target = folder / "results.csv";
    write_bytes(target, "old content\n");
    // The user the child becomes must reach the folder; only its write permission is taken away.
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    fs::permissions(folder, static_cast<fs::perms>(0555));

    const int status = exit_status_of_child([&] {
        if (::geteuid() == 0) {
            constexpr uid_t NOBODY = 65534;
            if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) return CHILD_SETUP_FAILED;
        }
        return write_table_status(target, many_results(3), std::errc::permission_denied);
    });
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    if (status == CHILD_SETUP_FAILED) GTEST_SKIP() << "running as root and cannot become another user";
    EXPECT_EQ(status, THREW_EXPECTED);
    EXPECT_EQ(read_bytes(target), "old content\n");
    EXPECT_EQ(entries_below(folder), Names{"results.csv"});
}

// ---------------------------------------------------------------------------------------------------------------
// Targets that are not regular files

// A character device of the null or full kind. As root the test makes its own node, so that a writer that
// wrongly renamed over the target would harm only the test's folder, not the system's device.
fs::path character_device(const fs::path& dir, const std::string& name, unsigned minor, const fs::path& system_node) {
#ifdef __linux__
    const auto node = dir / name;
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return node;
#else
    (void)dir;
    (void)name;
    (void)minor;
#endif
    return system_node;
}

TEST(SafeFileTest, DevicesAreWrittenDirectly) {
    const ScratchDir dir;
    const auto null_device = character_device(dir.path(), "null.csv", 3, "/dev/null");
    write_table(null_device, many_results(3));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(null_device)));

    const auto full_device = character_device(dir.path(), "full.json", 7, "/dev/full");
    if (!fs::exists(full_device)) GTEST_SKIP() << "no full device";
    try {
        write_table(full_device, many_results(3));
        ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_space_on_device) << error.code().message();
        EXPECT_EQ(error.path1(), full_device);
    }
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(full_device)));
    // Nothing besides the device nodes themselves.
    for (const auto& name : entries_below(dir.path()))
        EXPECT_TRUE(name == "null.csv" || name == "full.json") << name;
}

// The test holds the read end open without blocking, so a writer that opens the FIFO finds a reader at once, and a
// writer that wrongly renamed over it cannot leave the test hanging.
TEST(SafeFileTest, FifoIsWrittenDirectly) {
    const ScratchDir dir;
    const auto fifo = dir / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    save(fifo, "through the pipe\n");

    std::string received;
    char buffer[256];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_EQ(received, "through the pipe\n");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(entries_below(dir.path()), Names{"pipe.txt"});
}

// ---------------------------------------------------------------------------------------------------------------
// Symbolic links

TEST(SafeFileTest, LinkIsFollowedAndStaysALink) {
    struct Link {
        std::string path;  // relative to the test's folder
        std::string text;  // what the link holds; "{dir}" stands for the test's folder
    };
    struct Case {
        std::string_view name;
        std::vector<Link> links;  // the first one is the target
        std::string destination;  // the file that gets the bytes, relative to the test's folder
        bool destination_exists;
    };
    const Case cases[] = {
        {"absolute link", {{"out.csv", "{dir}/data/real.csv"}}, "data/real.csv", true},
        {"relative link into another folder", {{"sub/out.csv", "../data/real.csv"}}, "data/real.csv", true},
        {"dangling link", {{"out.csv", "made.csv"}}, "made.csv", false},
        {"dangling link into another folder", {{"sub/out.csv", "../data/made.csv"}}, "data/made.csv", false},
        {"chain of links", {{"out.csv", "sub/mid.csv"}, {"sub/mid.csv", "../data/real.csv"}}, "data/real.csv", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDir dir;
        fs::create_directory(dir / "sub");
        fs::create_directory(dir / "data");
        std::vector<fs::path> link_texts;
        for (const auto& link : c.links) {
            std::string text = link.text;
            if (text.starts_with("{dir}")) text = dir.path().string() + text.substr(5);
            link_texts.emplace_back(text);
            fs::create_symlink(text, dir / link.path);
        }
        const auto destination = dir / c.destination;
        if (c.destination_exists) {
            write_bytes(destination, std::string(1000, 'x'));
            fs::permissions(destination, static_cast<fs::perms>(0604));
        }
        const auto before = entries_below(dir.path());

        save(dir / c.links.front().path, "new bytes\n");

        for (std::size_t i = 0; i < c.links.size(); ++i) {
            const auto link = dir / c.links[i].path;
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link), link_texts[i]) << link;
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(destination)));
        EXPECT_EQ(read_bytes(destination), "new bytes\n");
        if (c.destination_exists) {
            EXPECT_EQ(permissions_of(destination), static_cast<fs::perms>(0604));
        }
        auto expected = before;
        expected.insert(c.destination);
        EXPECT_EQ(entries_below(dir.path()), expected);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Permissions

TEST(SafeFileTest, ReplacedFileKeepsItsPermissions) {
    const ScratchDir dir;
    for (const unsigned mode : {0640u, 0600u, 0755u, 0444u}) {
        SCOPED_TRACE(mode);
        const auto target = dir / "results.txt";
        write_bytes(target, "old");
        fs::permissions(target, static_cast<fs::perms>(mode));
        if ((mode & 0200u) == 0 && ::geteuid() != 0) {
            // Only root may write a read-only file, as with the shell's ">".
            EXPECT_EQ(write_table_status(target, many_results(2), std::errc::permission_denied), THREW_EXPECTED);
            fs::remove(target);
            continue;
        }
        write_table(target, many_results(2));
        EXPECT_EQ(permissions_of(target), static_cast<fs::perms>(mode));
        EXPECT_NE(read_bytes(target), "old");
        fs::remove(target);
    }
}

// Root replacing another user's file gives the new file that user and group, so the user can still read it.
TEST(SafeFileTest, ReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const ScratchDir dir;
    const auto target = dir / "results.csv";
    write_bytes(target, "old");
    constexpr uid_t USER = 65534;  // nobody
    constexpr gid_t GROUP = 65534;
    ASSERT_EQ(::chown(target.c_str(), USER, GROUP), 0);
    fs::permissions(target, static_cast<fs::perms>(04640));  // set-user-ID too, which a change of owner clears
    write_table(target, many_results(2));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, USER);
    EXPECT_EQ(info.st_gid, GROUP);
    EXPECT_EQ(info.st_mode & 07777, 04640u);
    EXPECT_NE(read_bytes(target), "old");
}

// A second hard link would keep the old content under its name: the write is refused and both names stay.
TEST(SafeFileTest, HardLinkedTargetIsRefused) {
    const ScratchDir dir;
    write_bytes(dir / "results.csv", "old");
    fs::create_hard_link(dir / "results.csv", dir / "other.csv");
    const Names before = entries_below(dir.path());
    EXPECT_EQ(write_table_status(dir / "results.csv", many_results(2), std::errc::too_many_links), THREW_EXPECTED);
    EXPECT_EQ(read_bytes(dir / "results.csv"), "old");
    EXPECT_EQ(fs::hard_link_count(dir / "other.csv"), 2U);
    EXPECT_EQ(entries_below(dir.path()), before);
}

// ---------------------------------------------------------------------------------------------------------------
// Descriptors and signals

TEST(SafeFileTest, NamedDescriptors) {
    const struct {
        const char* path;
        std::optional<int> fd;
    } cases[] = {
        {"/dev/stdin", 0},        {"/dev/stdout", 1},   {"/dev/stderr", 2},   {"/dev/fd/3", 3},
        {"/proc/self/fd/12", 12}, {"/dev/./stdout", 1}, {"/dev/fd/", {}},     {"/dev/fd/3x", {}},
        {"/dev/fd/-1", {}},       {"dev/stdout", {}},   {"/proc/1/fd/1", {}}, {"/dev/stdout2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(named_descriptor(c.path), c.fd);
    }
}

// A path naming a descriptor is written at the descriptor's place, as ">>" would: the file behind it keeps what
// it had, and nothing is renamed over it.
TEST(SafeFileTest, DescriptorPathWritesWhereTheDescriptorStands) {
    const ScratchDir dir;
    const auto log = dir / "log.txt";
    write_bytes(log, "earlier\n");
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const Names before = entries_below(dir.path());
    for (const std::string& path : {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd)}) {
        SCOPED_TRACE(path);
        save(path, "line\n");
    }
    // The descriptor stays the caller's.
    EXPECT_EQ(::write(fd, "last\n", 5), 5);
    ::close(fd);
    EXPECT_EQ(read_bytes(log), "earlier\nline\nline\nlast\n");
    EXPECT_EQ(entries_below(dir.path()), before);
    EXPECT_EQ(write_table_status("/dev/fd/" + std::to_string(fd), many_results(1), std::errc::bad_file_descriptor),
              THREW_EXPECTED);
}

// What a signal handler does before the process ends: the temporary files of unfinished writers go, the
// committed files stay.
TEST(SafeFileTest, UnfinishedFilesRemovedOnRequest) {
    const ScratchDir dir;
    write_bytes(dir / "kept.csv", "old");
    const Names before = entries_below(dir.path());
    SafeFileWriter first(dir / "kept.csv");
    SafeFileWriter second(dir / "new.csv");
    first.write("partial");
    {
        SafeFileWriter done(dir / "done.csv");
        done.write("whole");
        done.commit();
    }
    EXPECT_EQ(entries_below(dir.path()).size(), before.size() + 3);  // two temporary files and done.csv
    remove_unfinished_files();
    Names expected = before;
    expected.insert("done.csv");
    EXPECT_EQ(entries_below(dir.path()), expected);
    EXPECT_EQ(read_bytes(dir / "kept.csv"), "old");
    EXPECT_EQ(read_bytes(dir / "done.csv"), "whole");
}

TEST(SafeFileTest, NewFileGetsTheUsualPermissions) {
    const ScratchDir dir;
    for (const mode_t mask : {022u, 027u, 077u}) {
        SCOPED_TRACE(mask);
        const mode_t previous = ::umask(mask);
        save(dir / "new.txt", "bytes");
        ::umask(previous);
        EXPECT_EQ(permissions_of(dir / "new.txt"), static_cast<fs::perms>(0666 & ~mask));
        fs::remove(dir / "new.txt");
    }
}

}  // namespace
}  // namespace mpc_io

#endif  // defined(__unix__)
