// Byte streams for the import: files read in pieces, decompressed as they are read, and standard input; and the
// pieces of whole lines the line readers take from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "import.hpp"
#include "mpc_io/input.hpp"

namespace mpc_io::detail {

// A source of bytes read from front to back.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Up to `size` bytes into `data`; 0 only at the end. Throws filesystem_error when reading fails and
    // ImportError (damaged_archive) when compressed data is damaged.
    virtual std::size_t read(char* data, std::size_t size) = 0;
};

// A file's bytes. Throws filesystem_error when it cannot be opened (a folder included).
std::unique_ptr<ByteStream> file_stream(const std::filesystem::path& path);
// The process's standard input.
std::unique_ptr<ByteStream> standard_input_stream();

// The decoder of `compression` over `raw`; `name` is the file as messages name it. Throws ImportError
// (unsupported_archive) when this build has no such decoder.
std::unique_ptr<ByteStream> decoding_stream(Compression compression, std::unique_ptr<ByteStream> raw,
                                            const std::string& name);

// The most bytes of decompressed text or of standard input held in memory at once (JSON, XML and tables are
// read whole); more end the import with ImportError (too_large).
inline constexpr std::size_t MAX_WHOLE_STREAM_BYTES = std::size_t{2} << 30;

// Hands out a text in pieces that each end at a line boundary, so that the line readers see the same lines as
// over the whole text. Over bytes already in memory the whole text is the one piece.
class LineChunks {
public:
    explicit LineChunks(std::string_view whole) noexcept : whole_(whole), in_memory_(true) {}
    LineChunks(ByteStream& stream, std::string name) : stream_(&stream), name_(std::move(name)) {}

    // The next piece, a byte-order mark at the very start dropped; false at the end. A view lives until the next
    // call.
    bool next(std::string_view& chunk);
    // The current piece and everything after it as one text: the text from here on held whole.
    std::string_view current_and_rest();
    // The whole text before any piece was taken, byte-order mark included (for the document readers).
    std::string_view whole();

private:
    static constexpr std::size_t CHUNK = std::size_t{1} << 22;
    void fill(std::size_t until);
    std::string_view whole_;
    bool in_memory_ = false;
    bool started_ = false;
    ByteStream* stream_ = nullptr;
    std::string name_;
    std::string buffer_;
    std::size_t chunk_end_ = 0;  // the current piece is buffer_[0, chunk_end_)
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
