// Decoding a file's text (strict or lenient UTF-8) and splitting it into lines.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mpc_io {

// The file's text decoded strictly: a byte-order mark dropped, CR LF and lone CR turned into LF. Throws
// ImportError (naming the file and the byte offset) at the first sequence that is not UTF-8.
std::string read_text_strict(const std::filesystem::path& path);
// The same, with U+FFFD for every ill-formed sequence (one per maximal subpart) instead of failing.
std::string read_text_lenient(const std::filesystem::path& path);

// The lines of a text: split at LF, CR LF, CR, VT, FF, U+001C, U+001D, U+001E, U+0085, U+2028 and U+2029; the
// boundary belongs to neither line, a boundary at the very end starts no further line.
std::vector<std::string_view> split_lines(std::string_view text);
// True for a line that is empty or white space only.
bool is_blank_line(std::string_view line) noexcept;

}  // namespace mpc_io
