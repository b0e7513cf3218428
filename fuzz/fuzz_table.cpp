// The table reader: any text reads without failing, one candidate per row, and the sniffer names one of the
// four delimiters.
#include "fuzz_common.hpp"
#include "mpc_io/detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

// Sniffs a delimiter from the repaired text, reads the candidates from the same text, and then
// splits the lines separately to cross-check the row count and the cells.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = mpc_packed::to_valid_utf8(fuzz::bytes(data, size));
    const char delimiter = mpc_io::detail::sniff_delimiter(text);
    fuzz::check(std::string_view("|\t;,").find(delimiter) != std::string_view::npos, "a known delimiter");
    const auto candidates = mpc_io::detail::read_delimited_candidates(text);
    std::vector<std::string_view> lines;
    for (const std::string_view line : mpc_io::split_lines(text)) {
        // Only non-blank lines are kept, so the row count below and the cell check never see a
        // blank one. The views point into `text`, which must outlive them.
        if (!mpc_io::is_blank_line(line)) lines.push_back(line);
    }
    fuzz::check(candidates.size() == mpc_io::detail::count_table_rows(lines), "one candidate per row");
    for (const std::string_view line : lines) {
        const auto cells = mpc_io::detail::read_row(line, delimiter);
        fuzz::check(!cells.empty(), "a line has a cell");
    }
    (void)mpc_io::detail::table_format_key(lines);
    return 0;
}
