// The option parser: argparse's conventions (unique prefixes of long options, "--opt=value", usage line and
// "prog: error: ..." on rejection), written out because no portable C++ library keeps them.
#include <algorithm>
#include <array>

#include "mpc_cli/cli.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_cli {
namespace {

// Shared by usage() and help(). With the help texts starting at column 24, 56 columns remain for
// each of their lines.
constexpr std::size_t HELP_WIDTH = 80;
constexpr std::size_t HELP_COLUMN = 24;  // where the help texts start
// The options every parser has besides its own: they print and end the run.
constexpr std::array<std::string_view, 2> BUILT_IN_OPTIONS = {"--help", "--version"};

// Width of a text on a terminal, counted in code points.
std::size_t display_width(std::string_view text) {
    // A letter such as "ü" takes two bytes in UTF-8 but one column, so a byte count would wrap and
    // pad lines with umlauts too early.
    return mpc_packed::count_code_points(text);
}

// Works on a to z and "-" alone, so the bytes of a multi-byte UTF-8 character pass through
// unchanged and no locale plays a part.
std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : (c == '-' ? '_' : c);
    return out;
}

// "CONVERT" for --convert, or "{de,en}" for an option with choices.
std::string metavar(const OptionSpec& option) {
    // Drops the leading "--", so the long name must have at least those two characters; substr
    // throws on a shorter one.
    if (option.choices.empty()) return upper_ascii(option.long_name.substr(2));
    std::string out = "{";
    for (std::size_t i = 0; i < option.choices.size(); ++i) {
        if (i > 0) out += ',';
        out += option.choices[i];
    }
    return out + "}";
}

// "--input/-i" as errors name an option.
std::string option_names(const OptionSpec& option) {
    std::string out(option.long_name);
    if (!option.short_name.empty()) out.append("/").append(option.short_name);
    return out;
}

// Words of `text` wrapped to lines of at most `width` columns.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t space = text.find(' ', pos);
        const std::string_view word = text.substr(pos, space == std::string_view::npos ? text.npos : space - pos);
        pos = space == std::string_view::npos ? text.size() : space + 1;
        // Two blanks in a row give an empty word between them; skipping it collapses runs of
        // blanks into one.
        if (word.empty()) continue;
        // The 1 is the joining blank. At width 56, a line of 50 columns still takes a word of 5
        // (50 + 1 + 5 = 56), while a word of 6 starts a new line. The test for an empty line keeps
        // an overlong first word from pushing a blank line.
        if (!line.empty() && display_width(line) + 1 + display_width(word) > width) {
            lines.push_back(std::move(line));
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// True when an argument reads as an option rather than a value: it starts with "-", is not a negative number
// and holds no blank (argparse's rule, so "-5" and "-1 x" stay values).
bool looks_like_option(std::string_view arg) {
    // A lone "-" counts as a value, which is what lets the standard stream be named in the
    // argument after an option.
    if (arg.size() < 2 || arg[0] != '-') return false;
    const std::string_view body = arg.substr(1);
    // "-5" and "-.5" pass as numbers; "-1.2.3" has two points and "-." has no digit, so both read
    // as options.
    const bool negative_number = std::ranges::all_of(body, [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) &&
                                 std::ranges::count(body, '.') <= 1 && body != ".";
    if (negative_number) return false;
    return arg.find(' ') == std::string_view::npos;
}

// Arguments arrive as raw bytes, so they are made valid UTF-8 before they go into a message.
std::string quote(std::string_view text) {
    return "'" + mpc_packed::to_valid_utf8(text) + "'";
}

// The parser's own words in the run's language.
using mpc_messages::ConsoleText;

// The long options a "--name" given on the command line names: the one it spells out, or all it is a prefix of.
std::vector<std::string_view> long_matches(std::string_view name, const std::vector<OptionSpec>& options) {
    // An empty result means an unknown name, more than one entry an ambiguous prefix. The built-in
    // options take part, so a prefix shared with one of them is ambiguous too. The bare name "--",
    // as in "--=x", is a prefix of every long option.
    std::vector<std::string_view> matches;
    for (const std::string_view long_name : BUILT_IN_OPTIONS) {
        // A name spelled out in full wins at once and drops the prefixes found so far, so an
        // option stays reachable even if its name begins another one's.
        if (long_name == name) return {long_name};
        if (long_name.starts_with(name)) matches.push_back(long_name);
    }
    for (const OptionSpec& o : options) {
        if (o.long_name == name) return {o.long_name};
        if (o.long_name.starts_with(name)) matches.push_back(o.long_name);
    }
    return matches;
}

}  // namespace

std::string console_text(mpc_io::Language lang, mpc_messages::ConsoleText code,
                         std::initializer_list<mpc_messages::Named> values) {
    return mpc_messages::filled(mpc_messages::text(lang, code), values);
}

// The specs hold string views, so the names, choices and help texts behind them must outlive the
// parser.
Parser::Parser(std::string program_name, std::string description, std::vector<OptionSpec> options)
    : program_name_(std::move(program_name)), description_(std::move(description)), options_(std::move(options)) {}

std::string Parser::usage(mpc_io::Language lang) const {
    const std::string prefix = console_text(lang, ConsoleText::usage) + program_name_;
    std::vector<std::string> parts = {"[-h]"};
    for (const OptionSpec& option : options_) {
        std::string part = "[" + std::string(option.long_name);
        if (option.takes_value) part += " " + metavar(option);
        parts.push_back(part + "]");
    }
    std::string out = prefix;
    std::size_t column = display_width(prefix);
    // One blank longer than the prefix, which is the column where the first part starts.
    // Continuation lines are padded one blank less because each part brings its own leading blank,
    // so all lines align.
    const std::string indent(column + 1, ' ');
    for (const std::string& part : parts) {
        // At column 70 a part of 9 just fits (70 + 1 + 9 = 80) and one of 10 wraps. The second
        // condition holds only once a part stands on the line, so a part too wide for any line
        // does not leave an empty line before it.
        if (column + 1 + display_width(part) > HELP_WIDTH && column > indent.size()) {
            out += "\n" + indent.substr(0, indent.size() - 1);
            column = indent.size() - 1;
        }
        out += " " + part;
        column += 1 + display_width(part);
    }
    return out + "\n";
}

// The languages are fixed here, so --lang does not change the help: the usage line is English, the
// catalogue texts are German, and the option texts come from the specs.
std::string Parser::help() const {
    std::string out = usage(mpc_io::Language::en) + "\n";
    for (const std::string& line : wrap(description_, HELP_WIDTH))
        out += line + "\n";
    out += "\noptions:\n";
    // Writes one option. The line ends come with the wrapped lines of `text`, so an option needs a
    // help text that is not empty.
    const auto entry = [&out](const std::string& names, std::string_view text) {
        std::string head = "  " + names;
        const auto lines = wrap(text, HELP_WIDTH - HELP_COLUMN);
        // At least two blanks must separate names and text. "  --convert CONVERT" is 19 wide and
        // is padded by 5 to column 24; names wider than 22 with their indent stand alone, and the
        // text starts on the next line.
        if (display_width(head) + 2 <= HELP_COLUMN) {
            head.append(HELP_COLUMN - display_width(head), ' ');
        } else {
            head += "\n" + std::string(HELP_COLUMN, ' ');
        }
        out += head;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) out += std::string(HELP_COLUMN, ' ');
            out += lines[i] + "\n";
        }
    };
    entry("-h, --help", mpc_messages::text(mpc_io::Language::de, ConsoleText::help_help));
    for (const OptionSpec& option : options_) {
        const std::string value = option.takes_value ? " " + metavar(option) : "";
        std::string names = std::string(option.long_name) + value;
        if (!option.short_name.empty()) names += ", " + std::string(option.short_name) + value;
        entry(names, option.help);
    }
    out += mpc_messages::text(mpc_io::Language::de, ConsoleText::exit_statuses);
    return out;
}

std::string Parser::error_text(std::string_view message, mpc_io::Language lang) const {
    return usage(lang) +
           console_text(lang, ConsoleText::error_line, {{"program", program_name_}, {"message", message}}) + "\n";
}

// Reports nothing itself: unknown, ambiguous or incomplete options are passed over and left for
// parse() to reject.
mpc_io::Language Parser::language_of(std::span<const std::string> args) const {
    // Every long option's valid value is set on options of its own, so that --lang reads as parse() reads it.
    Options scratch;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--") break;
        // Steps over one-dash options and plain values, so only long options can set the language
        // here.
        if (!arg.starts_with("--")) continue;
        const std::size_t equals = arg.find('=');
        const auto matches = long_matches(arg.substr(0, equals), options_);
        if (matches.size() != 1) continue;
        const auto option = std::ranges::find(options_, matches.front(), &OptionSpec::long_name);
        // --help and --version are matched but are not among options_, so they are passed over and
        // a --lang after them still counts.
        if (option == options_.end() || !option->takes_value) continue;
        // Stays empty when no value follows. A choice list without an empty entry then rejects it,
        // and an option without choices changes nothing but `scratch`.
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size() && !looks_like_option(args[i + 1])) {
            value = args[++i];
        }
        if (option->choices.empty() || std::ranges::find(option->choices, value) != option->choices.end())
            option->set(scratch, std::string(value));
    }
    return scratch.lang;
}

// One pass from left to right. A bad option, --help or --version ends it at once, while
// unrecognized arguments are gathered and reported last, so "foo --help" still gives the help.
ParseOutcome Parser::parse(std::span<const std::string> args) const {
    ParseOutcome outcome;
    Options& options = outcome.options;
    // Known before the first error, so that every message of the run is in the language --lang asks for.
    options.lang = language_of(args);
    const mpc_io::Language lang = options.lang;
    std::vector<std::string> unrecognized;

    // Returns a copy of the outcome, whose options may already hold values from earlier arguments.
    const auto fail = [&outcome](std::string message) {
        outcome.kind = ParseOutcome::Kind::error;
        outcome.message = std::move(message);
        return outcome;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // Everything after "--" is positional, and this parser has no positional arguments.
            unrecognized.insert(unrecognized.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        // Also ensures that arg[1] exists for the test below.
        if (arg.size() < 2 || arg[0] != '-') {
            unrecognized.push_back(arg);
            continue;
        }

        // Find the option and a value given in the same argument.
        const OptionSpec* option = nullptr;
        bool is_help = false;
        std::optional<std::string> attached;
        if (arg[1] == '-') {
            // Splits at the first "=", so "--output=a=b" gives "a=b". "--output=" attaches an
            // empty value, which counts as given.
            const std::size_t equals = arg.find('=');
            const std::string_view name = std::string_view(arg).substr(0, equals);
            if (equals != std::string::npos) attached = arg.substr(equals + 1);
            const std::vector<std::string_view> matches = long_matches(name, options_);
            if (matches.size() > 1) {
                std::string list;
                for (std::string_view m : matches)
                    list += (list.empty() ? "" : ", ") + std::string(m);
                return fail(console_text(lang, ConsoleText::ambiguous_option,
                                         {{"option", mpc_packed::to_valid_utf8(name)}, {"matches", list}}));
            }
            if (matches.empty()) {
                unrecognized.push_back(arg);
                continue;
            }
            if (matches.front() == "--version") {
                if (attached)
                    return fail(console_text(lang, ConsoleText::unexpected_value,
                                             {{"option", "--version"}, {"value", quote(*attached)}}));
                outcome.kind = ParseOutcome::Kind::version;
                return outcome;
            }
            is_help = matches.front() == "--help";
            for (const OptionSpec& o : options_) {
                if (o.long_name == matches.front()) option = &o;
            }
        } else {
            const std::string_view short_name = std::string_view(arg).substr(0, 2);
            // "-ifile" and "-i=file" both give "file". Short switches cannot be bundled, since
            // whatever follows the letter is taken as its value.
            if (arg.size() > 2) attached = arg.substr(arg[2] == '=' ? 3 : 2);
            is_help = short_name == "-h";
            for (const OptionSpec& o : options_) {
                if (!o.short_name.empty() && o.short_name == short_name) option = &o;
            }
            if (!is_help && option == nullptr) {
                unrecognized.push_back(arg);
                continue;
            }
        }

        // Has to come before `option` is used: for the help it can still be null. Past this block
        // it points to a spec, because unknown names have already been skipped.
        if (is_help) {
            if (attached)
                return fail(console_text(lang, ConsoleText::unexpected_value,
                                         {{"option", "-h/--help"}, {"value", quote(*attached)}}));
            outcome.kind = ParseOutcome::Kind::help;
            return outcome;
        }
        if (!option->takes_value) {
            if (attached)
                return fail(console_text(lang, ConsoleText::unexpected_value,
                                         {{"option", option_names(*option)}, {"value", quote(*attached)}}));
            option->set(options, {});
            continue;
        }

        std::string value;
        // An attached value is not tested for looking like an option, so "--convert=-x" works
        // where "--convert -x" is rejected.
        if (attached) {
            value = *attached;
        } else if (i + 1 < args.size() && !looks_like_option(args[i + 1])) {
            // Moves past the value, so that the loop does not read it again as an argument of its
            // own.
            value = args[++i];
        } else {
            return fail(console_text(lang, ConsoleText::value_expected, {{"option", option_names(*option)}}));
        }
        // The comparison is exact, including case, and comes before set(), which therefore sees
        // only listed values when there are choices.
        if (!option->choices.empty() && std::ranges::find(option->choices, value) == option->choices.end()) {
            std::string choices;
            for (std::string_view c : option->choices)
                choices += (choices.empty() ? "" : ", ") + quote(c);
            return fail(
                console_text(lang, ConsoleText::invalid_choice,
                             {{"option", option_names(*option)}, {"value", quote(value)}, {"choices", choices}}));
        }

        // Called for each occurrence, so it is up to set() whether a repeated option adds to the
        // earlier value or replaces it.
        option->set(options, std::move(value));
    }

    // Reached only when no other error ended the loop; all leftovers go into one message,
    // separated by blanks.
    if (!unrecognized.empty()) {
        std::string list;
        for (const std::string& a : unrecognized)
            list += (list.empty() ? "" : " ") + mpc_packed::to_valid_utf8(a);
        return fail(console_text(lang, ConsoleText::unrecognized, {{"arguments", list}}));
    }
    return outcome;
}

}  // namespace mpc_cli
