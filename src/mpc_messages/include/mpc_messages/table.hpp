// The codes of a result's fields: the keys of the internal row and the names of the display columns.
#pragma once

#include <cstdint>

namespace mpc_messages {

// The eight fields of the internal row, in its order. The German names are the row's keys.
enum class Field : std::uint8_t {
    input,
    status,
    direction,
    object_type,
    input_form,
    output_form,
    output,
    note,
    last_ = note
};

}  // namespace mpc_messages
