// White space, decimal digits, trimming and UTF-8 for the codec and the readers.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "detail/scan.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {
namespace {

// A byte that continues a UTF-8 sequence.
constexpr bool is_continuation(char c) noexcept {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first code point of every run of ten decimal digits, ascending (see tools/gen_unicode_digits.py).
constexpr char32_t DIGIT_ZEROS[] = {
#include "unicode_digits.inc"
};
static_assert(std::ranges::is_sorted(DIGIT_ZEROS));
static_assert(DIGIT_ZEROS[0] == U'0');

}  // namespace

bool detail::is_white_space_beyond_ascii(char32_t c) noexcept {
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

int detail::digit_value_beyond_ascii(char32_t c) noexcept {
    // The last run that starts at or before c is the only one that can hold it.
    const auto* after = std::upper_bound(std::begin(DIGIT_ZEROS), std::end(DIGIT_ZEROS), c);
    const char32_t zero = *(after - 1);
    return c - zero < 10 ? static_cast<int>(c - zero) : -1;
}

std::string_view detail::trim_slow(std::string_view text) noexcept {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!is_white_space(next_code_point(text, next))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = detail::start_of_last(text, end);
        std::size_t pos = start;
        if (!is_white_space(next_code_point(text, pos))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string normalize_white_space(std::string_view text) {
    const std::string_view trimmed = trim(text);
    std::string out;
    out.reserve(trimmed.size());
    bool in_space = false;
    for (std::size_t pos = 0; pos < trimmed.size();) {
        const std::size_t start = pos;
        const char32_t c = next_code_point(trimmed, pos);
        if (is_white_space(c)) {
            in_space = true;
            continue;
        }
        if (in_space) out.push_back(' ');
        in_space = false;
        out.append(trimmed.substr(start, pos - start));
    }
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

namespace detail {

void append_decimal(std::string& out, std::int64_t value, int width) {
    char buffer[24];
    const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const auto digits = static_cast<int>(end - buffer);
    if (value >= 0 && digits < width) out.append(static_cast<std::size_t>(width - digits), '0');
    out.append(buffer, static_cast<std::size_t>(digits));
}

std::string decimal(std::int64_t value) {
    std::string out;
    append_decimal(out, value);
    return out;
}

}  // namespace detail

Utf8Sequence utf8_sequence_at(std::string_view bytes, std::size_t pos) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {1, true};
    // The lead byte fixes the length and the allowed range of the second byte (Unicode Table 3-7); every later
    // byte is 80..BF. An ill-formed sequence is replaced by one U+FFFD per maximal subpart: the longest prefix of
    // a well-formed sequence, or the single bad byte.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= bytes.size()) return {i, false};
        const unsigned char b = byte(pos + i);
        const bool fits = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!fits) return {i, false};
    }
    return {length, true};
}

std::size_t offset_after_code_points(std::string_view valid, std::size_t count) noexcept {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < valid.size(); ++n) {
        ++pos;
        while (pos < valid.size() && is_continuation(valid[pos]))
            ++pos;
    }
    return pos;
}

std::size_t count_code_points(std::string_view valid) noexcept {
    return static_cast<std::size_t>(std::ranges::count_if(valid, [](char c) { return !is_continuation(c); }));
}

std::size_t first_invalid_utf8(std::string_view bytes) noexcept {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Eight ASCII bytes at a time: most text is ASCII.
        while (pos + 8 <= bytes.size()) {
            std::uint64_t w;
            std::memcpy(&w, bytes.data() + pos, 8);
            if ((w & 0x8080808080808080ULL) != 0) break;
            pos += 8;
        }
        if (pos >= bytes.size()) break;
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const auto step = utf8_sequence_at(bytes, pos);
        if (!step.valid) return pos;
        pos += step.length;
    }
    return std::string_view::npos;
}

bool is_valid_utf8(std::string_view bytes) noexcept {
    return first_invalid_utf8(bytes) == std::string_view::npos;
}

std::string to_valid_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto step = utf8_sequence_at(bytes, pos);
        if (step.valid) {
            out.append(bytes.substr(pos, step.length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        pos += step.length;
    }
    return out;
}

}  // namespace mpc_packed
