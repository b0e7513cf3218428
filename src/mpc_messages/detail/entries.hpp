// The shape of a catalogue: per kind of code a table of texts in the order of the enum, checked at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "mpc_messages/codec.hpp"
#include "mpc_messages/console.hpp"
#include "mpc_messages/import.hpp"
#include "mpc_messages/table.hpp"
#include "mpc_messages/window.hpp"

namespace mpc_messages::detail {

template <typename Code>
struct Entry {
    Code code;
    std::string_view text;
};

// An entry of a catalogue other than the German one that is rendered as the German catalogue renders it.
inline constexpr std::string_view AS_GERMAN{};

template <typename Code>
inline constexpr std::size_t code_count = static_cast<std::size_t>(Code::last_) + 1;

// A language's texts of one kind of code. A table that leaves a code out has a default entry in its place,
// which in_code_order refuses.
template <typename Code>
using Table = std::array<Entry<Code>, code_count<Code>>;

// True when entry i of `table` is the text of code i, for every code.
template <typename Code>
consteval bool in_code_order(const Table<Code>& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (static_cast<std::size_t>(table[i].code) != i) return false;
    }
    return true;
}

struct Mnemonic {
    WindowText code;
    char letter;
};

struct Catalogue {
    std::span<const Entry<Term>, code_count<Term>> terms;
    std::span<const Entry<Message>, code_count<Message>> messages;
    std::span<const Entry<Note>, code_count<Note>> notes;
    std::span<const Entry<Check>, code_count<Check>> checks;
    std::span<const Entry<Reason>, code_count<Reason>> reasons;
    std::span<const Entry<Field>, code_count<Field>> fields;
    std::span<const Entry<ImportProblem>, code_count<ImportProblem>> import_problems;
    std::span<const Entry<FileKind>, code_count<FileKind>> file_kinds;
    std::span<const Entry<ImportText>, code_count<ImportText>> import_texts;
    std::span<const Entry<Field>, code_count<Field>> field_help;
    std::span<const Entry<WindowText>, code_count<WindowText>> window_texts;
    std::span<const Entry<ConsoleText>, code_count<ConsoleText>> console_texts;
    std::span<const Mnemonic> mnemonics;
};

extern const Catalogue GERMAN;
extern const Catalogue ENGLISH;

}  // namespace mpc_messages::detail
