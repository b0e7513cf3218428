// Codes rendered as text: each language's catalogue (de.cpp, en.cpp) holds one text per code, and the rules here
// put texts together. Values that a text names ("{number}") are filled in where the text is made.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "mpc_messages/codec.hpp"
#include "mpc_messages/console.hpp"
#include "mpc_messages/import.hpp"
#include "mpc_messages/language.hpp"
#include "mpc_messages/table.hpp"
#include "mpc_messages/window.hpp"

namespace mpc_messages {

// The catalogue's text of a code, with its "{name}" places unfilled.
std::string_view text(Language lang, Term code) noexcept;
std::string_view text(Language lang, Message code) noexcept;
std::string_view text(Language lang, Note code) noexcept;
std::string_view text(Language lang, Check code) noexcept;
std::string_view text(Language lang, Reason code) noexcept;
std::string_view text(Language lang, Field code) noexcept;
std::string_view text(Language lang, ImportProblem code) noexcept;
std::string_view text(Language lang, FileKind code) noexcept;
std::string_view text(Language lang, ImportText code) noexcept;
std::string_view text(Language lang, WindowText code) noexcept;
std::string_view text(Language lang, ConsoleText code) noexcept;
// The letter of a button's or menu's Alt key, or '\0' for a text without one.
char mnemonic(Language lang, WindowText code) noexcept;
// The help of a field's column heading; empty for a field the window shows no column of.
std::string_view help(Language lang, Field code) noexcept;

// A value that a text names: "{name}" is replaced by `value`.
struct Named {
    std::string_view name;
    std::string_view value;
};
// Appends `text` to `out` with each "{name}" of `values` filled in, in one pass: a value is never searched for
// names itself, and a place that none of them names stays as it is written.
void append_named(std::string& out, std::string_view text, std::span<const Named> values);
// The same as a new text.
std::string filled(std::string_view text, std::initializer_list<Named> values);

// Appends the text of `reason` in `lang` with its values filled in. `values` hold, each ended by a NUL byte, the
// reason's values in the order its German text names them, then possibly more; gives back those left over.
std::string_view append_reason(std::string& out, Language lang, Reason reason, std::string_view values);

// Appends the text of a result's message. An error quotes both reasons:
// "{lead} {first check}: {first reason}. {second check}: {second reason}.", with the checks in the order the mode
// ran them; `values` are the values of the first reason, then those of the second.
void append_message(std::string& out, Language lang, Message code, Reason first, Reason second,
                    std::string_view values);

}  // namespace mpc_messages
