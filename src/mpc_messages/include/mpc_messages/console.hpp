// The codes of the console's texts: the help, the option parser's words and the messages on standard error.
#pragma once

#include <cstdint>

namespace mpc_messages {

enum class ConsoleText : std::uint8_t {
    description,
    help_help,
    help_convert,
    help_input,
    help_output,
    help_lang,
    help_mode,
    help_import_report,
    help_extended,
    help_read_as,
    help_format,
    exit_statuses,
    usage,
    error_line,
    ambiguous_option,
    unexpected_value,
    value_expected,
    invalid_choice,
    unrecognized,
    input_unreadable,
    input_too_large,
    result_unwritable,
    result_hard_links,
    results_unwritten,
    standard_output,
    standard_error,
    descriptor,
    help_unwritten,
    not_for_terminal,
    no_designation,
    standard_input,
    no_candidates,
    rejected_candidates,
    rejected_candidate,
    last_ = rejected_candidate
};

}  // namespace mpc_messages
