// Checks shared by the codec tests: a building block's outcome is either a value or an error with its message,
// and a result is compared with one written out as it is shown, its message and notes in German words.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "mpc_messages/catalogue.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {

// The error message of an outcome, or the empty text for a value.
template <typename T>
std::string error_of(const Expected<T>& result) {
    return result ? std::string() : result.error().message();
}

// Success rows name a value and no error, error rows an error; the value is compared only when both succeeded.
template <typename T, typename U>
void expect_outcome(const Expected<T>& got, const U& value, std::string_view error) {
    EXPECT_EQ(error_of(got), error);
    if (got && error.empty()) {
        EXPECT_EQ(*got, value);
    }
}

// A message or note as a test writes it: its German words, or a code that the German catalogue words.
struct Said {
    std::string text;
    Said(std::string_view words) : text(words) {}                             // NOLINT(google-explicit-constructor)
    Said(const char* words) : text(words) {}                                  // NOLINT(google-explicit-constructor)
    Said(MessageCode code) : text(mpc_messages::text(Language::de, code)) {}  // NOLINT(google-explicit-constructor)
    Said(Note code) : text(mpc_messages::text(Language::de, code)) {}         // NOLINT(google-explicit-constructor)
};

// A result as it is shown in German: every field as text.
struct Shown {
    std::string input, output;
    Term direction, object_type, input_form, output_form, status;
    std::string message;
    std::vector<std::string> notes;
    friend bool operator==(const Shown&, const Shown&) = default;
};

inline Shown shown(const ConversionResult& r) {
    Shown s{r.input_text, r.output_text,    r.direction, r.object_type, r.input_form, r.output_form,
            r.status,     r.message_text(), {}};
    for (const Note note : r.notes)
        s.notes.emplace_back(mpc_messages::text(Language::de, note));
    return s;
}
inline bool operator==(const ConversionResult& r, const Shown& s) {
    return shown(r) == s;
}

// A result with every field spelled out, built without the code under test.
inline Shown result(std::string_view input, std::string_view output, Term direction, Term object_type, Term input_form,
                    Term output_form, Term status, const Said& message, const std::vector<Said>& notes = {}) {
    Shown s{std::string(input),
            std::string(output),
            direction,
            object_type,
            input_form,
            output_form,
            status,
            message.text,
            {}};
    for (const Said& note : notes)
        s.notes.push_back(note.text);
    return s;
}

[[maybe_unused]] inline void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{input \"" << s.input << "\", output \"" << s.output << "\", " << s.direction << ", " << s.object_type
        << ", " << s.input_form << " -> " << s.output_form << ", " << s.status << ", \"" << s.message << "\", notes [";
    for (const std::string& note : s.notes)
        *os << '"' << note << "\" ";
    *os << "]}";
}
[[maybe_unused]] inline void PrintTo(const ConversionResult& r, std::ostream* os) {
    PrintTo(shown(r), os);
}

}  // namespace mpc_packed
