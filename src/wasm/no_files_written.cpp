// The module writes no files: its result files are bytes handed back to the caller (orvel_render). The writers of
// named files still link, and fail at once should they ever be called.
#include <system_error>

#include "mpc_io/safe_file.hpp"

namespace mpc_io {

std::optional<int> named_descriptor(const std::filesystem::path&) {
    return std::nullopt;
}

SafeFileWriter::SafeFileWriter(const std::filesystem::path& target) : target_(target) {
    throw std::filesystem::filesystem_error("cannot write files here", target,
                                            std::make_error_code(std::errc::operation_not_supported));
}
SafeFileWriter::~SafeFileWriter() = default;
void SafeFileWriter::write(std::string_view) {
    (void)fd_;
    (void)unfinished_;
}
void SafeFileWriter::commit() {
    committed_ = true;
}

}  // namespace mpc_io
