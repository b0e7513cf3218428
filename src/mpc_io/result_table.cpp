// The result table: the six display columns of a result in German or English, as cells or as rows.
#include "mpc_io/result_table.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mpc_io {

std::string translate_note(std::string_view note) {
    std::string out(note);
    const auto replace_all = [&out](const Translation& t) {
        for (std::size_t pos = 0; (pos = out.find(t.de, pos)) != std::string::npos; pos += t.en.size()) {
            out.replace(pos, t.de.size(), t.en);
        }
    };
    for (const Translation& t : MESSAGE_EN)
        replace_all(t);
    for (const Translation& t : NOTE_EN)
        replace_all(t);
    return out;
}

namespace {

std::string_view type_en(std::string_view object_type) noexcept {
    for (const Translation& t : TYPE_EN) {
        if (t.de == object_type) return t.en;
    }
    return object_type;
}

}  // namespace

const Columns& output_columns(Language lang) noexcept {
    return lang == Language::en ? COLUMNS_EN : COLUMNS_DE;
}

std::string cell_text(const ConversionResult& result, std::size_t column, Language lang) {
    std::string text;
    append_cell_text(text, result, column, lang);
    return text;
}

void append_cell_text(std::string& out, const ConversionResult& result, std::size_t column, Language lang) {
    const bool english = lang == Language::en;
    switch (column) {
        case 0:
            out += result.input_text;
            break;
        case 1:
            out += result.status.view();
            break;
        case 2:
            out += result.direction.view();
            break;
        case 3:
            out += english ? type_en(result.object_type) : result.object_type.view();
            break;
        case 4:
            out += result.output_text;
            break;
        case 5: {
            // The usual note is the message alone with nothing to strip at its ends: no joined text to make.
            const std::string_view message = result.message.view();
            const auto is_edge = [](char c) { return c == ' ' || c == '|'; };
            if (!english && result.notes.empty() && !message.empty() && !is_edge(message.front()) &&
                !is_edge(message.back())) {
                out += message;
            } else {
                const std::string note = mpc_packed::joined_note(result);
                out += english ? translate_note(note) : note;
            }
            break;
        }
        default:
            break;
    }
}

std::vector<Row> rows_from_results(std::span<const ConversionResult> results, Language lang) {
    std::vector<Row> rows;
    rows.reserve(results.size());
    for (const ConversionResult& result : results) {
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
