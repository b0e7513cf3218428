// The bytes of a whole file, mapped into memory where the system allows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace mpc_io {

// The bytes of a whole file, read once: mapped into memory where the system allows, so that a large file costs
// no copy. Throws std::filesystem::filesystem_error when the file cannot be opened or read, and ImportError
// (input_too_large) when a file that cannot be mapped (a pipe, a device) holds more than MAX_HELD_INPUT_BYTES.
class FileBytes {
public:
    explicit FileBytes(const std::filesystem::path& path);
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    [[nodiscard]] std::string_view bytes() const noexcept { return {data_, size_}; }
    // The bytes without a leading byte-order mark.
    [[nodiscard]] std::string_view text_bytes() const noexcept;

    // True when the file was cut short, rewritten or extended since it was opened: the bytes are then not one
    // version of the file (past a cut they read as zeros). Ask after the last use of the bytes.
    [[nodiscard]] bool changed() const noexcept;
    // Throws ImportError (changed) naming `path` when changed().
    void require_unchanged(const std::filesystem::path& path) const;

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;  // the mapped region, or null when the bytes were read into buffer_
    std::string buffer_;
    int fd_ = -1;                            // kept open to ask whether the file changed
    int guard_slot_ = -1;                    // the mapping's entry among the regions the SIGBUS handler guards
    bool regular_ = false;                   // a regular file, whose version can be compared
    std::array<std::int64_t, 3> version_{};  // size and modification time (seconds, nanoseconds) when opened
};

}  // namespace mpc_io
