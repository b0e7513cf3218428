// A text as one word of a POSIX shell's command line, for the tests that run the built programs through the shell.
#pragma once

#include <string>
#include <string_view>

namespace orvel_test {

// `text` in single quotes, each single quote inside written as '\''.
inline std::string shell_quote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace orvel_test
