// Where an import reads from: the compression of a file, by its name or by its first bytes, and the name it is
// judged by.
#include "mpc_io/input.hpp"

#include <array>
#include <filesystem>
#include <string_view>

#include "mpc_io/import.hpp"

namespace mpc_io {

namespace {

struct CompressionName {
    std::string_view extension;
    Compression compression;
    std::string_view name;
};
inline constexpr std::array<CompressionName, 4> COMPRESSIONS = {{
    {".gz", Compression::gzip, "gzip"},
    {".bz2", Compression::bzip2, "bzip2"},
    {".xz", Compression::xz, "xz"},
    {".zst", Compression::zstd, "zstd"},
}};

}  // namespace

Compression compression_of(const std::filesystem::path& path) {
    const std::string extension = file_extension(path);
    for (const CompressionName& c : COMPRESSIONS) {
        if (c.extension == extension) return c.compression;
    }
    return Compression::none;
}

Compression compression_of_content(std::string_view first_bytes) noexcept {
    const auto opens_with = [&](std::string_view signature) { return first_bytes.starts_with(signature); };
    if (opens_with("\x1F\x8B")) return Compression::gzip;
    if (opens_with(std::string_view("\xFD\x37\x7A\x58\x5A\x00", 6))) return Compression::xz;
    if (opens_with("\x28\xB5\x2F\xFD")) return Compression::zstd;
    // "BZh", the block size '1' to '9', then the magic of the first block or of the stream's end: "BZh9" alone
    // could start a line of text.
    if (first_bytes.size() >= 10 && opens_with("BZh") && first_bytes[3] >= '1' && first_bytes[3] <= '9') {
        const std::string_view block = first_bytes.substr(4, 6);
        if (block == "\x31\x41\x59\x26\x53\x59" || block == "\x17\x72\x45\x38\x50\x90") return Compression::bzip2;
    }
    return Compression::none;
}

std::string_view compression_name(Compression compression) noexcept {
    for (const CompressionName& c : COMPRESSIONS) {
        if (c.compression == compression) return c.name;
    }
    return {};
}

bool compression_supported(Compression compression) noexcept {
    switch (compression) {
        case Compression::none:
            return true;
        case Compression::gzip:
#ifdef ORVEL_HAVE_ZLIB
            return true;
#else
            return false;
#endif
        case Compression::bzip2:
#ifdef ORVEL_HAVE_BZIP2
            return true;
#else
            return false;
#endif
        case Compression::xz:
#ifdef ORVEL_HAVE_LZMA
            return true;
#else
            return false;
#endif
        case Compression::zstd:
#ifdef ORVEL_HAVE_ZSTD
            return true;
#else
            return false;
#endif
    }
    return false;
}

std::filesystem::path judged_name(const std::filesystem::path& path) {
    if (compression_of(path) == Compression::none) return path;
    std::filesystem::path stem = path;
    stem.replace_extension();
    return stem;
}

}  // namespace mpc_io
