// The MPC's orbit catalogue (MPCORB.DAT and its extracts such as NEA.txt): one object per row, its packed
// designation in columns 1 to 7. A file is taken for a catalogue by the layout of its rows, never by its name,
// since the extracts carry all sorts of names.
#include <algorithm>

#include "detail/readers.hpp"
#include "detail/source.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io::detail {
namespace {

// The header lines the catalogue's rows may follow are looked for this far down.
constexpr std::size_t MAX_HEADER_LINES = 200;
// Column 167 (from 1) starts the readable designation, which runs to column 194.
constexpr std::size_t READABLE_COLUMN = 166;
constexpr std::size_t READABLE_WIDTH = 28;

constexpr bool is_blank(char c) noexcept {
    return c == ' ';
}
constexpr bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// The row layout, by the fields a catalogue row always has: a packed designation in columns 1 to 7 followed by a
// blank; the absolute magnitude in columns 9 to 13 (digits and a point, or blank when unknown); the packed epoch
// in columns 21 to 25 ([I-L]\d\d[1-9A-C][1-9A-V]) between blanks; and a readable designation in columns 167 to
// 194.
bool has_orbit_row_layout(std::string_view line) noexcept {
    if (line.size() <= READABLE_COLUMN) return false;
    const std::string_view packed = line.substr(0, 7);
    const std::size_t end = packed.find(' ');
    if (end == 0 || line[7] != ' ') return false;
    if (end != std::string_view::npos && packed.find_first_not_of(' ', end) != std::string_view::npos) return false;
    if (!std::ranges::all_of(packed.substr(0, end), [](char c) { return c > ' ' && c < 0x7F; })) return false;
    if (!std::ranges::all_of(line.substr(8, 5), [](char c) { return is_digit(c) || c == '.' || is_blank(c); }))
        return false;
    const std::string_view epoch = line.substr(20, 5);
    const auto in = [](char c, char low, char high) { return c >= low && c <= high; };
    if (!is_blank(line[19]) || !is_blank(line[25])) return false;
    if (!in(epoch[0], 'I', 'L') || !is_digit(epoch[1]) || !is_digit(epoch[2])) return false;
    if (!(in(epoch[3], '1', '9') || in(epoch[3], 'A', 'C'))) return false;
    if (!(in(epoch[4], '1', '9') || in(epoch[4], 'A', 'V'))) return false;
    const std::string_view readable = line.substr(READABLE_COLUMN, READABLE_WIDTH);
    return readable.find_first_not_of(' ') != std::string_view::npos;
}

// The dashed line that ends the catalogue's header.
bool is_dashed_line(std::string_view line) noexcept {
    const std::string_view trimmed = mpc_packed::trim(line);
    return trimmed.size() >= 10 && trimmed.find_first_not_of('-') == std::string_view::npos;
}

}  // namespace

std::optional<std::size_t> orbit_rows_start(std::string_view first_chunk) {
    LineCursor cursor(first_chunk);
    std::size_t start = 0;
    bool after_dashes = false;
    std::size_t non_blank = 0;
    std::string scratch;
    for (std::string_view line; non_blank < MAX_HEADER_LINES && cursor.next(line);) {
        // The layout is a matter of bytes; blanks and dashes are read from the decoded line, since the white
        // space test reads characters and a line may hold any bytes.
        const std::string_view decoded = lenient(line, scratch);
        if (is_blank_line(decoded)) continue;
        if (has_orbit_row_layout(line)) {
            if (non_blank == 0 || after_dashes) return start;
            return std::nullopt;
        }
        ++non_blank;
        after_dashes = is_dashed_line(decoded);
        start = cursor.offset();
    }
    return std::nullopt;
}

std::size_t forced_orbit_rows_start(std::string_view first_chunk) {
    if (const auto start = orbit_rows_start(first_chunk)) return *start;
    LineCursor cursor(first_chunk);
    std::size_t non_blank = 0;
    std::string scratch;
    for (std::string_view line; non_blank < MAX_HEADER_LINES && cursor.next(line);) {
        const std::string_view decoded = lenient(line, scratch);
        if (is_blank_line(decoded)) continue;
        ++non_blank;
        if (is_dashed_line(decoded)) return cursor.offset();
    }
    return 0;
}

std::uint64_t orbit_candidates(std::string_view rows, CandidateSink& sink) {
    NonBlankLines lines(rows);
    std::uint64_t count = 0;
    for (std::string_view line; lines.next(line); ++count) {
        // Columns 1 to 7, counted in characters.
        sink.add(mpc_packed::trim(line.substr(0, mpc_packed::offset_after_code_points(line, 7))));
    }
    return count;
}

}  // namespace mpc_io::detail
