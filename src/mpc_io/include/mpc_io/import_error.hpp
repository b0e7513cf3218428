// The error of a file that could be read but not understood.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mpc_io/language.hpp"
#include "mpc_messages/import.hpp"

namespace mpc_io {

// A file that could be read but not understood: bytes that are no text at all, bytes that are not UTF-8 where
// UTF-8 is required, a malformed JSON or XML document, a document nested too deep. Failures of the file system
// itself are std::filesystem::filesystem_error.
class ImportError : public std::runtime_error {
public:
    // Why the file was not understood; the catalogues of mpc_messages word it.
    using Kind = mpc_messages::ImportProblem;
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
