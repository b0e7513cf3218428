// The line splitter: the lines and their boundaries cover the text exactly, and no line holds a boundary.
#include "fuzz_common.hpp"
#include "mpc_io/detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = mpc_packed::to_valid_utf8(fuzz::bytes(data, size));
    const auto lines = mpc_io::split_lines(text);
    std::size_t covered = 0;
    for (const std::string_view line : lines) {
        fuzz::check(line.data() >= text.data() && line.data() + line.size() <= text.data() + text.size(),
                    "lines are views into the text");
        fuzz::check(static_cast<std::size_t>(line.data() - text.data()) >= covered, "lines in order");
        covered = static_cast<std::size_t>(line.data() - text.data()) + line.size();
        for (const char c : line) {
            fuzz::check(c != '\n' && c != '\r' && c != '\v' && c != '\f' && c != '\x1c' && c != '\x1d' && c != '\x1e',
                        "no ASCII boundary inside a line");
        }
        fuzz::check(line.find("\xC2\x85") == std::string_view::npos &&
                        line.find("\xE2\x80\xA8") == std::string_view::npos &&
                        line.find("\xE2\x80\xA9") == std::string_view::npos,
                    "no Unicode boundary inside a line");
        (void)mpc_io::is_blank_line(line);
        (void)mpc_io::detail::is_comment_line(line);
    }
    return 0;
}
