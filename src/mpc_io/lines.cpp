// File text: decoding, lines and the line cursor over raw bytes, the file extension.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "detail/cores.hpp"
#include "detail/readers.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {
namespace {

using mpc_packed::UTF8_BOM;
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

std::size_t first_invalid(std::string_view bytes) noexcept {
    return mpc_packed::first_invalid_utf8(bytes);
}

// Appends `bytes` with CR LF and lone CR turned into LF and U+FFFD for every ill-formed sequence.
void append_decoded(std::string& out, std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[pos]);
        if (c == '\r') {
            out.push_back('\n');
            pos += (pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++pos;
        } else {
            const auto step = mpc_packed::utf8_sequence_at(bytes, pos);
            if (step.valid) {
                out.append(bytes.substr(pos, step.length));
            } else {
                out.append(REPLACEMENT);
            }
            pos += step.length;
        }
    }
}

std::string_view without_bom(std::string_view bytes) noexcept {
    return bytes.starts_with(UTF8_BOM) ? bytes.substr(UTF8_BOM.size()) : bytes;
}

std::string decode(const std::filesystem::path& path, bool strict) {
    return detail::read_file(path, [&](const FileBytes& file) {
        const std::string_view bytes = file.text_bytes();
        if (strict) detail::require_utf8(bytes, file.bytes().size() - bytes.size(), path);
        std::string out;
        out.reserve(bytes.size());
        append_decoded(out, bytes);
        return out;
    });
}

}  // namespace

// --- Files and lines ---------------------------------------------------------------------------------------------

std::string file_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return mpc_packed::ascii_lower(name.substr(dot));
}

std::string_view FileBytes::text_bytes() const noexcept {
    return without_bom(bytes());
}

std::string read_text_strict(const std::filesystem::path& path) {
    return decode(path, true);
}
std::string read_text_lenient(const std::filesystem::path& path) {
    return decode(path, false);
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    detail::LineCursor cursor(text);
    for (std::string_view line; cursor.next(line);)
        lines.push_back(line);
    return lines;
}

bool is_blank_line(std::string_view line) noexcept {
    return mpc_packed::trim(line).empty();
}

namespace detail {

namespace {

// Bytes that may begin one of the eleven line boundaries: LF, VT, FF, CR, FS, GS, RS, and the lead bytes 0xC2
// (U+0085) and 0xE2 (U+2028, U+2029). Every other byte, control and non-ASCII bytes included, lies inside a line.
constexpr std::array<bool, 256> MAY_BEGIN_BOUNDARY = [] {
    std::array<bool, 256> table{};
    for (const int c : {0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0xC2, 0xE2})
        table[static_cast<std::size_t>(c)] = true;
    return table;
}();

// The first byte from `i` on that may begin a line boundary, or `size`; `high` is set when a byte above 0x7F lies
// before it. Sixteen bytes at a time where the processor allows, so that a line of control or non-ASCII bytes is
// walked as fast as one of letters.
inline std::size_t next_possible_boundary(const char* data, std::size_t size, std::size_t i, bool& high) noexcept {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(0x0A), fs = _mm_set1_epi8(0x1C);
    const __m128i three = _mm_set1_epi8(3), two = _mm_set1_epi8(2);
    const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2)), e2 = _mm_set1_epi8(static_cast<char>(0xE2));
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // b - 0x0A <= 3 and b - 0x1C <= 2 as unsigned bytes: LF to CR, FS to RS.
        const __m128i from_lf = _mm_sub_epi8(bytes, lf), from_fs = _mm_sub_epi8(bytes, fs);
        const __m128i controls = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(from_lf, three), from_lf),
                                              _mm_cmpeq_epi8(_mm_min_epu8(from_fs, two), from_fs));
        const __m128i leads = _mm_or_si128(_mm_cmpeq_epi8(bytes, c2), _mm_cmpeq_epi8(bytes, e2));
        const auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(controls, leads)));
        const auto highs = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        if (stops != 0) {
            const auto at = static_cast<unsigned>(__builtin_ctz(stops));
            if ((highs & ((1u << at) - 1)) != 0) high = true;
            return i + at;
        }
        if (highs != 0) high = true;
    }
#endif
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (MAY_BEGIN_BOUNDARY[c]) return i;
        if (c >= 0x80) high = true;
    }
    return size;
}

// The length of the line boundary at `i`, or 0 when the byte there begins none. A CR is one byte long here even
// when an LF follows: the caller asks whether the next byte is known.
inline std::size_t boundary_at(const char* data, std::size_t size, std::size_t i) noexcept {
    const auto c = static_cast<unsigned char>(data[i]);
    if (c < 0x80) {
        if (c != '\r') return 1;
        return (i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
    }
    if (c == 0xC2) return (i + 1 < size && static_cast<unsigned char>(data[i + 1]) == 0x85) ? 2 : 0;  // U+0085
    if (i + 2 < size && static_cast<unsigned char>(data[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(data[i + 2]) == 0xA8 || static_cast<unsigned char>(data[i + 2]) == 0xA9))
        return 3;  // U+2028, U+2029
    return 0;
}

}  // namespace

bool LineCursor::next(std::string_view& line) noexcept {
    const std::size_t size = text_.size();
    if (pos_ >= size) return false;
    const char* data = text_.data();
    const std::size_t start = pos_;
    bool high = false;
    for (std::size_t i = pos_;;) {
        i = next_possible_boundary(data, size, i, high);
        if (i >= size) break;
        if (const std::size_t boundary = boundary_at(data, size, i); boundary != 0) {
            ascii_ = !high;
            line = text_.substr(start, i - start);
            pos_ = i + boundary;
            return true;
        }
        high = true;  // a lead byte that begins no boundary
        ++i;
    }
    ascii_ = !high;
    line = text_.substr(start);
    pos_ = size;
    return true;
}

std::size_t first_line_end(std::string_view text, std::size_t from) noexcept {
    bool high = false;
    for (std::size_t i = from;;) {
        i = next_possible_boundary(text.data(), text.size(), i, high);
        if (i >= text.size() || boundary_at(text.data(), text.size(), i) != 0) return i;
        ++i;
    }
}

std::size_t end_of_last_line(std::string_view text, std::size_t from) noexcept {
    const char* data = text.data();
    const std::size_t size = text.size();
    // Ordinary text ends its lines with LF: only the bytes after the last one need a closer look.
    std::size_t end = std::string_view::npos;
    if (const std::size_t lf = text.rfind('\n'); lf != std::string_view::npos && lf >= from) {
        end = lf + 1;
        from = end;
    }
    bool high = false;
    for (std::size_t i = from;;) {
        i = next_possible_boundary(data, size, i, high);
        if (i >= size) break;
        const std::size_t boundary = boundary_at(data, size, i);
        // A CR as the last byte may be the first half of CR LF; a lead byte at the end may begin U+2028.
        const bool complete = data[i] == '\r' ? i + 1 < size : boundary != 0;
        if (complete) end = i + boundary;
        i += boundary != 0 ? boundary : 1;
    }
    return end;
}

namespace {
// Whether `bytes` is well-formed UTF-8. Two-byte sequences (accented Latin, Greek, Cyrillic) are checked here
// without a call; longer ones go to the codec's check from the first of them on.
bool well_formed(std::string_view bytes) noexcept {
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time while they hold only ASCII and two-byte sequences: there every continuation byte
    // follows a lead byte and every lead byte is followed by one.
    unsigned carry = 0;  // the block before ended in a lead byte
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
        if (high == 0) {
            if (carry != 0) return false;
            continue;
        }
        // As signed bytes, continuation bytes 0x80 to 0xBF are below -64 and lead bytes 0xC2 to 0xDF lie in -62 to
        // -33.
        const auto continuation = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(-64))));
        const auto lead = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(-63)), _mm_cmplt_epi8(block, _mm_set1_epi8(-32)))));
        if ((continuation | lead) != high) break;  // a longer or an invalid sequence: checked below
        if (continuation != (((lead << 1) | carry) & 0xFFFFu)) return false;
        carry = lead >> 15;
    }
    if (carry != 0) --i;  // the sequence begun at the end of the last block is checked below
#endif
    while (i < n) {
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ULL) != 0) break;
            i += 8;
        }
        if (i >= n) break;
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (static_cast<unsigned char>(p[i + 1]) & 0xC0) == 0x80) {
            i += 2;
        } else {
            return first_invalid(bytes.substr(i)) == std::string_view::npos;
        }
    }
    return true;
}
}  // namespace

std::string_view lenient(std::string_view raw, std::string& scratch) {
    if (well_formed(raw)) return raw;
    scratch.clear();
    append_decoded(scratch, raw);
    return scratch;
}

std::string decoded_prefix(std::string_view bytes, std::size_t max_chars) {
    // Enough bytes for max_chars characters of up to four bytes, plus a CR LF pair on the edge.
    std::string out;
    append_decoded(out, bytes.substr(0, std::min(bytes.size(), max_chars * 4 + 1)));
    out.resize(mpc_packed::offset_after_code_points(out, max_chars));
    return out;
}

bool NonBlankLines::next(std::string_view& line) {
    for (std::string_view raw; cursor_.next(raw);) {
        line = lenient(raw, scratch_);
        if (!is_blank_line(line)) return true;
    }
    return false;
}

}  // namespace detail
}  // namespace mpc_io
