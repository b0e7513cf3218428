// Writing a file whole or not at all. This is the platform unit of the writers.
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <random>
#include <system_error>

#include "mpc_io/io.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#endif

namespace mpc_io {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& target, int error) {
    throw fs::filesystem_error("cannot write file", target, std::error_code(error, std::generic_category()));
}

// A name for a temporary file beside `destination` that no other writer picks.
fs::path temporary_name(const fs::path& destination) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    std::uint64_t value = random() ^ counter.fetch_add(1);
    for (int i = 0; i < 8; ++i, value /= 36)
        suffix.push_back(DIGITS[value % 36]);
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    // The temporary name must fit where the target's name fits (255 bytes on most systems): a long name is cut.
    const std::string name = destination.filename().string().substr(0, 200);
    return folder / ("." + name + ".orvel-" + suffix);
}

}  // namespace

#if defined(__unix__) || defined(__APPLE__)

namespace {

// The file a path finally names, its symbolic links followed (the last one may name a file yet to be made).
fs::path follow_links(const fs::path& target) {
    fs::path path = target;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code error;
        const fs::path link = fs::read_symlink(path, error);
        if (error) fail(target, error.value());
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    fail(target, ELOOP);
}

// Flushes the folder that holds `file`, so that a rename in it survives a power cut; a failure names `target`.
void sync_folder(const fs::path& file, const fs::path& target) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(target, errno);
    int error = 0;
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        if (errno != EINVAL && errno != ENOTSUP) error = errno;
        break;
    }
    ::close(fd);
    if (error != 0) fail(target, error);
}

// The temporary files of the writers not yet committed, for remove_unfinished_files() in a signal handler: a
// fixed table of plain bytes and lock-free flags, since a handler may neither allocate nor lock.
struct UnfinishedFile {
    std::atomic<bool> taken{false};  // the slot belongs to a writer
    std::atomic<bool> ready{false};  // `path` is complete and names a file that may exist
    char path[PATH_MAX] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free);
UnfinishedFile unfinished_files[16];

// The slot that now holds `path`, or -1 when the path is too long or every slot is taken (that file is then
// only removed by the writer itself).
int remember_unfinished(const fs::path& path) {
    std::error_code error;
    const std::string absolute = fs::absolute(path, error).string();
    if (error || absolute.size() >= PATH_MAX) return -1;
    for (int i = 0; i < static_cast<int>(std::size(unfinished_files)); ++i) {
        UnfinishedFile& slot = unfinished_files[i];
        if (slot.taken.exchange(true)) continue;
        std::memcpy(slot.path, absolute.c_str(), absolute.size() + 1);
        slot.ready.store(true);
        return i;
    }
    return -1;
}

void forget_unfinished(int& slot) {
    if (slot < 0) return;
    unfinished_files[slot].ready.store(false);
    unfinished_files[slot].taken.store(false);
    slot = -1;
}

}  // namespace

void remove_unfinished_files() noexcept {
    for (UnfinishedFile& slot : unfinished_files) {
        if (slot.ready.load()) ::unlink(slot.path);
    }
}

std::optional<int> named_descriptor(const fs::path& path) {
    const std::string name = path.lexically_normal().string();
    if (name == "/dev/stdin") return 0;
    if (name == "/dev/stdout") return 1;
    if (name == "/dev/stderr") return 2;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!name.starts_with(folder)) continue;
        const std::string_view number = std::string_view(name).substr(folder.size());
        int fd = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
        if (error == std::errc() && end == number.data() + number.size() && !number.empty() && fd >= 0) return fd;
    }
    return std::nullopt;
}

SafeFileWriter::SafeFileWriter(const fs::path& target) : target_(target) {
    if (const auto descriptor = named_descriptor(target)) {
        // What stands behind the descriptor (the shell's file, a pipe, a terminal) is written where the
        // descriptor is, never replaced by a rename.
        fd_ = ::fcntl(*descriptor, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) fail(target_, errno);
        destination_ = target;
        return;
    }
    destination_ = follow_links(target);
    struct stat info {};
    const bool exists = ::stat(destination_.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) fail(target_, EISDIR);
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a FIFO: renaming over it would replace the device node with a file.
        fd_ = ::open(destination_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) fail(target_, errno);
        return;
    }
    if (exists) {
        // The rename needs only the folder's permission; the file's own (mode, owner, ACL) is what the shell's
        // ">" asks for, so it is asked here too, for the user the process acts as.
        if (::faccessat(AT_FDCWD, destination_.c_str(), W_OK, AT_EACCESS) != 0) fail(target_, errno);
        // A new file under one name would leave the other names with the old content: refused, see the header.
        if (info.st_nlink > 1) fail(target_, EMLINK);
    }
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = temporary_name(destination_);
        unfinished_ = remember_unfinished(temporary_);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            const int error = errno;
            forget_unfinished(unfinished_);
            if (error != EEXIST || attempt > 100) {
                temporary_.clear();
                fail(target_, error);
            }
        }
    }
    if (!exists) return;
    // The replacement keeps the owner and group of the file it replaces where the process may give them (root
    // may; another user may keep at least a group of its own), then its permissions: a change of owner clears
    // the set-user-ID bits, so the mode comes last. A new file gets the usual ones (0666 less the umask).
    if (::fchown(fd_, info.st_uid, info.st_gid) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // Neither may be given: the replacement keeps the writer's owner and group, as a new file would.
    }
    (void)::fchmod(fd_, info.st_mode & 07777);
}

SafeFileWriter::~SafeFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    forget_unfinished(unfinished_);
}

void SafeFileWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(target_, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        written_ += static_cast<std::uint64_t>(n);
    }
#if defined(__linux__)
    // A temporary file is synced before it takes the target's place: its bytes are sent to the disk every few MiB
    // as they come, so that the sync at the end waits for the last few only. The sync still answers for all.
    constexpr std::uint64_t SEND_EVERY = std::uint64_t{8} << 20;
    if (!temporary_.empty() && written_ - sent_ >= SEND_EVERY) {
        (void)::sync_file_range(fd_, static_cast<off_t>(sent_), static_cast<off_t>(written_ - sent_),
                                SYNC_FILE_RANGE_WRITE);
        sent_ = written_;
    }
#endif
}

void SafeFileWriter::commit() {
    if (!temporary_.empty() && ::fsync(fd_) != 0) fail(target_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(target_, errno);
    if (temporary_.empty()) {
        committed_ = true;
        return;
    }
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) fail(target_, errno);
    committed_ = true;
    forget_unfinished(unfinished_);
    // The rename lives in the folder: until the folder is flushed too, a power cut can bring back the old
    // file, or no file at all where there was none. A file system that cannot flush a folder (EINVAL) keeps
    // its names in order by itself.
    sync_folder(destination_, target_);
}

#else

void remove_unfinished_files() noexcept {}

std::optional<int> named_descriptor(const fs::path&) {
    return std::nullopt;
}

SafeFileWriter::SafeFileWriter(const fs::path& target) : target_(target), destination_(target) {
    std::error_code error;
    if (fs::is_directory(destination_, error)) fail(target_, EISDIR);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = temporary_name(destination_);
        fd_ = ::_wopen(temporary_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
            const int code = errno;
            temporary_.clear();
            fail(target_, code);
        }
    }
}

SafeFileWriter::~SafeFileWriter() {
    if (fd_ >= 0) ::_close(fd_);
    std::error_code error;
    if (!committed_ && !temporary_.empty()) fs::remove(temporary_, error);
}

void SafeFileWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int n = ::_write(fd_, bytes.data(), chunk);
        if (n < 0) fail(target_, errno);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void SafeFileWriter::commit() {
    if (::_commit(fd_) != 0) fail(target_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::_close(fd) != 0) fail(target_, errno);
    // Write-through: the call returns only when the new name is on the disk, the folder's flush of POSIX.
    if (!::MoveFileExW(temporary_.c_str(), destination_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(target_, static_cast<int>(std::error_code(static_cast<int>(::GetLastError()), std::system_category())
                                           .default_error_condition()
                                           .value()));
    }
    committed_ = true;
}

#endif

}  // namespace mpc_io
