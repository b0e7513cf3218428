// Writing a file whole or not at all.
#pragma once

#include <filesystem>
#include <string_view>

namespace mpc_io {

// Writes a file whole or not at all. The bytes go to a temporary file beside the target, which replaces the
// target only when every byte is written: an existing file is replaced whole or left as it was, and no
// temporary file stays behind. A symbolic link is followed (the file it names is replaced, the link stays), the
// replaced file's permissions are kept, and a target that is not a regular file (/dev/null, a FIFO) is written
// directly. Every failure throws std::filesystem::filesystem_error naming the target and the system's reason.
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
    bool committed_ = false;
};

}  // namespace mpc_io
