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

// The English text of a German note: the replacements of MESSAGE_EN and NOTE_EN applied in order.
std::string translate_note(std::string_view note);

// The six column names of a language.
const Columns& output_columns(Language lang) noexcept;

// The value of display column `column` (0 to 5) of a result in a language, without building a row.
std::string cell_text(const ConversionResult& result, std::size_t column, Language lang);
// cell_text appended to `out`: writers of many rows reuse one buffer instead of making a text per cell.
void append_cell_text(std::string& out, const ConversionResult& result, std::size_t column, Language lang);

// Internal rows, or in English the six keys of INTERNAL_COLUMNS with translated object type and note.
std::vector<Row> rows_from_results(std::span<const ConversionResult> results, Language lang = Language::de);

// Rows keyed by the language's six column names, in column order.
std::vector<Row> display_rows(std::span<const ConversionResult> results, Language lang = Language::de);

}  // namespace mpc_io
