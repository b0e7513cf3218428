// Observation lines (OBS80) and plain text lists.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io::detail {
namespace {

using mpc_packed::digit_value;
using mpc_packed::is_white_space;
using mpc_packed::next_code_point;
using mpc_packed::offset_after_code_points;
using mpc_packed::trim;

// Line beginnings the plain-text reader skips: comments and the OBS80 header keywords.
constexpr std::array<std::string_view, 7> SKIPPED_BEGINNINGS = {"#", "COD ", "CON ", "OBS ", "MEA ", "TEL ", "NET "};

// True when every byte of `text` is ASCII. Observation files are ASCII, and an ASCII line is scanned byte by byte
// instead of code point by code point, with the same result.
bool is_ascii(std::string_view text) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        if ((w & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

// A reader over the code points of a text; the observation pattern is matched by hand.
class Scan {
public:
    explicit Scan(std::string_view text) noexcept : text_(text) {}
    [[nodiscard]] bool done() const noexcept { return pos_ >= text_.size(); }
    [[nodiscard]] char32_t peek() const noexcept {
        std::size_t p = pos_;
        return done() ? 0x110000 : next_code_point(text_, p);
    }
    void skip() noexcept { (void)next_code_point(text_, pos_); }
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
    std::string_view text_;
    std::size_t pos_ = 0;
};

// White space among the ASCII characters.
constexpr bool is_ascii_space(char c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
}

// `text` without white space at either end; `ascii` tells that it holds ASCII only.
std::string_view trim(std::string_view text, bool ascii) noexcept {
    if (!ascii) return mpc_packed::trim(text);
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_ascii_space(text[begin]))
        ++begin;
    while (end > begin && is_ascii_space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The first token of a trimmed line and its tail.
std::pair<std::string_view, std::string_view> first_token(std::string_view trimmed, bool ascii) noexcept {
    std::size_t end = 0;
    if (ascii) {
        while (end < trimmed.size() && !is_ascii_space(trimmed[end]))
            ++end;
    } else {
        Scan scan(trimmed);
        while (!scan.done() && !is_white_space(scan.peek()))
            scan.skip();
        end = scan.pos();
    }
    return {trimmed.substr(0, end), trimmed.substr(end)};
}

// Columns 1 to 12 of the line, trimmed, and the line from column 13 on.
std::pair<std::string_view, std::string_view> fixed_field(std::string_view line, bool ascii) noexcept {
    const std::size_t cut = ascii ? std::min<std::size_t>(line.size(), 12) : offset_after_code_points(line, 12);
    return {trim(line.substr(0, cut), ascii), line.substr(cut)};
}

// The observation-tail pattern over an ASCII text, byte by byte: the same test as the scan over code points,
// since the white space and the digits of ASCII are the only ones such a text can hold.
bool looks_like_ascii_tail(std::string_view tail) noexcept {
    const char* p = tail.data();
    const char* const end = p + tail.size();
    const auto spaces = [&] {
        const char* const start = p;
        // The blanks between the designation columns and the date, eight at a time.
        for (std::uint64_t w; end - p >= 8 && (std::memcpy(&w, p, 8), w == 0x2020202020202020ULL);)
            p += 8;
        while (p < end && is_ascii_space(*p))
            ++p;
        return p > start;
    };
    const auto digits = [&](std::ptrdiff_t count) {
        if (end - p < count) return false;
        for (std::ptrdiff_t k = 0; k < count; ++k) {
            if (p[k] < '0' || p[k] > '9') return false;
        }
        p += count;
        return true;
    };
    if (!spaces()) return false;
    if (p < end && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) ++p;
    if (end - p < 2) return false;
    const bool century = (p[0] == '1' && (p[1] == '8' || p[1] == '9')) || (p[0] == '2' && (p[1] == '0' || p[1] == '1'));
    if (!century) return false;
#if defined(__SSE2__)
    // The date as records write it, "YYYY MM DD.d" with single blanks, in one step; any other spacing below.
    if (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto mask_of = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
        const unsigned digit = mask_of(_mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                                     _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1))));
        const unsigned blank = mask_of(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
        const unsigned point = mask_of(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
        constexpr unsigned DIGITS = 0b1011'0110'1111, BLANKS = 0b1001'0000, POINT = 0b0100'0000'0000;
        if ((digit & DIGITS) == DIGITS && (blank & BLANKS) == BLANKS && (point & POINT) == POINT) return true;
    }
#endif
    p += 2;
    return digits(2) && spaces() && digits(2) && spaces() && digits(2) && p < end && *p++ == '.' && digits(1);
}

bool looks_like_tail(std::string_view tail, bool ascii) noexcept {
    if (ascii) return looks_like_ascii_tail(tail);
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

// The designation columns of an 80-column observation record, or nothing when `line` is not one. A record has
// its date in columns 16 to 32 ("YYYY MM DD.dddddd", year 1800 to 2199), a blank or the discovery asterisk in
// column 13 and printable characters or blanks in the two note columns 14 and 15; the test reads fixed
// positions only. Records are ASCII: a line with other characters in its first 32 columns is left to the other
// routes, which count columns by characters.
struct RecordColumns {
    std::string_view number;       // columns 1 to 5, trimmed: the packed permanent designation
    std::string_view provisional;  // columns 6 to 12, trimmed: the packed provisional or temporary designation
    std::string_view whole;        // columns 1 to 12, trimmed
    bool number_digits_present;    // columns 1 to 4 are not blank: the field is a number, not a comet's type
};

std::optional<RecordColumns> record_columns(std::string_view line) noexcept {
    constexpr std::size_t DATE = 15, FRACTION = 26, END = 32;
    if (line.size() <= FRACTION) return std::nullopt;
    const std::size_t checked = std::min(line.size(), END);
    for (std::size_t i = 0; i < checked; ++i) {
        if (line[i] < 0x20 || line[i] > 0x7E) return std::nullopt;
    }
    if (line[12] != ' ' && line[12] != '*') return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (line[i] < '0' || line[i] > '9') return -1;
            value = value * 10 + (line[i] - '0');
        }
        return value;
    };
    const int year = number(DATE, 4), month = number(DATE + 5, 2), day = number(DATE + 8, 2);
    if (year < 1800 || year > 2199 || line[DATE + 4] != ' ' || month < 1 || month > 12 || line[DATE + 7] != ' ' ||
        day < 1 || day > 31 || line[DATE + 10] != '.' || number(FRACTION, 1) < 0) {
        return std::nullopt;
    }
    // The fraction runs on in digits and may end early in blanks.
    std::size_t i = FRACTION + 1;
    while (i < checked && line[i] >= '0' && line[i] <= '9')
        ++i;
    while (i < checked && line[i] == ' ')
        ++i;
    if (i < checked) return std::nullopt;
    return RecordColumns{
        .number = trim(line.substr(0, 5), true),
        .provisional = trim(line.substr(5, 7), true),
        .whole = trim(line.substr(0, 12), true),
        .number_digits_present = line.substr(0, 4).find_first_not_of(' ') != std::string_view::npos,
    };
}

// The recognised designation of a record: the whole field when it is one designation, else the permanent
// designation in columns 1 to 5, else the provisional one in columns 6 to 12.
std::optional<std::string_view> record_designation(const RecordColumns& record, detail::Recognizer& recognizer) {
    for (const std::string_view field : {record.whole, record.number, record.provisional}) {
        if (!field.empty() && recognizer.recognized(field)) return field;
    }
    return std::nullopt;
}

// The packed designation of a numbered comet's fragment in a record, written to `made`: columns 1 to 5 hold the
// comet's number ("0141P"), columns 6 to 10 are blank and columns 11 and 12 hold one or two small letters, which
// the MPC writes there for a fragment without a provisional designation ("0141P      h" gives "0141Ph").
bool record_fragment(std::string_view line, std::string& made) {
    const std::string_view number = line.substr(0, 5), letters = trim(line.substr(10, 2), true);
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!std::ranges::all_of(number.substr(0, 4), is_digit) || (number[4] != 'P' && number[4] != 'D') ||
        line.substr(5, 5) != "     " || letters.empty() ||
        !std::ranges::all_of(letters, [](char c) { return c >= 'a' && c <= 'z'; })) {
        return false;
    }
    made.assign(number).append(letters);
    return true;
}

// The field of a record that names its object, recognised or not: columns 1 to 5 when they hold a number,
// otherwise columns 1 to 12 (a provisional designation, with a comet's type letter in column 5 when present).
std::string_view record_field(const RecordColumns& record) noexcept {
    return record.number_digits_present ? record.number : record.whole;
}

bool begins_skipped(std::string_view trimmed) noexcept {
    // Asked of every line of a plain list: the beginnings of four bytes are compared as one word each, not with a
    // call of the library's comparison apiece.
    static_assert(
        std::ranges::all_of(SKIPPED_BEGINNINGS, [](std::string_view b) { return b == "#" || b.size() == 4; }));
    if (trimmed.size() < 4) return trimmed.starts_with('#');
    std::uint32_t head = 0;
    std::memcpy(&head, trimmed.data(), sizeof head);
    return std::ranges::any_of(SKIPPED_BEGINNINGS, [&](std::string_view b) {
        if (b.size() != sizeof head) return trimmed.starts_with(b);
        std::uint32_t word = 0;
        std::memcpy(&word, b.data(), sizeof word);
        return head == word;
    });
}

// Observation files give one object several lines in a row. When a line's designation was its first token, the
// next line that begins with the same bytes up to and including the blank after that token has the same token,
// recognised the same way: only its tail is left to test. Kept for ASCII lines only, which are views into the
// file's bytes and so outlive the next line.
class RepeatedToken {
public:
    // Hands the designation of `line` to `sink` as a repeat when the line repeats the last remembered line's first
    // token and has an observation tail after it; false otherwise.
    bool add_if_repeat(std::string_view line, bool ascii, detail::CandidateSink& sink) const {
        if (!ascii || last_.empty() || line.size() <= end_ || std::memcmp(line.data(), last_.data(), end_ + 1) != 0)
            return false;
        if (!looks_like_ascii_tail(line.substr(end_))) return false;
        sink.add_repeat(line.substr(begin_, end_ - begin_));
        return true;
    }
    // Remembers `line` when its designation `found` is its first token with a blank after it; forgets otherwise.
    void remember(std::string_view line, bool ascii, std::optional<std::string_view> found) noexcept {
        last_ = {};
        if (!ascii || !found || found->empty()) return;
        const std::size_t begin = static_cast<std::size_t>(found->data() - line.data());
        const std::size_t end = begin + found->size();
        if (end >= line.size() || !is_ascii_space(line[end])) return;
        // Only the first token itself: a designation of columns 1 to 12 may hold a blank, and column 12 of the
        // next line may then change it.
        for (std::size_t i = 0; i < end; ++i) {
            if (is_ascii_space(line[i]) != (i < begin)) return;
        }
        last_ = line;
        begin_ = begin;
        end_ = end;
    }

private:
    std::string_view last_;
    std::size_t begin_ = 0, end_ = 0;
};

// Hands the recognised designation of `line`, one of the lines of `bytes`, to `sink` and tells whether the line had
// one, remembering it for the lines after it. `made` holds a designation made of a record's columns.
bool add_designation(std::string_view bytes, std::string_view line, bool ascii, RepeatedToken& repeated,
                     detail::Recognizer& recognizer, detail::CandidateSink& sink, std::string& made) {
    const auto designation = detail::extract_designation(line, ascii, recognizer, made);
    const bool in_line = designation && designation->data() >= line.data() &&
                         designation->data() + designation->size() <= line.data() + line.size();
    repeated.remember(line, ascii, in_line ? designation : std::nullopt);
    if (!designation) return false;
    if (!in_line) sink.locate(static_cast<std::uint64_t>(line.data() - bytes.data()));
    sink.add(*designation);
    return true;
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
    return looks_like_tail(tail, is_ascii(tail));
}

std::optional<std::string> extract_from_obs80_line(std::string_view line) {
    detail::Recognizer recognizer;
    std::string made;
    const auto found = detail::extract_designation(line, is_ascii(line), recognizer, made);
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

std::optional<std::string_view> extract_designation(std::string_view line, bool ascii, Recognizer& recognizer,
                                                    std::string& made) {
    const std::string_view trimmed = trim(line, ascii);
    if (trimmed.empty()) return std::nullopt;
    const auto [token, token_tail] = first_token(trimmed, ascii);
    if (!token_tail.empty() && looks_like_tail(token_tail, ascii) && recognizer.recognized(token)) return token;
    const auto [field, field_tail] = fixed_field(line, ascii);
    if (!field.empty() && looks_like_tail(field_tail, ascii) && recognizer.recognized(field)) return field;
    // Records that neither route reads: a discovery asterisk, a program code before the note, or the number and
    // the provisional designation side by side.
    if (const auto record = record_columns(line)) {
        if (recognizer.rules() == RuleSet::extended && record_fragment(line, made) && recognizer.recognized(made))
            return std::string_view(made);
        return record_designation(*record, recognizer);
    }
    return std::nullopt;
}

TextScan text_candidates(std::string_view bytes, CandidateSink& sink, Recognizer& recognizer) {
    TextScan scan;
    PrefetchingLines lines(bytes, recognizer);
    RepeatedToken repeated;
    std::string made;
    for (std::string_view line; lines.next(line);) {
        ++scan.non_blank_lines;
        // A repeat follows a line that had a designation, which told already that the text holds observations.
        if (repeated.add_if_repeat(line, lines.ascii(), sink)) continue;
        if (add_designation(bytes, line, lines.ascii(), repeated, recognizer, sink, made)) {
            scan.any_observation = true;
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
    RepeatedToken repeated;
    std::string made;
    for (std::string_view line; lines.next(line);) {
        ++non_blank;
        const bool ascii = lines.ascii();
        if (repeated.add_if_repeat(line, ascii, sink) ||
            add_designation(bytes, line, ascii, repeated, recognizer, sink, made)) {
            continue;
        }
        // Observation lines whose designation is not recognised still give it, to be rejected and counted.
        if (const auto record = record_columns(line)) {
            if (const std::string_view field = record_field(*record); !field.empty()) sink.add(field);
            continue;
        }
        const auto [token, token_tail] = first_token(trim(line, ascii), ascii);
        if (looks_like_tail(token_tail, ascii)) {
            sink.add(token);
            continue;
        }
        const auto [field, field_tail] = fixed_field(line, ascii);
        if (!field.empty() && looks_like_tail(field_tail, ascii)) sink.add(field);
    }
    return non_blank;
}

}  // namespace mpc_io::detail
