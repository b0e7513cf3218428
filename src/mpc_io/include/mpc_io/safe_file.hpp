// Writing a file whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace mpc_io {

// The descriptor a path names by itself: /dev/stdin, /dev/stdout and /dev/stderr give 0, 1 and 2, /dev/fd/N and
// /proc/self/fd/N give N; any other path nothing. Only the text of the path counts.
std::optional<int> named_descriptor(const std::filesystem::path& path);

// Writes a file whole or not at all. The bytes go to a temporary file beside the target, which replaces the
// target only when every byte is written: an existing file is replaced whole or left as it was, and no
// temporary file stays behind. A symbolic link is followed (the file it names is replaced, the link stays); the
// replacement keeps the replaced file's permissions, and its owner and group where the process may set them.
// Written directly, with no temporary file: a target that is not a regular file (/dev/null, a FIFO), and a path
// that names a descriptor (named_descriptor), whose bytes go where that descriptor stands, as with ">>".
// Refused before anything is written: an existing file the process may not write (its mode, owner or ACL; the
// system's EACCES, "Permission denied", as the shell gives it), and one with more than one hard link
// (std::errc::too_many_links), which a new file would split from its other names. Every failure throws
// std::filesystem::filesystem_error naming the target and the system's reason.
class SafeFileWriter {
public:
    explicit SafeFileWriter(const std::filesystem::path& target);
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~SafeFileWriter();

    void write(std::string_view bytes);
    // Makes the written bytes the target's content.
    void commit();

private:
    std::filesystem::path target_;       // as the caller named it, for messages
    std::filesystem::path destination_;  // the file that ends up with the bytes (links followed)
    std::filesystem::path temporary_;    // empty when the destination is written directly
    int fd_ = -1;
    int unfinished_ = -1;  // the slot of remove_unfinished_files that names the temporary file, or -1
    bool committed_ = false;
    std::uint64_t written_ = 0, sent_ = 0;  // bytes written, and of those sent to the disk ahead of the sync
};

// Removes the temporary files of the writers not yet committed, so that a process ended by a signal leaves
// none behind (up to sixteen writers at once). Safe to call from a signal handler, which should then end the
// process: a writer still running would go on into a file no longer there.
void remove_unfinished_files() noexcept;

}  // namespace mpc_io
