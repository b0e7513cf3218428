// Byte streams for the import: files read in pieces, decompressed as they are read, and standard input; and the
// pieces of whole lines the line readers take from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mpc_io/input.hpp"
#include "readers.hpp"

#if defined(__unix__) || defined(__APPLE__)
struct stat;
#endif

namespace mpc_io::detail {

// A source of bytes read from front to back.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Up to `size` bytes into `data`; 0 only at the end. Throws filesystem_error when reading fails, ImportError
    // (damaged_archive) when compressed data is damaged and (expanded_too_large) when it expands beyond its limit.
    virtual std::size_t read(char* data, std::size_t size) = 0;
    // Throws ImportError (changed) when the bytes read so far were not one version of a file: it grew, shrank or
    // was rewritten since it was opened. Ask after the last read. A stream without a file never changed.
    virtual void require_unchanged() const {}
};

// A file's bytes, a regular file's or a pipe's or device's. Throws filesystem_error when it cannot be opened (a
// folder included).
std::unique_ptr<ByteStream> file_stream(const std::filesystem::path& path);
// The process's standard input.
std::unique_ptr<ByteStream> standard_input_stream();

// The decoder of `compression` over `raw`, giving at most `max_expanded` bytes; `name` is the file as messages
// name it. Throws ImportError (unsupported_archive) when this build has no such decoder.
std::unique_ptr<ByteStream> decoding_stream(Compression compression, std::unique_ptr<ByteStream> raw,
                                            const std::string& name, std::uint64_t max_expanded);

#if defined(__unix__) || defined(__APPLE__)
// What tells one version of a file from the next: its size and its modification time (seconds, nanoseconds).
std::array<std::int64_t, 3> file_version(const struct stat& info) noexcept;
#endif

// Bytes that grow at the end and are taken from the front, in one block that grows by realloc: a large block is
// whole pages that the system moves without copying them, so holding n bytes never takes twice n.
class StreamBuffer {
public:
    StreamBuffer() = default;
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;
    ~StreamBuffer();
    [[nodiscard]] char* data() noexcept { return data_; }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] std::string_view view() const noexcept { return {data_, size_}; }
    // Room for `size` bytes; the new ones are undefined. Throws bad_alloc.
    void resize(std::size_t size);
    // Drops the first `count` bytes.
    void erase_front(std::size_t count) noexcept;
    // Moves the bytes from `from` on to `to`, dropping those between.
    void erase(std::size_t to, std::size_t from) noexcept;

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Hands out a text in pieces that each end at a line boundary, so that the line readers see the same lines as
// over the whole text. Over bytes already in memory the whole text is the one piece.
//
// Over a stream a piece is a few MiB, and of a line longer than LONG_LINE_KEPT_BYTES only its first bytes are
// kept: the rest is read and dropped up to the line's end, so no line takes more memory than that. A line longer
// than held_input_ceiling() (a stream that never ends a line) and a text held whole beyond it end the import
// with ImportError (input_too_large): the stream is read to its end or the import fails, never read in part.
class LineChunks {
public:
    explicit LineChunks(std::string_view whole) noexcept : whole_(whole), in_memory_(true) {}
    LineChunks(ByteStream& stream, std::string name) : stream_(&stream), name_(std::move(name)) {}

    // The next piece, a byte-order mark at the very start dropped; false at the end. A view lives until the next
    // call.
    bool next(std::string_view& chunk);
    // The current piece and everything after it as one text: the text from here on held whole (before any piece,
    // the whole text without byte-order mark).
    std::string_view current_and_rest();
    // The whole text before any piece was taken, byte-order mark included (for the document readers).
    std::string_view whole();

private:
    static constexpr std::size_t CHUNK = std::size_t{4} << 20;
    void fill(std::size_t until);
    void fill_all();
    void skip_long_line();
    [[noreturn]] void too_large() const;
    std::string_view whole_;
    bool in_memory_ = false;
    bool started_ = false;
    ByteStream* stream_ = nullptr;
    std::string name_;
    StreamBuffer buffer_;
    std::size_t chunk_end_ = 0;  // the current piece is buffer_[0, chunk_end_)
    bool cut_ = false;           // the buffer starts with a long line cut short, a boundary after it
    bool ended_ = false;
};

// The orbit catalogue: where its rows start in the first piece of a text (after the header, which ends with a
// dashed line), or nothing when the text does not have the catalogue's row layout.
std::optional<std::size_t> orbit_rows_start(std::string_view first_chunk);
// The rows' start for a text read as a catalogue whatever its layout: after a dashed line near the top, else 0.
std::size_t forced_orbit_rows_start(std::string_view first_chunk);
// Candidates of catalogue rows: columns 1 to 7 of every non-blank line. Gives the rows read.
std::uint64_t orbit_candidates(std::string_view rows, CandidateSink& sink);

}  // namespace mpc_io::detail
