// The error of a file that could be read but not understood.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mpc_io/language.hpp"

namespace mpc_io {

// A file that could be read but not understood: bytes that are no text at all, bytes that are not UTF-8 where
// UTF-8 is required, a malformed JSON or XML document, a document nested too deep. Failures of the file system
// itself are std::filesystem::filesystem_error.
class ImportError : public std::runtime_error {
public:
    enum class Kind {
        invalid_utf8,         // strict reading met bytes that are not UTF-8
        invalid_json,         // not one well-formed JSON document
        invalid_xml,          // not a well-formed XML document
        too_deep,             // nested deeper than the reader follows
        too_large,            // more distinct candidates than the import keeps in memory
        changed,              // the file was cut short or rewritten while it was read
        damaged_archive,      // compressed data that does not decompress; the offset is in the compressed bytes
        unsupported_archive,  // a compression this build has no decoder for; the detail names it
        not_text,             // a NUL byte near the start: an executable, an image, random bytes, not text
        input_too_large,      // more of a stream held at once than the import allows; the detail is the limit
        expanded_too_large,   // a compressed file that expands beyond its limit; the detail is the limit
    };
    // `line` counts from 1 (0 when unknown), `offset` is a byte offset in the file, `detail` the parser's words.
    ImportError(Kind kind, std::string file, std::uint64_t line, std::uint64_t offset, std::string detail);

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    [[nodiscard]] const std::string& file() const noexcept { return file_; }
    [[nodiscard]] std::uint64_t line() const noexcept { return line_; }
    [[nodiscard]] std::uint64_t offset() const noexcept { return offset_; }
    [[nodiscard]] const std::string& detail() const noexcept { return detail_; }
    // One sentence naming the file, the place and the reason, in a language.
    [[nodiscard]] std::string message(Language lang) const;

private:
    Kind kind_;
    std::string file_;
    std::uint64_t line_;
    std::uint64_t offset_;
    std::string detail_;
};

}  // namespace mpc_io
