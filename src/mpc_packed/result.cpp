// Results, notes and the internal row.
#include <algorithm>

#include "mpc_packed/codec.hpp"

namespace mpc_packed {

NoteList::NoteList(std::initializer_list<Text> notes) {
    for (const Text& note : notes) push_back(note);
}

void NoteList::push_back(Text note) {
    if (size_ == 0) {
        first_ = std::move(note);
    } else {
        if (size_ == 1) more_.push_back(std::move(first_));
        more_.push_back(std::move(note));
    }
    ++size_;
}

bool operator==(const NoteList& a, const NoteList& b) noexcept { return std::ranges::equal(a, b); }

ConversionResult _result(std::string input_text, std::string output_text, std::string_view direction,
                         std::string_view object_type, std::string_view input_form, std::string_view output_form,
                         std::string_view status, Text message, NoteList notes) {
    if (message.empty()) message = Text::constant(MSG_SUCCESS);
    return ConversionResult{std::move(input_text), std::move(output_text), direction,          object_type,
                            input_form,            output_form,            status,             std::move(message),
                            std::move(notes)};
}

std::string_view row_value(const Row& row, std::string_view key) noexcept {
    const auto it = std::ranges::find(row, key, &RowEntry::key);
    return it == row.end() ? std::string_view() : std::string_view(it->value);
}

std::string joined_note(const ConversionResult& result) {
    std::string joined(result.message.view());
    for (const Text& note : result.notes) {
        joined += " | ";
        joined += note.view();
    }
    // An empty message leaves a separator in front of the first note; strip blanks and bars from both ends.
    const auto is_edge = [](char c) { return c == ' ' || c == '|'; };
    std::size_t begin = 0;
    while (begin < joined.size() && is_edge(joined[begin])) ++begin;
    std::size_t end = joined.size();
    while (end > begin && is_edge(joined[end - 1])) --end;
    return joined.substr(begin, end - begin);
}

Row result_to_row(const ConversionResult& result) {
    return Row{
        {"Eingabe", result.input_text},
        {"Status", std::string(result.status)},
        {"Richtung", std::string(result.direction)},
        {"Objektart", std::string(result.object_type)},
        {"Eingabeform", std::string(result.input_form)},
        {"Ausgabeform", std::string(result.output_form)},
        {"Ausgabe", result.output_text},
        {"Hinweis", joined_note(result)},
    };
}

}  // namespace mpc_packed
