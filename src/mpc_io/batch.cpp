// Normal forms, de-duplication, batch conversion and the result table.
#include <algorithm>
#include <exception>
#include <functional>
#include <thread>
#include <utility>

#include "detail/import.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {

std::string normalize_designation_text(std::string_view item) {
    // Most texts (designations read from files, typed lines) are already normal: checking is cheaper than
    // rebuilding them code point by code point.
    std::string scratch;
    const std::string_view normal = detail::normal_form(item, scratch);
    return normal.data() == scratch.data() ? std::move(scratch) : std::string(normal);
}

void detail::TextIndex::reserve(std::size_t count) {
    while (slots_.size() < 2 * count)
        grow();
}

void detail::TextIndex::grow() {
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

bool UniqueTexts::add(std::string_view item) {
    return add_normalized(normalize_designation_text(item));
}

void UniqueTexts::reserve(std::size_t count) {
    items_.reserve(count);
    index_.reserve(count);
}

bool UniqueTexts::add_normalized(std::string normal_form) {
    if (normal_form.empty()) return false;
    if (!index_.insert(normal_form, items_.size(), [this](std::size_t i) -> const std::string& { return items_[i]; }))
        return false;
    items_.push_back(std::move(normal_form));
    return true;
}

bool is_recognized_designation(std::string_view item, RuleSet rules) {
    const std::string normal_form = normalize_designation_text(item);
    return !normal_form.empty() && mpc_packed::convert_auto(normal_form, rules).ok();
}

Converter converter_for_mode(Mode mode, RuleSet rules) noexcept {
    using mpc_packed::convert_auto, mpc_packed::convert_force_pack, mpc_packed::convert_force_unpack;
    if (rules == RuleSet::extended) {
        if (mode == Mode::pack)
            return [](std::string_view text) { return convert_force_pack(text, RuleSet::extended); };
        if (mode == Mode::unpack)
            return [](std::string_view text) { return convert_force_unpack(text, RuleSet::extended); };
        return [](std::string_view text) { return convert_auto(text, RuleSet::extended); };
    }
    if (mode == Mode::pack) return convert_force_pack;
    if (mode == Mode::unpack) return convert_force_unpack;
    return convert_auto;
}

namespace {

// Runs `work(begin, end)` over [0, count) in one contiguous part per core, the last part on this thread; a count
// too small to repay starting a thread stays on this thread whole. The first exception of a part is rethrown.
template <typename Work>
void on_every_core(std::size_t count, Work work) {
    constexpr std::size_t MIN_PART = 16384;
    const std::size_t cores = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
    const std::size_t parts = std::clamp<std::size_t>(count / MIN_PART, 1, cores);
    if (parts == 1) return work(std::size_t{0}, count);
    std::vector<std::exception_ptr> failures(parts);
    std::vector<std::thread> threads;
    const auto run_part = [&](std::size_t part) {
        try {
            work(count * part / parts, count * (part + 1) / parts);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    for (std::size_t part = 0; part + 1 < parts; ++part)
        threads.emplace_back(run_part, part);
    run_part(parts - 1);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace

std::vector<ConversionResult> convert_normalized(std::span<const std::string> normal_forms, Mode mode, RuleSet rules) {
    const Converter convert = converter_for_mode(mode, rules);
    std::vector<ConversionResult> results(normal_forms.size());
    on_every_core(results.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            results[i] = convert(normal_forms[i]);
    });
    return results;
}

void PendingResults::reserve(std::size_t count) {
    results_.reserve(count);
    index_.reserve(count);
}

void PendingResults::add(std::string_view value) {
    const std::string_view normal = detail::normal_form(value, scratch_);
    if (normal.empty()) return;
    const auto input_text = [this](std::size_t i) -> const std::string& { return results_[i].input_text; };
    if (index_.insert(normal, results_.size(), input_text)) results_.emplace_back().input_text.assign(normal);
}

std::vector<ConversionResult> PendingResults::convert(Mode mode, RuleSet rules) && {
    const Converter convert = converter_for_mode(mode, rules);
    // Every converter gives a normal form back as the result's input text, so each record is replaced whole.
    on_every_core(results_.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            results_[i] = convert(results_[i].input_text);
    });
    return std::move(results_);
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
