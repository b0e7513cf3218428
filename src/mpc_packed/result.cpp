// Results, notes and the internal row.
#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "detail/result_builder.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {

Text::Text(std::string_view text) : size_(static_cast<std::uint32_t>(text.size())), owned_(!text.empty()) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("Text longer than 4 GiB");
    if (owned_) {
        char* copy = new char[size_];
        std::memcpy(copy, text.data(), size_);
        data_ = copy;
    }
}

Text::Text(const Text& other) : Text() {
    if (other.owned_) {
        *this = Text(other.view());
    } else {
        data_ = other.data_;
        size_ = other.size_;
    }
}

Text& Text::operator=(const Text& other) {
    if (this != &other) *this = Text(other);
    return *this;
}

std::ostream& operator<<(std::ostream& out, const Text& text) {
    return out << text.view();
}
std::ostream& operator<<(std::ostream& out, Term term) {
    return out << term.view();
}

NoteList::NoteList(std::initializer_list<Text> notes) {
    for (const Text& note : notes)
        push_back(note);
}

NoteList::NoteList(const NoteList& other)
    : first_(other.first_), rest_(other.rest_ ? std::make_unique<std::vector<Text>>(*other.rest_) : nullptr) {}

NoteList& NoteList::operator=(const NoteList& other) {
    if (this != &other) *this = NoteList(other);
    return *this;
}

void NoteList::push_back(Text note) {
    if (first_.is_none()) {
        first_ = std::move(note);
    } else {
        if (!rest_) rest_ = std::make_unique<std::vector<Text>>();
        rest_->push_back(std::move(note));
    }
}

bool operator==(const NoteList& a, const NoteList& b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

ConversionResult _result(std::string input_text, std::string output_text, Term direction, Term object_type,
                         Term input_form, Term output_form, Term status, Text message, NoteList notes) {
    if (message.empty()) message = Text::constant(MSG_SUCCESS);
    return ConversionResult{
        std::move(input_text), std::move(output_text), direction, object_type, input_form, output_form, status,
        std::move(message),    std::move(notes)};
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
    while (begin < joined.size() && is_edge(joined[begin]))
        ++begin;
    std::size_t end = joined.size();
    while (end > begin && is_edge(joined[end - 1]))
        --end;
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
