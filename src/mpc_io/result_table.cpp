// The result table: the six display columns of a result in German or English, as cells or as rows.
#include "mpc_io/result_table.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mpc_io {

// Every cell built here comes from the switch in append_cell_text, which cell_text wraps for
// callers wanting a fresh string. Both row builders number cells by position, so their key lists
// must keep the order of that switch. They differ in the keys: display_rows takes the translated
// headings from output_columns, rows_from_results the fixed internal names.
const Columns& output_columns(Language lang) noexcept {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const auto columns = [] {
        std::array<Columns, mpc_messages::LANGUAGE_COUNT> made{};
        for (std::size_t l = 0; l < made.size(); ++l) {
            for (std::size_t c = 0; c < DISPLAY_FIELDS.size(); ++c)
                made[l][c] = mpc_messages::text(static_cast<Language>(l), DISPLAY_FIELDS[c]);
        }
        return made;
    }();
    // The language's numeric value is the index, unchecked: it must lie below LANGUAGE_COUNT.
    return columns[static_cast<std::size_t>(lang)];
}

std::string cell_text(const ConversionResult& result, std::size_t column, Language lang) {
    std::string text;
    append_cell_text(text, result, column, lang);
    return text;
}

// Appends without clearing, so one buffer can collect several cells.
void append_cell_text(std::string& out, const ConversionResult& result, std::size_t column, Language lang) {
    switch (column) {
        case 0:
            out += result.input_text;
            break;
        case 1:
            out += result.status.text(lang);
            break;
        case 2:
            out += result.direction.text(lang);
            break;
        case 3:
            out += result.object_type.text(lang);
            break;
        case 4:
            out += result.output_text;
            break;
        case 5:
            mpc_packed::append_joined_note(out, result, lang);
            break;
        // A column past 5 adds nothing, so cell_text(result, 6, lang) returns an empty string.
        default:
            break;
    }
}

std::vector<Row> rows_from_results(std::span<const ConversionResult> results, Language lang) {
    std::vector<Row> rows;
    rows.reserve(results.size());
    for (const ConversionResult& result : results) {
        // Only English is assembled here; any other language takes the row from result_to_row.
        if (lang != Language::en) {
            rows.push_back(mpc_packed::result_to_row(result));
            continue;
        }
        Row row;
        row.reserve(INTERNAL_COLUMNS.size());
        for (std::size_t i = 0; i < INTERNAL_COLUMNS.size(); ++i)
            row.push_back({INTERNAL_COLUMNS[i], cell_text(result, i, lang)});
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Row> display_rows(std::span<const ConversionResult> results, Language lang) {
    const Columns& columns = output_columns(lang);
    std::vector<Row> rows;
    rows.reserve(results.size());
    for (const ConversionResult& result : results) {
        Row row;
        row.reserve(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            row.push_back({columns[i], cell_text(result, i, lang)});
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace mpc_io
