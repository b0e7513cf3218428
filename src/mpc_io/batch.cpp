// Normal forms, de-duplication, batch conversion and the result table.
#include <algorithm>
#include <functional>
#include <utility>

#include "mpc_io/detail/import.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {

std::string normalize_designation_text(std::string_view item) {
    // Most texts (designations read from files, typed lines) are already normal: checking is cheaper than
    // rebuilding them code point by code point.
    std::string scratch;
    const std::string_view normal = detail::normal_form(item, scratch);
    return normal.data() == scratch.data() ? std::move(scratch) : std::string(normal);
}

bool UniqueTexts::add(std::string_view item) {
    return add_normalized(normalize_designation_text(item));
}

void UniqueTexts::reserve(std::size_t count) {
    items_.reserve(count);
    while (slots_.size() < 2 * count)
        grow();
}

void UniqueTexts::grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(16, slots_.size() * 2)));
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.index_plus_one == 0) continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].index_plus_one != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

bool UniqueTexts::add_normalized(std::string normal_form) {
    if (normal_form.empty()) return false;
    // At most half full, so that a probe ends soon.
    if (2 * (items_.size() + 1) > slots_.size()) grow();
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(normal_form));
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].index_plus_one != 0; i = (i + 1) & mask) {
        if (slots_[i].hash == hash && items_[slots_[i].index_plus_one - 1] == normal_form) return false;
    }
    items_.push_back(std::move(normal_form));
    slots_[i] = {hash, static_cast<std::uint32_t>(items_.size())};
    return true;
}

bool is_recognized_designation(std::string_view item, RuleSet rules) {
    const std::string normal_form = normalize_designation_text(item);
    return !normal_form.empty() && mpc_packed::convert_auto(normal_form, rules).ok();
}

Converter converter_for_mode(std::string_view mode, RuleSet rules) noexcept {
    using mpc_packed::convert_auto, mpc_packed::convert_force_pack, mpc_packed::convert_force_unpack;
    if (rules == RuleSet::extended) {
        if (mode == "pack") return [](std::string_view text) { return convert_force_pack(text, RuleSet::extended); };
        if (mode == "unpack")
            return [](std::string_view text) { return convert_force_unpack(text, RuleSet::extended); };
        return [](std::string_view text) { return convert_auto(text, RuleSet::extended); };
    }
    if (mode == "pack") return convert_force_pack;
    if (mode == "unpack") return convert_force_unpack;
    return convert_auto;
}

std::vector<ConversionResult> convert_normalized(std::span<const std::string> normal_forms, std::string_view mode,
                                                 RuleSet rules) {
    const Converter convert = converter_for_mode(mode, rules);
    std::vector<ConversionResult> results;
    results.reserve(normal_forms.size());
    for (const std::string& value : normal_forms)
        results.push_back(convert(value));
    return results;
}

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

const Columns& output_columns(std::string_view lang) noexcept {
    return is_english(lang) ? COLUMNS_EN : COLUMNS_DE;
}

std::string cell_text(const ConversionResult& result, std::size_t column, std::string_view lang) {
    const bool english = is_english(lang);
    switch (column) {
        case 0:
            return result.input_text;
        case 1:
            return std::string(result.status);
        case 2:
            return std::string(result.direction);
        case 3:
            return std::string(english ? type_en(result.object_type) : result.object_type.view());
        case 4:
            return result.output_text;
        case 5: {
            std::string note = mpc_packed::joined_note(result);
            return english ? translate_note(note) : note;
        }
        default:
            return {};
    }
}

std::vector<Row> rows_from_results(std::span<const ConversionResult> results, std::string_view lang) {
    std::vector<Row> rows;
    rows.reserve(results.size());
    for (const ConversionResult& result : results) {
        if (!is_english(lang)) {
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

std::vector<Row> display_rows(std::span<const ConversionResult> results, std::string_view lang) {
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
