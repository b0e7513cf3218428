// Results, their quoted values, notes and messages, and the internal row.
#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "detail/result_builder.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {

QuotedValues::QuotedValues(std::string_view joined) {
    if (joined.empty()) return;
    if (joined.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("values above 4 GiB");
    const auto size = static_cast<std::uint32_t>(joined.size());
    data_ = new char[sizeof size + size];
    std::memcpy(data_, &size, sizeof size);
    std::memcpy(data_ + sizeof size, joined.data(), size);
}

QuotedValues::QuotedValues(std::initializer_list<std::string_view> values) {
    std::string joined;
    for (const std::string_view value : values)
        joined.append(value).push_back('\0');
    *this = QuotedValues(std::string_view(joined));
}

char* QuotedValues::copy_of(const char* data) {
    std::uint32_t size = 0;
    std::memcpy(&size, data, sizeof size);
    char* copy = new char[sizeof size + size];
    std::memcpy(copy, data, sizeof size + size);
    return copy;
}

QuotedValues QuotedValues::joined(const QuotedValues& more) const {
    return QuotedValues(std::string_view(std::string(view()).append(more.view())));
}

std::string_view QuotedValues::view() const noexcept {
    if (data_ == nullptr) return {};
    std::uint32_t size = 0;
    std::memcpy(&size, data_, sizeof size);
    return {data_ + sizeof size, size};
}

NoteList::NoteList(std::initializer_list<Note> notes) {
    for (const Note note : notes)
        push_back(note);
}

void NoteList::push_back(Note note) {
    if (size_ == CAPACITY) throw std::length_error("more notes than a result holds");
    notes_[size_++] = note;
}

bool operator==(const NoteList& a, const NoteList& b) noexcept {
    return std::ranges::equal(a, b);
}

std::ostream& operator<<(std::ostream& out, Term term) {
    return out << term.view();
}

void ConversionResult::append_message_text(std::string& out, Language lang) const {
    mpc_messages::append_message(out, lang, message.code, message.first, message.second, quoted.view());
}

std::string ConversionResult::message_text(Language lang) const {
    std::string text;
    append_message_text(text, lang);
    return text;
}

std::string ConversionError::message(Language lang) const {
    std::string text;
    mpc_messages::append_reason(text, lang, reason, values.view());
    return text;
}

ConversionResult _result(std::string input_text, std::string output_text, Term direction, Term object_type,
                         Term input_form, Term output_form, Term status, Message message, NoteList notes) {
    if (message.empty()) message = MSG_SUCCESS;
    return ConversionResult{std::move(input_text),
                            std::move(output_text),
                            {},
                            direction,
                            object_type,
                            input_form,
                            output_form,
                            status,
                            std::move(message),
                            notes};
}

std::string_view row_value(const Row& row, std::string_view key) noexcept {
    const auto it = std::ranges::find(row, key, &RowEntry::key);
    return it == row.end() ? std::string_view() : std::string_view(it->value);
}

void append_joined_note(std::string& out, const ConversionResult& result, Language lang) {
    const std::size_t start = out.size();
    result.append_message_text(out, lang);
    for (const Note note : result.notes)
        out.append(" | ").append(mpc_messages::text(lang, note));
    // An empty message leaves a separator in front of the first note; strip blanks and bars from both ends.
    const auto is_edge = [](char c) { return c == ' ' || c == '|'; };
    std::size_t begin = start;
    while (begin < out.size() && is_edge(out[begin]))
        ++begin;
    std::size_t end = out.size();
    while (end > begin && is_edge(out[end - 1]))
        --end;
    out.resize(end);
    out.erase(start, begin - start);
}

std::string joined_note(const ConversionResult& result, Language lang) {
    std::string joined;
    append_joined_note(joined, result, lang);
    return joined;
}

Row result_to_row(const ConversionResult& result) {
    using mpc_messages::Field;
    const auto key = [](Field field) { return mpc_messages::text(Language::de, field); };
    return Row{
        {key(Field::input), result.input_text},
        {key(Field::status), std::string(result.status)},
        {key(Field::direction), std::string(result.direction)},
        {key(Field::object_type), std::string(result.object_type)},
        {key(Field::input_form), std::string(result.input_form)},
        {key(Field::output_form), std::string(result.output_form)},
        {key(Field::output), result.output_text},
        {key(Field::note), joined_note(result)},
    };
}

}  // namespace mpc_packed
