// File text: decoding, lines, the file extension, and the shared pieces of the readers.
#include <algorithm>
#include <cstring>
#include <utility>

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
    for (;;) {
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
                // The first token by ASCII white space alone: a hint needs no decoding.
                const std::string_view raw = ahead_[count_++];
                std::size_t begin = 0;
                while (begin < raw.size() && (raw[begin] == ' ' || raw[begin] == '\t'))
                    ++begin;
                std::size_t end = begin;
                while (end < raw.size() && static_cast<unsigned char>(raw[end]) > ' ')
                    ++end;
                recognizer_.prefetch(raw.substr(begin, end - begin));
            }
            if (count_ == 0) return false;
        }
        line = lenient(ahead_[index_++], scratch_);
        if (!is_blank_line(line)) return true;
    }
}

std::string_view normal_form(std::string_view text, std::string& scratch) {
    // Printable ASCII with single inner blanks and none at the ends is already normal.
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
    if (last_facts_ != nullptr && normal == last_text_) return *last_facts_;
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

namespace {
thread_local std::uint64_t distinct_bytes_limit = MAX_DISTINCT_BYTES;
}  // namespace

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
