// Lines over a file's raw bytes: the cursor at the line boundaries, lenient decoding, the non-blank lines.
// Readers stream: they never hold a string per line, so a file of tens of millions of lines costs its bytes
// and the distinct designations in it, nothing more.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mpc_io::detail {

// Walks the lines of a text at the eleven line boundaries. The text may hold ill-formed UTF-8: every boundary
// is either ASCII or a well-formed sequence, so splitting first and decoding each line afterwards gives the
// same lines as decoding the whole text first.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) noexcept : text_(text) {}

    // The next line, without its boundary; false at the end.
    bool next(std::string_view& line) noexcept;
    // The byte offset where the next line starts.
    [[nodiscard]] std::size_t offset() const noexcept { return pos_; }
    // Whether the last line given holds ASCII bytes only: the walk sees every byte above 0x7F anyway.
    [[nodiscard]] bool ascii() const noexcept { return ascii_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool ascii_ = true;
};

// The offset just past the last complete line boundary of `text` at or after `from`, or npos. A CR as the last
// byte is not complete (an LF may follow), nor is the start of a multi-byte boundary at the end.
std::size_t end_of_last_line(std::string_view text, std::size_t from = 0) noexcept;
// Where the first line boundary of `text` at or after `from` starts, or the size of `text`. A multi-byte boundary
// cut short by the end of `text` is none.
std::size_t first_line_end(std::string_view text, std::size_t from = 0) noexcept;

// `raw` as valid UTF-8: `raw` itself when it is, otherwise its lenient decoding, written into `scratch`.
std::string_view lenient(std::string_view raw, std::string& scratch);

// The first `max_chars` characters of the lenient decoding of `bytes`, with CR LF and lone CR turned into LF.
std::string decoded_prefix(std::string_view bytes, std::size_t max_chars);

// The lines of raw bytes that are not blank, decoded leniently one at a time. A view it hands out lives until
// the next call.
class NonBlankLines {
public:
    explicit NonBlankLines(std::string_view bytes) noexcept : cursor_(bytes) {}
    bool next(std::string_view& line);

private:
    LineCursor cursor_;
    std::string scratch_;
};

}  // namespace mpc_io::detail
