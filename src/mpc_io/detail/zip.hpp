// The ODS package's ZIP container, written front to back so that a package of any size streams to its file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mpc_io::detail {

// The CRC-32 of ZIP (reflected polynomial 0xEDB88320). Pass the value of the bytes before to continue it.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0) noexcept;

// A ZIP archive of stored (uncompressed) entries: each entry's local header and bytes, then the central
// directory. A local header holds the entry's size and CRC, so they are known before its bytes are written (no
// data descriptor, which some readers refuse for stored entries). Entries or offsets beyond 4 GiB take the ZIP64
// fields. The headers are those libzip writes for stored entries: version 1.0 needed, made on Unix, no extra
// field, a regular file with permissions 0666.
class StoredZipWriter {
public:
    using Sink = std::function<void(std::string_view)>;

    // `sink` receives the archive's bytes in order; every entry carries the local time of `when` (seconds since
    // the epoch) to the two seconds a ZIP time stamp holds.
    StoredZipWriter(Sink sink, std::int64_t when);

    void add(std::string_view name, std::string_view bytes);
    // Starts an entry of `size` bytes with the CRC `crc`; its bytes follow through append().
    void begin(std::string_view name, std::uint64_t size, std::uint32_t crc);
    void append(std::string_view bytes);
    // Writes the central directory and the end records. Throws std::runtime_error when an entry got other than
    // the number of bytes it announced.
    void finish();

private:
    struct Entry {
        std::string name;
        std::uint64_t offset;
        std::uint64_t size;
        std::uint32_t crc;
    };
    void check_last_entry() const;

    Sink sink_;
    std::uint16_t dos_time_;
    std::uint16_t dos_date_;
    std::vector<Entry> entries_;
    std::uint64_t offset_ = 0;   // bytes written so far
    std::uint64_t written_ = 0;  // bytes of the current entry so far
};

}  // namespace mpc_io::detail
