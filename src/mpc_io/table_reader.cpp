// Delimited tables: header detection, the delimiter sniffer, the quote-aware row reader and the record lookup.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io::detail {
namespace {

using mpc_packed::ascii_lower;
using mpc_packed::trim;

template <std::size_t N>
bool is_one_of(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::ranges::find(names, name) != names.end();
}

// Calls `visit` with every piece of `line` split at `delimiter`, without regard to quotes, trimmed and in small
// letters; stops when `visit` returns true and gives true then.
template <typename Visit>
bool any_plain_cell(std::string_view line, char delimiter, Visit visit) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(delimiter, start);
        const std::string_view piece = line.substr(start, end == std::string_view::npos ? line.npos : end - start);
        if (visit(ascii_lower(trim(piece)))) return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

// The delimiter that makes `line` a table header, if any.
std::optional<char> header_delimiter(std::string_view line) {
    if (is_comment_line(line)) return std::nullopt;
    for (const char delimiter : DELIMITERS) {
        if (line.find(delimiter) == std::string_view::npos) continue;
        if (any_plain_cell(line, delimiter,
                           [](const std::string& cell) { return is_one_of(cell, TABLE_HEADER_NAMES); })) {
            return delimiter;
        }
    }
    return std::nullopt;
}

std::string_view format_key_of_header(std::string_view line, char delimiter) {
    const bool ades =
        any_plain_cell(line, delimiter, [](const std::string& cell) { return is_one_of(cell, ADES_COLUMN_NAMES); });
    return ades ? "ades_table" : "table";
}

// Reads the cells of `line` into `cells` (reusing its strings), at most `max_cells` of them.
void split_row(std::string_view line, char delimiter, std::size_t max_cells, std::vector<std::string>& cells) {
    std::size_t count = 0;
    std::size_t pos = 0;
    const auto next_cell = [&]() -> std::string& {
        if (count == cells.size()) cells.emplace_back();
        std::string& cell = cells[count++];
        cell.clear();
        return cell;
    };
    while (count < max_cells) {
        std::string& cell = next_cell();
        if (pos < line.size() && line[pos] == '"') {
            // A quoted cell: to the matching quote, "" standing for one quote. An open quote ends with the line.
            ++pos;
            while (pos < line.size()) {
                if (line[pos] == '"') {
                    if (pos + 1 < line.size() && line[pos + 1] == '"') {
                        cell.push_back('"');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                cell.push_back(line[pos++]);
            }
        }
        // Unquoted text, or what follows a closing quote, runs to the delimiter; quotes are plain characters here.
        const std::size_t end = std::min(line.find(delimiter, pos), line.size());
        cell.append(line.substr(pos, end - pos));
        if (end == line.size()) break;
        pos = end + 1;
    }
    cells.resize(count);
}

// Which column gives the designation: for each lookup name in lookup order, the column of its last occurrence.
class ColumnLookup {
public:
    explicit ColumnLookup(const std::vector<std::string>& names) {
        const auto add_group = [&](const auto& group) {
            for (const std::string_view name : group) {
                std::optional<std::size_t> column;
                for (std::size_t i = 0; i < names.size(); ++i) {
                    if (ascii_lower(trim(names[i])) == name) column = i;
                }
                if (column) columns_.push_back(*column);
            }
        };
        add_group(PERMANENT_NAMES);
        add_group(PROVISIONAL_NAMES);
        add_group(TRACKLET_NAMES);
        for (const std::size_t c : columns_)
            cells_needed_ = std::max(cells_needed_, c + 1);
    }
    [[nodiscard]] std::size_t cells_needed() const noexcept { return cells_needed_; }
    // The first non-empty trimmed value under a lookup column; a missing cell counts as empty.
    [[nodiscard]] std::string_view designation(const std::vector<std::string>& cells) const noexcept {
        for (const std::size_t c : columns_) {
            if (c >= cells.size()) continue;
            const std::string_view value = trim(cells[c]);
            if (!value.empty()) return value;
        }
        return {};
    }

private:
    std::vector<std::size_t> columns_;
    std::size_t cells_needed_ = 0;
};

// Counts the occurrences of `delimiter` in `line` that separate cells, not those inside quoted cells.
std::size_t count_separators(std::string_view line, char delimiter) {
    thread_local std::vector<std::string> cells;
    split_row(line, delimiter, line.size() + 1, cells);
    return cells.size() - 1;
}

}  // namespace

bool is_comment_line(std::string_view line) noexcept {
    const std::string_view trimmed = trim(line);
    return !trimmed.empty() && COMMENT_PREFIXES.find(trimmed.front()) != std::string_view::npos;
}

std::optional<TableHeader> find_table_header(std::span<const std::string_view> lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto delimiter = header_delimiter(lines[i])) return TableHeader{i, *delimiter};
    }
    return std::nullopt;
}

std::string_view table_format_key(std::span<const std::string_view> lines) {
    const auto header = find_table_header(lines);
    return header ? format_key_of_header(lines[header->line_index], header->delimiter) : "table";
}

std::size_t count_table_rows(std::span<const std::string_view> lines) {
    const auto header = find_table_header(lines);
    const std::size_t first = header ? header->line_index + 1 : 0;
    return static_cast<std::size_t>(
        std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end(),
                      [](std::string_view line) { return !is_blank_line(line) && !is_comment_line(line); }));
}

char sniff_delimiter(std::string_view sample) {
    // The rows are the sample's lines that are neither blank nor comments. A delimiter is used consistently when
    // every row holds it the same number of times (at least once) outside quoted cells; the last row may hold it
    // fewer times, since the sample may cut it short. Of several consistent delimiters the one with the most
    // cells wins, then the first in the order of header detection.
    std::vector<std::string_view> rows;
    for (const std::string_view line : split_lines(sample)) {
        if (!is_blank_line(line) && !is_comment_line(line)) rows.push_back(line);
    }
    std::optional<char> best;
    std::size_t best_count = 0;
    for (const char delimiter : DELIMITERS) {
        if (rows.empty()) break;
        const std::size_t count = count_separators(rows.front(), delimiter);
        bool consistent = count > 0;
        for (std::size_t i = 1; consistent && i < rows.size(); ++i) {
            const std::size_t n = count_separators(rows[i], delimiter);
            consistent = i + 1 < rows.size() ? n == count : n <= count;
        }
        if (consistent && count > best_count) {
            best = delimiter;
            best_count = count;
        }
    }
    if (best) return *best;
    // The sniffer cannot decide.
    for (const char fallback : {'|', ';', '\t'}) {
        if (sample.find(fallback) != std::string_view::npos) return fallback;
    }
    return ',';
}

std::vector<std::string> read_row(std::string_view line, char delimiter) {
    std::vector<std::string> cells;
    split_row(line, delimiter, line.size() + 1, cells);
    return cells;
}

std::string row_designation(std::span<const RecordEntry> record) {
    const auto value_of = [&](std::string_view name) -> std::optional<std::string_view> {
        // Of entries with the same normalised name the last one counts, even when its value is empty.
        for (auto it = record.rbegin(); it != record.rend(); ++it) {
            if (it->name && ascii_lower(trim(*it->name)) == name) return trim(it->value.value_or(std::string_view()));
        }
        return std::nullopt;
    };
    std::string found;
    const auto search = [&](const auto& group) {
        for (const std::string_view name : group) {
            if (const auto value = value_of(name); value && !value->empty()) {
                found = *value;
                return true;
            }
        }
        return false;
    };
    if (search(PERMANENT_NAMES) || search(PROVISIONAL_NAMES) || search(TRACKLET_NAMES)) return found;
    return {};
}

std::vector<std::string> read_delimited_candidates(std::string_view text) {
    detail::CollectingSink sink;
    detail::delimited_candidates(text, detail::scan_for_header(text), sink);
    return std::move(sink.items);
}

std::vector<std::string> read_delimited_designations(std::string_view text) {
    return unique_preserve(read_delimited_candidates(text));
}

std::vector<std::string> read_csv_like(const std::filesystem::path& path) {
    return read_delimited_designations(read_text_strict(path));
}

namespace {
// Whether any byte of `bytes` is one of DELIMITERS. Decoding keeps every ASCII byte and adds none, so a text
// without one holds no header line.
bool any_delimiter(std::string_view bytes) noexcept {
    static_assert(DELIMITERS.size() == 4);
    std::size_t i = 0;
#if defined(__GNUC__)
    // Sixteen bytes at a time; the vector extension compiles to SSE2 on x86-64 and to plain code elsewhere.
    using Block = signed char __attribute__((vector_size(16)));
    for (; i + 16 <= bytes.size(); i += 16) {
        Block block;
        std::memcpy(&block, bytes.data() + i, sizeof block);
        const Block hits =
            (block == DELIMITERS[0]) | (block == DELIMITERS[1]) | (block == DELIMITERS[2]) | (block == DELIMITERS[3]);
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        if ((halves[0] | halves[1]) != 0) return true;
    }
#endif
    return std::ranges::any_of(bytes.substr(i),
                               [](char c) { return std::ranges::find(DELIMITERS, c) != DELIMITERS.end(); });
}
}  // namespace

HeaderScan scan_for_header(std::string_view bytes) {
    // A list of designations holds no delimiter at all, and its lines need no look.
    if (!any_delimiter(bytes)) return {};
    return scan_for_header_line_by_line(bytes);
}

HeaderScan scan_for_header_line_by_line(std::string_view bytes) {
    NonBlankLines lines(bytes);
    std::size_t index = 0;
    for (std::string_view line; lines.next(line); ++index) {
        if (const auto delimiter = header_delimiter(line)) return {TableHeader{index, *delimiter}, std::string(line)};
    }
    return {};
}

std::string_view header_format_key(const HeaderScan& scan) {
    return scan.header ? format_key_of_header(scan.header_line, scan.header->delimiter) : "table";
}

namespace {
// Tells the sink where a row's line stands, when the line is a view into the file's bytes (a line that needed
// decoding is a copy, and its place is left untold).
void locate_line(std::string_view bytes, std::string_view line, CandidateSink& sink) {
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    const auto at = reinterpret_cast<std::uintptr_t>(line.data());
    if (at >= begin && at < begin + bytes.size()) sink.locate(at - begin);
}
}  // namespace

void delimited_candidates(std::string_view bytes, const HeaderScan& scan, CandidateSink& sink,
                          std::uint64_t* rows_read) {
    NonBlankLines lines(bytes);
    std::string_view line;
    std::vector<std::string> cells;
    std::uint64_t rows = 0;
    if (scan.header) {
        for (std::size_t i = 0; i <= scan.header->line_index; ++i)
            lines.next(line);
        const char delimiter = scan.header->delimiter;
        split_row(scan.header_line, delimiter, scan.header_line.size() + 1, cells);
        const ColumnLookup lookup(cells);
        while (lines.next(line)) {
            if (is_comment_line(line)) continue;
            ++rows;
            split_row(line, delimiter, lookup.cells_needed(), cells);
            locate_line(bytes, line, sink);
            sink.add(lookup.designation(cells));
        }
    } else {
        const char delimiter = sniff_delimiter(decoded_prefix(bytes, 4096));
        while (lines.next(line)) {
            if (is_comment_line(line)) continue;
            ++rows;
            split_row(line, delimiter, 1, cells);
            locate_line(bytes, line, sink);
            sink.add(cells.empty() ? std::string_view() : std::string_view(cells.front()));
        }
    }
    if (rows_read != nullptr) *rows_read = rows;
}

}  // namespace mpc_io::detail
