// File text: decoding, lines, the file extension, and the shared pieces of the readers.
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
#include "detail/import.hpp"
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

// True when every byte of `text` lies in 0x21 to 0x7E: printable ASCII without blanks. Read a word at a time, the
// last word overlapping the one before; a short text as two overlapping halves of a word.
bool printable_without_blanks(std::string_view text) noexcept {
    // A byte up to 0x20 borrows into its high bit, one from 0x7F on carries into it (or has it set already).
    const auto outside = [](std::uint64_t w) {
        constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;
        return (((w - ONES * 0x21) | (w + ONES)) & HIGH) != 0;
    };
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t w = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&w, p + i, 8);
            if (outside(w)) return false;
        }
        std::memcpy(&w, p + n - 8, 8);
        return !outside(w);
    }
    if (n >= 4) {
        std::uint32_t low = 0, high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        return !outside(low | std::uint64_t{high} << 32);
    }
    return std::ranges::all_of(text, [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

// --- ImportError -------------------------------------------------------------------------------------------------

namespace {
std::string english_message(ImportError::Kind kind, const std::string& file, std::uint64_t line, std::uint64_t offset,
                            const std::string& detail) {
    std::string place = line > 0 ? " (line " + std::to_string(line) + ", byte " + std::to_string(offset) + ")"
                                 : " (byte " + std::to_string(offset) + ")";
    switch (kind) {
        case ImportError::Kind::invalid_utf8:
            return file + " is not valid UTF-8" + place + ".";
        case ImportError::Kind::invalid_json:
            return file + " is not a valid JSON document" + place + ": " + detail;
        case ImportError::Kind::invalid_xml:
            return file + " is not a valid XML document" + place + ": " + detail;
        case ImportError::Kind::too_deep:
            return file + " is nested too deeply" + place + ".";
        case ImportError::Kind::too_large:
            return file + " holds more distinct candidates than the import keeps in memory (" + detail + ").";
        case ImportError::Kind::changed:
            return file + ": the file changed while it was read.";
        case ImportError::Kind::damaged_archive:
            return file + " is damaged at byte " + std::to_string(offset) + " of its compressed data: " + detail;
        case ImportError::Kind::unsupported_archive:
            return file + " cannot be read: this Orvel was built without " + detail + " support.";
        case ImportError::Kind::not_text:
            return file + " is not a text file.";
        case ImportError::Kind::input_too_large:
            return file + ": the input is larger than the import holds at once (" + detail + ").";
        case ImportError::Kind::expanded_too_large:
            return file + ": the input is larger than decompressed input may be (" + detail + ").";
    }
    return file + ": " + detail;
}
}  // namespace

ImportError::ImportError(Kind kind, std::string file, std::uint64_t line, std::uint64_t offset, std::string detail)
    : std::runtime_error(english_message(kind, file, line, offset, detail)),
      kind_(kind),
      file_(std::move(file)),
      line_(line),
      offset_(offset),
      detail_(std::move(detail)) {}

std::string ImportError::message(Language lang) const {
    if (lang == Language::en) return what();
    std::string place = line_ > 0 ? " (Zeile " + std::to_string(line_) + ", Byte " + std::to_string(offset_) + ")"
                                  : " (Byte " + std::to_string(offset_) + ")";
    switch (kind_) {
        case Kind::invalid_utf8:
            return file_ + " ist kein gültiges UTF-8" + place + ".";
        case Kind::invalid_json:
            return file_ + " ist kein gültiges JSON-Dokument" + place + ": " + detail_;
        case Kind::invalid_xml:
            return file_ + " ist kein gültiges XML-Dokument" + place + ": " + detail_;
        case Kind::too_deep:
            return file_ + " ist zu tief verschachtelt" + place + ".";
        case Kind::too_large:
            return file_ + " enthält mehr verschiedene Kandidaten, als der Import im Speicher hält (" + detail_ + ").";
        case Kind::changed:
            return file_ + ": die Datei wurde während des Lesens verändert.";
        case Kind::damaged_archive:
            return file_ + " ist beschädigt bei Byte " + std::to_string(offset_) +
                   " der komprimierten Daten: " + detail_;
        case Kind::unsupported_archive:
            return file_ + " kann nicht gelesen werden: dieses Orvel wurde ohne Unterstützung für " + detail_ +
                   " gebaut.";
        case Kind::not_text:
            return file_ + " ist keine Textdatei.";
        case Kind::input_too_large:
            return file_ + ": die Eingabe ist größer, als der Import auf einmal hält (" + detail_ + ").";
        case Kind::expanded_too_large:
            return file_ + ": die Eingabe ist größer, als entpackte Eingaben sein dürfen (" + detail_ + ").";
    }
    return file_ + ": " + detail_;
}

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

// Bytes that may begin a white-space character of UTF-8 text: TAB to CR, FS to the blank, and the lead bytes of
// U+0085 and U+00A0 (0xC2), U+1680 (0xE1), U+2000 to U+205F (0xE2) and U+3000 (0xE3).
constexpr std::array<bool, 256> MAY_BEGIN_WHITE_SPACE = [] {
    std::array<bool, 256> table{};
    for (int c = 0x09; c <= 0x0D; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (int c = 0x1C; c <= 0x20; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (const int c : {0xC2, 0xE1, 0xE2, 0xE3})
        table[static_cast<std::size_t>(c)] = true;
    return table;
}();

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

bool PrefetchingLines::next(std::string_view& line) {
    for (;;) {
        if (index_ == count_) {
            count_ = index_ = 0;
            while (count_ < AHEAD && cursor_.next(ahead_[count_])) {
                ahead_ascii_[count_] = cursor_.ascii();
                // The first token by ASCII white space alone: a hint needs no decoding. Observations of one object
                // follow each other, so a hint is mostly the last one again, already fetched.
                const std::string_view raw = ahead_[count_++];
                std::size_t begin = 0;
                while (begin < raw.size() && (raw[begin] == ' ' || raw[begin] == '\t'))
                    ++begin;
                std::size_t end = begin;
                while (end < raw.size() && static_cast<unsigned char>(raw[end]) > ' ')
                    ++end;
                const std::string_view hint = raw.substr(begin, end - begin);
                if (!same_text(hint, last_hint_)) recognizer_.prefetch(hint);
                last_hint_ = hint;
            }
            if (count_ == 0) return false;
        }
        ascii_ = ahead_ascii_[index_];
        const std::string_view raw = ahead_[index_++];
        // An ASCII line is valid UTF-8 and, when it ends in a printable character, not blank.
        line = ascii_ ? raw : lenient(raw, scratch_);
        if (ascii_ && !line.empty() && static_cast<unsigned char>(line.back()) > ' ') return true;
        if (!is_blank_line(line)) return true;
    }
}

std::string_view normal_form(std::string_view text, std::string& scratch) {
    // Printable ASCII with single inner blanks and none at the ends is already normal; a packed designation has no
    // blank at all, which a few words tell.
    if (!text.empty() && printable_without_blanks(text)) return text;
    // Otherwise normal when no white space but single inner blanks is in it: control bytes other than TAB to CR and
    // FS to US are none, and of the bytes above 0x7F only the lead bytes 0xC2, 0xE1, 0xE2 and 0xE3 can begin a
    // white-space character, so a text with any of those takes the long way.
    bool normal = !text.empty() && text.front() != ' ' && text.back() != ' ';
    for (std::size_t i = 0; normal && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        normal = !MAY_BEGIN_WHITE_SPACE[c] || (c == ' ' && text[i - 1] != ' ');
    }
    if (normal) return text;
    scratch = mpc_packed::normalize_white_space(text);
    return scratch;
}

Recognizer::Facts& Recognizer::facts(std::string_view normal) {
    if (last_facts_ != nullptr && same_text(normal, last_text_)) return *last_facts_;
    if (table_bytes_ > distinct_bytes_ceiling()) throw TooManyCandidates{};
    auto make = [this](std::string_view text) {
        last_conversion_ = mpc_packed::convert_auto(text, rules_);
        return Facts{last_conversion_.ok(), false};
    };
    // Only this function inserts, so the pointer stays valid until it runs again.
    const std::size_t before = table_.size();
    last_facts_ = &table_.find_or_insert(normal, make);
    if (table_.size() != before) table_bytes_ += normal.size() + 32;  // the text and its slot
    last_text_.assign(normal);
    return *last_facts_;
}

Recognizer::Facts& Recognizer::judged(std::string_view normal, bool recognized) {
    const std::size_t before = table_.size();
    Facts& facts = table_.find_or_insert(normal, [recognized](std::string_view) { return Facts{recognized, false}; });
    if (table_.size() != before) {
        table_bytes_ += normal.size() + 32;
        last_facts_ = nullptr;  // the insertion may have moved the slots
    }
    return facts;
}

void* table_allocate(std::size_t bytes) {
    return ::operator new(bytes);
}

void table_deallocate(void* memory, std::size_t /*bytes*/) noexcept {
    // Unsized: clang (the fuzz build) offers the sized form only with -fsized-deallocation.
    ::operator delete(memory);
}

namespace {
thread_local std::uint64_t distinct_bytes_limit = MAX_DISTINCT_BYTES;
thread_local std::uint64_t held_input_limit = MAX_HELD_INPUT_BYTES;
thread_local LineSharing forced_sharing;

// Below this a file reads in one go in a few milliseconds, less than starting threads would save.
constexpr std::size_t SHARED_MIN_BYTES = std::size_t{8} << 20;
// Several pieces a thread, so that a thread slowed by other work leaves more of them to the others; few enough
// that merging their distinct texts stays small beside reading them.
constexpr unsigned PIECES_PER_THREAD = 4;
// Each thread keeps a recognition cache of its own: a few MiB for an archive of a hundred thousand objects. Beyond
// four threads the memory grows faster than the reading, which the memory's bandwidth bounds.
constexpr unsigned MAX_THREADS = 4;
}  // namespace

LineSharing line_sharing(std::size_t size) noexcept {
    if (forced_sharing.threads != 0) return forced_sharing;
    const unsigned cores = std::min(usable_cores(), MAX_THREADS);
    if (cores < 2 || size < SHARED_MIN_BYTES) return {};
    return {size / (cores * PIECES_PER_THREAD), cores};
}

SharedLineReading::SharedLineReading(std::size_t piece_bytes, unsigned threads) noexcept : previous_(forced_sharing) {
    forced_sharing = {std::max<std::size_t>(piece_bytes, 1), std::max(threads, 1U)};
}

SharedLineReading::~SharedLineReading() {
    forced_sharing = previous_;
}

std::vector<std::string_view> pieces_at_line_ends(std::string_view text, std::size_t piece_bytes) {
    std::vector<std::string_view> pieces;
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t start = 0;
    while (start < size) {
        // The piece ends after the first line end at or after its last byte by size; the last runs to the end.
        const std::size_t from = start + std::max<std::size_t>(piece_bytes, 1) - 1;
        std::size_t cut = size;
        if (from < size) {
            const void* lf = std::memchr(data + from, '\n', size - from);
            const std::size_t lf_at =
                lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
            const void* cr = std::memchr(data + from, '\r', lf_at - from);
            if (cr != nullptr) {
                // A CR ends a line on its own unless an LF follows, which then ends it with the CR.
                const auto cr_at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
                cut = cr_at + 1 == lf_at ? lf_at + 1 : cr_at + 1;
            } else if (lf != nullptr) {
                cut = lf_at + 1;
            }
        }
        pieces.push_back(text.substr(start, cut - start));
        start = cut;
    }
    return pieces;
}

std::uint64_t distinct_bytes_ceiling() noexcept {
    return distinct_bytes_limit;
}

DistinctBytesCeiling::DistinctBytesCeiling(std::uint64_t bytes) noexcept : ScopedLimit(distinct_bytes_limit, bytes) {}

std::uint64_t held_input_ceiling() noexcept {
    return held_input_limit;
}

HeldInputCeiling::HeldInputCeiling(std::uint64_t bytes) noexcept : ScopedLimit(held_input_limit, bytes) {}

std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t MIB = std::uint64_t{1} << 20, GIB = std::uint64_t{1} << 30;
    if (bytes >= GIB && bytes % GIB == 0) return std::to_string(bytes / GIB) + " GiB";
    if (bytes >= MIB && bytes % MIB == 0) return std::to_string(bytes / MIB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

ConversionResult Recognizer::conversion(std::string_view normal) {
    // A recognised auto conversion carries the trimmed text, which is the normal form itself.
    if (last_conversion_.ok() && last_conversion_.input_text == normal) return std::exchange(last_conversion_, {});
    return mpc_packed::convert_auto(normal, rules_);
}

bool Recognizer::recognized(std::string_view text) {
    if (text.size() > MAX_CANDIDATE_BYTES) return false;  // far beyond any designation
    const std::string_view normal = normal_form(text, scratch_);
    return !normal.empty() && facts(normal).recognized;
}

std::string display_name(const std::filesystem::path& path) {
    return mpc_packed::to_valid_utf8(path.string());
}

// The line (from 1) on which byte `offset` stands.
std::uint64_t count_byte(std::string_view bytes, char c) noexcept {
    std::uint64_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        count += static_cast<unsigned>(__builtin_popcount(hits));
    }
#endif
    for (; i < bytes.size(); ++i)
        count += bytes[i] == c ? 1 : 0;
    return count;
}

std::uint64_t line_of(std::string_view bytes, std::size_t offset) {
    std::uint64_t line = 1;
    LineCursor cursor(bytes.substr(0, offset));
    for (std::string_view l; cursor.next(l);) {
        if (l.data() + l.size() < bytes.data() + offset) ++line;
    }
    return line;
}

void require_utf8(std::string_view bytes, std::size_t bom, const std::filesystem::path& path) {
    const std::size_t bad = first_invalid(bytes);
    if (bad == std::string_view::npos) return;
    throw ImportError(ImportError::Kind::invalid_utf8, display_name(path), line_of(bytes, bad), bom + bad, {});
}

}  // namespace detail
}  // namespace mpc_io
