// The builder the chain rows and their tests make results with.
#pragma once

#include <string>

#include "mpc_packed/result.hpp"

namespace mpc_packed {

// Builds a chain result: the fields as given, except that an empty message becomes the message of success.
ConversionResult _result(std::string input_text, std::string output_text, Term direction, Term object_type,
                         Term input_form, Term output_form, Term status = STATUS_OK, Message message = {},
                         NoteList notes = {});

}  // namespace mpc_packed
