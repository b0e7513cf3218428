// Reading a whole file once. This is the platform unit of the readers: on POSIX systems a regular file is
// mapped into memory (a 1 GB observation archive then costs page cache, not a copy); everything else, and
// every file on other systems, is read into a buffer.
//
// A file that shrinks while it is mapped. When another program truncates the file (log rotation, a sync
// client, an editor saving in place), the pages past its new end vanish from the mapping and the next read of
// them raises SIGBUS, which would kill the process. Each mapping is therefore registered in a small table of
// guarded regions, and one SIGBUS handler, installed once for the process, serves them all:
//
// - A fault inside a guarded region is answered by mapping anonymous zero pages over the rest of that region
//   and marking it hit. The faulting instruction then runs again and reads zeros, so the reader goes on to the
//   end of the bytes as if nothing had happened; FileBytes::changed() reports the region as hit afterwards,
//   and the import turns whatever the reader made of the zeros into ImportError (changed).
// - Any other SIGBUS goes to the handler that was installed before this one, or gets the default action
//   (the process dies as it would have without this code).
//
// The handler never jumps out of the reader: a siglongjmp would skip the destructors of every C++ frame it
// crosses (undefined behaviour, and leaked memory that the sanitizer's leak check reports), and the fault may
// just as well come from inside expat or the C library. Mapping zeros and checking afterwards keeps the
// readers' hot loops untouched: the guard costs one table entry per file and one fstat at the end, nothing per
// byte. The table is a fixed array of atomics, so the handler takes no lock and allocates nothing, and files
// read on several threads at once are each guarded. A file whose size or modification time differs after the
// read counts as changed too (it was rewritten in place or grew while it was read).
#include <array>
#include <atomic>
#include <fstream>
#include <mutex>
#include <system_error>

#include "detail/readers.hpp"
#include "detail/source.hpp"
#include "mpc_io/io.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define ORVEL_POSIX_FILES 1
#endif

namespace mpc_io {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error("cannot read file", path, std::error_code(error, std::generic_category()));
}

}  // namespace

#ifdef ORVEL_POSIX_FILES

namespace {

// One guarded mapping: [begin, end) rounded to whole pages. A free slot has begin 0; a slot being filled or
// emptied has end 0, so the handler never matches a half-written entry.
struct GuardedRegion {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> hit{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// More files than this mapped at once (across all threads) are read into a buffer instead.
constexpr std::size_t GUARDED_SLOTS = 64;
constexpr std::uintptr_t CLAIMED = 1;  // begin of a slot that is taken but not yet filled in
std::array<GuardedRegion, GUARDED_SLOTS> guarded_regions;
std::uintptr_t page_size = 4096;
struct sigaction previous_sigbus {};

void on_sigbus(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (info->si_code > 0) {  // raised by a fault, not sent by kill()
        for (GuardedRegion& region : guarded_regions) {
            const std::uintptr_t end = region.end.load(std::memory_order_acquire);
            const std::uintptr_t begin = region.begin.load(std::memory_order_acquire);
            if (end == 0 || address < begin || address >= end) continue;
            const std::uintptr_t from = address & ~(page_size - 1);
            void* zeros = ::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros == MAP_FAILED) break;
            region.hit.store(true, std::memory_order_release);
            return;
        }
    }
    // Not a guarded region: what would have happened without this handler.
    if ((previous_sigbus.sa_flags & SA_SIGINFO) != 0 && previous_sigbus.sa_sigaction != nullptr) {
        previous_sigbus.sa_sigaction(signal, info, context);
    } else if (previous_sigbus.sa_handler != SIG_DFL && previous_sigbus.sa_handler != SIG_IGN) {
        previous_sigbus.sa_handler(signal);
    } else {
        // With the default action back, the blocked signal raised here (or the fault, when the instruction
        // runs again) ends the process as an unhandled SIGBUS would.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(SIGBUS, &fallback, nullptr);
        ::raise(SIGBUS);
    }
}

void install_sigbus_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = on_sigbus;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previous_sigbus);
    });
}

// Registers a mapping; the slot's index, or -1 when every slot is taken.
int guard_region(const void* data, std::size_t size) {
    install_sigbus_handler();
    for (std::size_t i = 0; i < GUARDED_SLOTS; ++i) {
        GuardedRegion& region = guarded_regions[i];
        std::uintptr_t expected = 0;
        if (!region.begin.compare_exchange_strong(expected, CLAIMED, std::memory_order_acq_rel)) continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(data);
        region.hit.store(false, std::memory_order_relaxed);
        region.begin.store(begin, std::memory_order_release);
        region.end.store((begin + size + page_size - 1) & ~(page_size - 1), std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void release_region(int slot) {
    GuardedRegion& region = guarded_regions[static_cast<std::size_t>(slot)];
    region.end.store(0, std::memory_order_release);
    region.begin.store(0, std::memory_order_release);
}

}  // namespace

std::array<std::int64_t, 3> detail::file_version(const struct stat& info) noexcept {
#ifdef __APPLE__
    const struct timespec& modified = info.st_mtimespec;
#else
    const struct timespec& modified = info.st_mtim;
#endif
    return {static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(modified.tv_sec),
            static_cast<std::int64_t>(modified.tv_nsec)};
}

FileBytes::FileBytes(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) fail(path, errno);
    // The descriptor stays open until the bytes are no longer used, to ask afterwards whether the file changed.
    struct Closer {
        int& fd;
        bool armed = true;
        ~Closer() {
            if (armed) ::close(fd);
        }
    } closer{fd_};

    struct stat info {};
    if (::fstat(fd_, &info) != 0) fail(path, errno);
    if (S_ISDIR(info.st_mode)) fail(path, EISDIR);
    regular_ = S_ISREG(info.st_mode);
    version_ = detail::file_version(info);
    if (regular_ && info.st_size > 0) {
        const auto size = static_cast<std::size_t>(info.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (mapped != MAP_FAILED) {
            guard_slot_ = guard_region(mapped, size);
            if (guard_slot_ >= 0) {
                ::madvise(mapped, size, MADV_SEQUENTIAL);
                mapping_ = mapped;
                data_ = static_cast<const char*>(mapped);
                size_ = size;
                closer.armed = false;
                return;
            }
            ::munmap(mapped, size);
        }
    }
    // Pipes, devices and files the system will not map: read until the end, but no further than the import holds
    // of any stream (an endless device such as /dev/zero must not eat the memory).
    char chunk[1 << 16];
    const std::uint64_t limit = detail::held_input_ceiling();
    for (;;) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path, errno);
        }
        if (n == 0) break;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        if (buffer_.size() > limit)
            throw ImportError(ImportError::Kind::input_too_large, detail::display_name(path), 0, 0,
                              detail::size_text(limit));
    }
    data_ = buffer_.data();
    size_ = buffer_.size();
    closer.armed = false;
}

FileBytes::~FileBytes() {
    if (mapping_ != nullptr) {
        release_region(guard_slot_);
        ::munmap(mapping_, size_);
    }
    if (fd_ >= 0) ::close(fd_);
}

bool FileBytes::changed() const noexcept {
    if (mapping_ != nullptr && guarded_regions[static_cast<std::size_t>(guard_slot_)].hit.load()) return true;
    if (!regular_) return false;
    struct stat now {};
    return ::fstat(fd_, &now) != 0 || detail::file_version(now) != version_;
}

#else

FileBytes::FileBytes(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) fail(path, EISDIR);
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, errno != 0 ? errno : ENOENT);
    buffer_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) fail(path, errno != 0 ? errno : EIO);
    data_ = buffer_.data();
    size_ = buffer_.size();
}

FileBytes::~FileBytes() = default;

// Read into memory in one go; a change during the read is not detected here.
bool FileBytes::changed() const noexcept {
    return false;
}

#endif

void FileBytes::require_unchanged(const std::filesystem::path& path) const {
    if (changed()) throw ImportError(ImportError::Kind::changed, detail::display_name(path), 0, 0, {});
}

}  // namespace mpc_io
