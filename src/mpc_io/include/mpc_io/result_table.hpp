// The result table: the six display columns of a result in German or English, as cells or as rows.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mpc_io/language.hpp"
#include "mpc_packed/result.hpp"

namespace mpc_io {

using mpc_packed::ConversionResult;

using mpc_packed::Row;
using mpc_packed::RowEntry;

// The value of display column `column` (0 to 5) of a result in a language, without building a row.
std::string cell_text(const ConversionResult& result, std::size_t column, Language lang);
// cell_text appended to `out`: writers of many rows reuse one buffer instead of making a text per cell.
void append_cell_text(std::string& out, const ConversionResult& result, std::size_t column, Language lang);

// One line of a tab-separated table: `append_cell(out, column)` appends each of `column_count` cells to `out`,
// unquoted, a tab between them and `line_end` after them.
template <typename AppendCell>
void append_tab_separated_row(std::string& out, std::size_t column_count, AppendCell&& append_cell,
                              std::string_view line_end) {
    for (std::size_t c = 0; c < column_count; ++c) {
        if (c > 0) out += '\t';
        append_cell(out, c);
    }
    out += line_end;
}

// The tab-separated table that the console prints, the clipboard takes and the text result file holds: the column
// names, then a line per row, cells unquoted and each line ended by `line_end`. `append_cell(out, row, column)`
// appends a cell's text to `out`; after each row `row_done(out)` may pass the bytes made so far on.
template <typename AppendCell, typename RowDone>
void append_tab_separated(std::string& out, const Columns& columns, std::size_t row_count, AppendCell&& append_cell,
                          std::string_view line_end, RowDone&& row_done) {
    append_tab_separated_row(
        out, columns.size(), [&](std::string& to, std::size_t c) { to += columns[c]; }, line_end);
    for (std::size_t row = 0; row < row_count; ++row) {
        append_tab_separated_row(
            out, columns.size(), [&](std::string& to, std::size_t c) { append_cell(to, row, c); }, line_end);
        row_done(out);
    }
}

// Internal rows, or in English the six keys of INTERNAL_COLUMNS with the English object type and note.
std::vector<Row> rows_from_results(std::span<const ConversionResult> results, Language lang = Language::de);

// Rows keyed by the language's six column names, in column order.
std::vector<Row> display_rows(std::span<const ConversionResult> results, Language lang = Language::de);

}  // namespace mpc_io
