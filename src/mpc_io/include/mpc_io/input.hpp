// The compressions an import decompresses while it reads, and the name a compressed file is judged by.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "mpc_io/io.hpp"

namespace mpc_io {

// The compression of a file, by the last extension of its name (".gz", ".bz2", ".xz", ".zst").
enum class Compression { none, gzip, bzip2, xz, zstd };
Compression compression_of(const std::filesystem::path& path);
// The compression whose stream starts with `first_bytes` (at least COMPRESSION_MAGIC_BYTES of them, or all there
// are), by the signature each format opens with; none for anything else. Standard input, which has no name, is
// judged so.
inline constexpr std::size_t COMPRESSION_MAGIC_BYTES = 10;
Compression compression_of_content(std::string_view first_bytes) noexcept;
// "gzip", "bzip2", "xz", "zstd"; empty for none.
std::string_view compression_name(Compression compression) noexcept;
// False when this build has no decoder for the compression; such a file fails with ImportError (unsupported).
bool compression_supported(Compression compression) noexcept;

// The name under which a file is judged: a compressed file's name without its compression extension
// ("obs.txt.gz" gives "obs.txt"), every other name unchanged.
std::filesystem::path judged_name(const std::filesystem::path& path);

}  // namespace mpc_io
