// Reading a whole file once. This is the platform unit of the readers: on POSIX systems a regular file is
// mapped into memory (a 1 GB observation archive then costs page cache, not a copy); everything else, and
// every file on other systems, is read into a buffer.
#include <fstream>
#include <system_error>

#include "mpc_io/io.hpp"

#if defined(__unix__) || defined(__APPLE__)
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

FileBytes::FileBytes(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(path, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) fail(path, errno);
    if (S_ISDIR(info.st_mode)) fail(path, EISDIR);
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        const auto size = static_cast<std::size_t>(info.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            ::madvise(mapped, size, MADV_SEQUENTIAL);
            mapping_ = mapped;
            data_ = static_cast<const char*>(mapped);
            size_ = size;
            return;
        }
    }
    // Pipes, devices and files the system will not map: read until the end, but no further than a mapped file
    // could sensibly be used without mapping (an endless device such as /dev/zero must not eat the memory).
    char chunk[1 << 16];
    for (;;) {
        if (buffer_.size() > MAX_UNMAPPED_BYTES) fail(path, EFBIG);
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path, errno);
        }
        if (n == 0) break;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    data_ = buffer_.data();
    size_ = buffer_.size();
}

FileBytes::~FileBytes() {
    if (mapping_ != nullptr) ::munmap(mapping_, size_);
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

#endif

}  // namespace mpc_io
