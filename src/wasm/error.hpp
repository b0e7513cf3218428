// Why the last exported call failed, for the JavaScript side to read after the trap that ended it.
#pragma once

#include <cstddef>
#include <string_view>

#include "mpc_io/language.hpp"

namespace orvel_wasm {

enum class Failure : int {
    none = 0,
    input = 1,             // the file could not be read or understood; the message says why, in the language
    needs_xml_parser = 2,  // an XML document the quick reader cannot decide
    memory = 3,            // more than the module's memory holds
    internal = 4,          // anything else; the message names the type thrown
};

// The language of the call under way, for the messages of its failures.
extern mpc_io::Language language;

void fail(Failure failure, std::string_view message) noexcept;
// The code of an input failure that has one: the name of an ImportError's problem.
void fail_with_code(std::string_view code) noexcept;
// The in-memory file the import reads; `data` must outlive the reading.
void set_file(std::string_view name, const char* data, std::size_t size);

}  // namespace orvel_wasm
