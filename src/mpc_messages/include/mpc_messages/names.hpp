// The name of each code that other programs see (Python, the npm package): the enumerator's name, which stays
// when a catalogue rewords the code's text.
#pragma once

#include <string_view>

#include "mpc_messages/codec.hpp"
#include "mpc_messages/import.hpp"

namespace mpc_messages {

std::string_view code_name(Message code) noexcept;
std::string_view code_name(Note code) noexcept;
std::string_view code_name(Reason code) noexcept;
std::string_view code_name(ImportProblem code) noexcept;

}  // namespace mpc_messages
