// Unicode text helpers of the codec: white space and decimal digits of every script, trimming, UTF-8 checks and
// repair. Every text in and out of the codec is valid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mpc_packed {

namespace detail {
bool is_white_space_beyond_ascii(char32_t c) noexcept;
int digit_value_beyond_ascii(char32_t c) noexcept;
}  // namespace detail

// True for the 29 white-space characters.
inline bool is_white_space(char32_t c) noexcept {
    if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    return detail::is_white_space_beyond_ascii(c);
}
// The value 0 to 9 of any Unicode decimal digit (category Nd), or -1.
inline int digit_value(char32_t c) noexcept {
    if (c < 0x80) return (c >= U'0' && c <= U'9') ? static_cast<int>(c - U'0') : -1;
    return detail::digit_value_beyond_ascii(c);
}
namespace detail {
std::string_view trim_slow(std::string_view text) noexcept;
}
// `text` without white space at either end (a view into `text`).
inline std::string_view trim(std::string_view text) noexcept {
    // Most texts start and end with a printable ASCII character and need no decoding.
    const auto printable = [](char c) { return c > ' ' && c < 0x7F; };
    if (!text.empty() && printable(text.front()) && printable(text.back())) return text;
    return detail::trim_slow(text);
}
// `text` trimmed, with every inner run of white space replaced by one blank.
std::string normalize_white_space(std::string_view text);
// `bytes` as valid UTF-8: every ill-formed sequence becomes U+FFFD, one per maximal subpart. A valid text comes
// back unchanged.
std::string to_valid_utf8(std::string_view bytes);
// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes) noexcept;
// The byte offset of the first ill-formed sequence in `bytes`, or npos.
std::size_t first_invalid_utf8(std::string_view bytes) noexcept;
struct Utf8Sequence {
    std::size_t length;  // bytes of the sequence, or of its maximal subpart when it is ill-formed (at least 1)
    bool valid;
};
// The UTF-8 sequence that starts at `pos` (inside `bytes`).
Utf8Sequence utf8_sequence_at(std::string_view bytes, std::size_t pos) noexcept;
// The code point at `pos` of valid UTF-8; moves `pos` past it.
inline char32_t next_code_point(std::string_view valid, std::size_t& pos) noexcept {
    const auto b0 = static_cast<unsigned char>(valid[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    const std::size_t length = b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t c = b0 & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(valid[pos + i]) & 0x3F);
    pos += length;
    return c;
}
// The byte offset after the first `count` code points of valid UTF-8 (its size when it has fewer).
std::size_t offset_after_code_points(std::string_view valid, std::size_t count) noexcept;
// The number of code points of valid UTF-8.
std::size_t count_code_points(std::string_view valid) noexcept;
// The byte-order mark that may open a UTF-8 file.
inline constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t c);
// `text` with the ASCII capitals turned into small letters; every other byte as it is. Names compared without
// regard to case (column names, element names, encodings) are compared this way.
std::string ascii_lower(std::string_view text);

}  // namespace mpc_packed
