// Where an import reads from: a file, a compressed file (decompressed while it is read) or standard input, and
// the kind of file it is read as.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "mpc_io/io.hpp"

namespace mpc_io {

// The kinds a file can be read as instead of being judged by its name and content.
enum class ReadAs { judged, json, xml, obs80, table, text, mpcorb };
inline constexpr std::array<std::string_view, 6> READ_AS_NAMES = {"json", "xml", "obs80", "table", "text", "mpcorb"};
// "json" gives ReadAs::json and so on; any other text nothing.
std::optional<ReadAs> read_as_from_name(std::string_view name) noexcept;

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

// read_designations_with_report, reading the file as `read_as` says. A compressed file is decompressed while it
// is read, and a named pipe or a device is read as a stream too; the line readers (observation lines, plain text,
// the orbit catalogue) take a stream in pieces, so memory stays with the distinct designations, while tables,
// JSON and XML hold its text whole, up to the limits of import.hpp (ImportError input_too_large and
// expanded_too_large beyond them). A damaged compressed file throws ImportError (damaged_archive) naming the
// file and the offset in its compressed bytes; one that changed while it was read, ImportError (changed).
ImportResult read_designations_with_report(const std::filesystem::path& path, ReadAs read_as,
                                           const ImportOptions& options = {});

// The same for standard input, which has no name to judge by: only its content (or `read_as`) decides. The
// report names it "-".
ImportResult read_standard_input_with_report(ReadAs read_as = ReadAs::judged, const ImportOptions& options = {});

}  // namespace mpc_io
