// File text: decoding, lines, the file extension, and the shared pieces of the readers.
#include <algorithm>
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

// True when none of the eight bytes at `p` has its high bit set or lies below 0x20: plain printable ASCII.
inline bool plain_ascii8(const char* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
    const std::uint64_t below_space = (w - 0x2020202020202020ULL) & ~w & HIGH;
    return ((w & HIGH) | below_space) == 0;
}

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

bool LineCursor::next(std::string_view& line) noexcept {
    const std::size_t size = text_.size();
    if (pos_ >= size) return false;
    const char* data = text_.data();
    const std::size_t start = pos_;
    std::size_t i = pos_;
    ascii_ = true;
    for (;;) {
#if defined(__SSE2__)
        // Sixteen bytes at a time: a byte below 0x20, or above 0x7F (negative as a signed byte), stops the skip.
        while (i + 16 <= size) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const int stops = _mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
            if (stops != 0) {
                i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stops)));
                break;
            }
            i += 16;
        }
#endif
        while (i + 8 <= size && plain_ascii8(data + i))
            i += 8;
        if (i >= size) break;
        const auto c = static_cast<unsigned char>(data[i]);
        std::size_t boundary = 0;  // bytes of the boundary at i
        if (c == '\n' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E) {
            boundary = 1;
        } else if (c == '\r') {
            boundary = (i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
        } else if (c == 0xC2 && i + 1 < size && static_cast<unsigned char>(data[i + 1]) == 0x85) {
            boundary = 2;  // U+0085
        } else if (c == 0xE2 && i + 2 < size && static_cast<unsigned char>(data[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(data[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(data[i + 2]) == 0xA9)) {
            boundary = 3;  // U+2028, U+2029
        }
        if (boundary != 0) {
            line = text_.substr(start, i - start);
            pos_ = i + boundary;
            return true;
        }
        if (c >= 0x80) ascii_ = false;
        ++i;
    }
    line = text_.substr(start);
    pos_ = size;
    return true;
}

std::string_view lenient(std::string_view raw, std::string& scratch) {
    if (first_invalid(raw) == std::string_view::npos) return raw;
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
    bool normal = !text.empty() && text.front() != ' ' && text.back() != ' ';
    for (std::size_t i = 0; normal && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        normal = c > 0x20 ? c < 0x7F : (c == ' ' && text[i - 1] != ' ');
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

DistinctBytesCeiling::DistinctBytesCeiling(std::uint64_t bytes) noexcept : previous_(distinct_bytes_limit) {
    distinct_bytes_limit = bytes;
}

DistinctBytesCeiling::~DistinctBytesCeiling() {
    distinct_bytes_limit = previous_;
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
