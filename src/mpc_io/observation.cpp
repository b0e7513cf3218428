// Observation lines (OBS80) and plain text lists.
#include <algorithm>

#include "mpc_io/detail/import.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io {
namespace {

using mpc_packed::digit_value;
using mpc_packed::is_white_space;
using mpc_packed::trim;

// Line beginnings the plain-text reader skips: comments and the OBS80 header keywords.
constexpr std::array<std::string_view, 7> SKIPPED_BEGINNINGS = {"#", "COD ", "CON ", "OBS ", "MEA ", "TEL ", "NET "};

// A reader over the code points of a text; the observation pattern is matched by hand.
class Scan {
public:
    explicit Scan(std::string_view text) noexcept : text_(text) {}
    [[nodiscard]] bool done() const noexcept { return pos_ >= text_.size(); }
    [[nodiscard]] char32_t peek() const noexcept {
        std::size_t p = pos_;
        return done() ? 0x110000 : decode(p);
    }
    void skip() noexcept { (void)decode(pos_); }
    std::size_t spaces() noexcept {
        std::size_t n = 0;
        while (!done() && is_white_space(peek())) {
            skip();
            ++n;
        }
        return n;
    }
    bool digits(std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) {
            if (done() || digit_value(peek()) < 0) return false;
            skip();
        }
        return true;
    }
    [[nodiscard]] std::size_t pos() const noexcept { return pos_; }
    bool ascii(char c) noexcept {
        if (done() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

private:
    char32_t decode(std::size_t& p) const noexcept {
        const auto b0 = static_cast<unsigned char>(text_[p]);
        if (b0 < 0x80) {
            ++p;
            return b0;
        }
        const std::size_t length = b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
        char32_t c = b0 & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < length; ++i)
            c = (c << 6) | (static_cast<unsigned char>(text_[p + i]) & 0x3F);
        p += length;
        return c;
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The byte offset after the first `count` code points of `text` (or its size).
std::size_t offset_after_chars(std::string_view text, std::size_t count) noexcept {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    return pos;
}

// The first token of a trimmed line and its tail.
std::pair<std::string_view, std::string_view> first_token(std::string_view trimmed) noexcept {
    Scan scan(trimmed);
    while (!scan.done() && !is_white_space(scan.peek()))
        scan.skip();
    return {trimmed.substr(0, scan.pos()), trimmed.substr(scan.pos())};
}

// Columns 1 to 12 of the line, trimmed, and the line from column 13 on.
std::pair<std::string_view, std::string_view> fixed_field(std::string_view line) noexcept {
    const std::size_t cut = offset_after_chars(line, 12);
    return {trim(line.substr(0, cut)), line.substr(cut)};
}

bool begins_skipped(std::string_view trimmed) noexcept {
    return std::ranges::any_of(SKIPPED_BEGINNINGS, [&](std::string_view b) { return trimmed.starts_with(b); });
}

template <typename Read>
std::vector<std::string> collect(const std::filesystem::path& path, Read read) {
    return detail::read_file(path, [&](const FileBytes& file) {
        detail::CollectingSink sink;
        detail::Recognizer recognizer;
        read(file.text_bytes(), sink, recognizer);
        return std::move(sink.items);
    });
}

}  // namespace

bool looks_like_observation_tail(std::string_view tail) noexcept {
    // \s+[A-Za-z]?(?:18|19|20|21)\d{2}\s+\d{2}\s+\d{2}\.\d+ from the first character on
    Scan scan(tail);
    if (scan.spaces() == 0) return false;
    const char32_t c = scan.peek();
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) scan.skip();
    const bool century = scan.ascii('1') ? (scan.ascii('8') || scan.ascii('9'))
                                         : (scan.ascii('2') && (scan.ascii('0') || scan.ascii('1')));
    return century && scan.digits(2) && scan.spaces() > 0 && scan.digits(2) && scan.spaces() > 0 && scan.digits(2) &&
           scan.ascii('.') && scan.digits(1);
}

std::optional<std::string> extract_from_obs80_line(std::string_view line) {
    detail::Recognizer recognizer;
    const auto found = detail::extract_designation(line, recognizer);
    return found ? std::optional<std::string>(*found) : std::nullopt;
}

std::vector<std::string> read_text_candidates(const std::filesystem::path& path) {
    return detail::read_file(path, [](const FileBytes& file) {
        const std::string_view bytes = file.text_bytes();
        detail::CollectingSink sink;
        if (const auto scan = detail::scan_for_header(bytes); scan.header) {
            // A text holding a table header is read as that table.
            detail::delimited_candidates(bytes, scan, sink);
            return unique_preserve(sink.items);
        }
        detail::Recognizer recognizer;
        detail::text_candidates(bytes, sink, recognizer);
        return std::move(sink.items);
    });
}

std::vector<std::string> read_text_designations(const std::filesystem::path& path) {
    return unique_preserve(read_text_candidates(path));
}

std::vector<std::string> read_obs80_candidates(const std::filesystem::path& path) {
    return collect(path, [](std::string_view bytes, detail::CandidateSink& sink, detail::Recognizer& recognizer) {
        detail::obs80_candidates(bytes, sink, recognizer);
    });
}

std::vector<std::string> read_obs80_designations(const std::filesystem::path& path) {
    return unique_preserve(read_obs80_candidates(path));
}

namespace detail {

std::optional<std::string_view> extract_designation(std::string_view line, Recognizer& recognizer) {
    const std::string_view trimmed = trim(line);
    if (trimmed.empty()) return std::nullopt;
    const auto [token, token_tail] = first_token(trimmed);
    if (!token_tail.empty() && looks_like_observation_tail(token_tail) && recognizer.recognized(token)) return token;
    const auto [field, field_tail] = fixed_field(line);
    if (!field.empty() && looks_like_observation_tail(field_tail) && recognizer.recognized(field)) return field;
    return std::nullopt;
}

TextScan text_candidates(std::string_view bytes, CandidateSink& sink, Recognizer& recognizer) {
    TextScan scan;
    PrefetchingLines lines(bytes, recognizer);
    for (std::string_view line; lines.next(line);) {
        ++scan.non_blank_lines;
        if (const auto designation = extract_designation(line, recognizer)) {
            scan.any_observation = true;
            sink.add(*designation);
            continue;
        }
        const std::string_view trimmed = trim(line);
        if (!begins_skipped(trimmed)) sink.add(trimmed);
    }
    return scan;
}

std::uint64_t obs80_candidates(std::string_view bytes, CandidateSink& sink, Recognizer& recognizer) {
    std::uint64_t non_blank = 0;
    PrefetchingLines lines(bytes, recognizer);
    for (std::string_view line; lines.next(line);) {
        ++non_blank;
        if (const auto designation = extract_designation(line, recognizer)) {
            sink.add(*designation);
            continue;
        }
        // Observation lines whose designation is not recognised still give it, to be rejected and counted.
        const auto [token, token_tail] = first_token(trim(line));
        if (looks_like_observation_tail(token_tail)) {
            sink.add(token);
            continue;
        }
        const auto [field, field_tail] = fixed_field(line);
        if (!field.empty() && looks_like_observation_tail(field_tail)) sink.add(field);
    }
    return non_blank;
}

}  // namespace detail
}  // namespace mpc_io
