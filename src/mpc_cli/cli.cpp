// The console front end: collects designations, converts them and prints the result table.
#include "mpc_cli/cli.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <system_error>
#include <unordered_set>

#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"
#include "orvel/version.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#elif defined(_WIN32)
#include <io.h>
#endif

namespace mpc_cli {
namespace {

using mpc_messages::ConsoleText;

// An option's help: one text in both languages, which the German catalogue holds.
std::string_view help_text(ConsoleText code) {
    return mpc_messages::text(mpc_io::Language::de, code);
}

// Writes the tab-separated table in chunks of whole lines, so that a million rows cost no more than their bytes.
void print_table(const std::function<void(std::string_view)>& sink,
                 const std::vector<mpc_io::ConversionResult>& results, mpc_io::Language lang) {
    constexpr std::size_t CHUNK = 1 << 16;
    std::string buffer;
    buffer.reserve(CHUNK + 1024);
    // "\n" is the platform's line separator on a text stream: std::endl semantics without the flush.
    mpc_io::append_tab_separated(
        buffer, mpc_io::output_columns(lang), results.size(),
        [&](std::string& to, std::size_t row, std::size_t column) {
            mpc_io::append_cell_text(to, results[row], column, lang);
        },
        "\n",
        [&](std::string& bytes) {
            if (bytes.size() < CHUNK) return;
            sink(bytes);
            bytes.clear();
        });
    sink(buffer);
}

// A path as the bytes given, decoded for a message.
std::string display(const std::filesystem::path& path) {
    return mpc_packed::to_valid_utf8(path.string());
}

// "the input file FILE could not be read: reason" or "the result file FILE could not be written: reason", in
// the run's language.
std::string file_failure(const std::filesystem::filesystem_error& error, mpc_io::Language lang, bool writing) {
    return console_text(lang, writing ? ConsoleText::result_unwritable : ConsoleText::input_unreadable,
                        {{"file", display(error.path1())}, {"reason", error.code().message()}});
}

// True when descriptor `fd` is a terminal. The console's own streams count only when `stream` is the process's
// std::cout or std::cerr, so that a run into string streams never asks the process's descriptors.
bool is_terminal(int fd, const std::ostream* stream) {
    if (stream != nullptr && stream != &std::cout && stream != &std::cerr) return false;
#if defined(__unix__) || defined(__APPLE__)
    return ::isatty(fd) != 0;
#elif defined(_WIN32)
    return ::_isatty(fd) != 0;
#else
    return false;
#endif
}

// The run's stream for descriptor `fd`: `out` for 1, `err` for 2, none for the others.
std::ostream* stream_of(int fd, std::ostream& out, std::ostream& err) {
    return fd == 1 ? &out : fd == 2 ? &err : nullptr;
}

// Where the results go when they go to a descriptor (-o -, -o /dev/stdout, -o /dev/fd/3, ...): standard output
// and standard error through the run's streams, any other descriptor by the system's write. Bytes for a terminal
// pass through TerminalText first. A failed write throws std::system_error with the system's reason.
class DescriptorOutput {
public:
    DescriptorOutput(int fd, std::ostream& out, std::ostream& err)
        : fd_(fd), stream_(stream_of(fd, out, err)), terminal_(is_terminal(fd, stream_)) {}

    void write(std::string_view bytes) {
        if (!terminal_) return put(bytes);
        const std::string shown = escaper_.feed(bytes);
        put(shown);
    }
    void finish() {
        if (terminal_) put(escaper_.finish());
        if (stream_ != nullptr) {
            errno = 0;
            stream_->flush();
            if (!*stream_) throw std::system_error(errno, std::generic_category());
        }
    }

private:
    void put(std::string_view bytes) {
        if (stream_ != nullptr) {
            errno = 0;
            stream_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!*stream_) throw std::system_error(errno, std::generic_category());
            return;
        }
#if defined(__unix__) || defined(__APPLE__)
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw std::system_error(errno, std::generic_category());
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
#else
        throw std::system_error(ENOTSUP, std::generic_category());
#endif
    }

    int fd_;
    std::ostream* stream_;
    bool terminal_;
    TerminalText escaper_;
};

// "standard output", "standard error" or "descriptor 3", as the messages name where the results went.
std::string descriptor_name(int fd, mpc_io::Language lang) {
    if (fd == 1) return console_text(lang, ConsoleText::standard_output);
    if (fd == 2) return console_text(lang, ConsoleText::standard_error);
    return console_text(lang, ConsoleText::descriptor, {{"fd", std::to_string(fd)}});
}

// The line that tells why an input gave nothing to convert: how many candidates were rejected, if any.
std::string no_designation_found(const Options& options, const mpc_io::ImportReport& report, mpc_io::Language lang) {
    const std::string source = options.input == STANDARD_STREAM ? console_text(lang, ConsoleText::standard_input)
                                                                : mpc_packed::to_valid_utf8(report.source_name);
    const std::uint64_t rejected = report.rejected_count;
    const std::string why =
        rejected == 0
            ? console_text(lang, ConsoleText::no_candidates)
            : console_text(lang, rejected == 1 ? ConsoleText::rejected_candidate : ConsoleText::rejected_candidates,
                           {{"count", std::to_string(rejected)}});
    return console_text(lang, ConsoleText::no_designation, {{"source", source}, {"why", why}});
}

// "\x1b" or "\u202e": the escape of a byte or a code point, in lower-case hexadecimal.
void append_escape(std::string& out, std::string_view prefix, unsigned value, int digits) {
    constexpr char HEX[] = "0123456789abcdef";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += HEX[(value >> shift) & 0xF];
}

// The bytes a UTF-8 sequence takes by its lead byte, or 0 for a byte that leads none.
std::size_t sequence_length(unsigned char lead) noexcept {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::string terminal_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x20 && byte < 0x7F) {
            // The common case, taken a run at a time.
            const std::size_t start = pos;
            while (pos < text.size() && static_cast<unsigned char>(text[pos]) >= 0x20 &&
                   static_cast<unsigned char>(text[pos]) < 0x7F)
                ++pos;
            out.append(text, start, pos - start);
            continue;
        }
        if (byte < 0x80) {
            if (byte == '\t' || byte == '\n') {
                out += static_cast<char>(byte);
            } else {
                append_escape(out, "\\x", byte, 2);
            }
            ++pos;
            continue;
        }
        const mpc_packed::Utf8Sequence sequence = mpc_packed::utf8_sequence_at(text, pos);
        if (!sequence.valid) {
            for (std::size_t i = 0; i < sequence.length; ++i)
                append_escape(out, "\\x", static_cast<unsigned char>(text[pos + i]), 2);
            pos += sequence.length;
            continue;
        }
        std::size_t next = pos;
        const char32_t c = mpc_packed::next_code_point(text, next);
        const bool control = (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
        if (control) {
            append_escape(out, "\\u", static_cast<unsigned>(c), 4);
        } else {
            out.append(text, pos, next - pos);
        }
        pos = next;
    }
    return out;
}

std::string TerminalText::feed(std::string_view bytes) {
    pending_.append(bytes);
    // An unfinished sequence can only start in the last three bytes.
    std::size_t cut = pending_.size();
    for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
        const std::size_t at = pending_.size() - back;
        const auto byte = static_cast<unsigned char>(pending_[at]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back for its lead
        if (sequence_length(byte) > back) cut = at;
        break;
    }
    std::string shown = terminal_text(std::string_view(pending_).substr(0, cut));
    pending_.erase(0, cut);
    return shown;
}

std::string TerminalText::finish() {
    std::string shown = terminal_text(pending_);
    pending_.clear();
    return shown;
}

Parser build_parser(std::string_view program_name) {
    // Each option writes its own field; the choices admit only the names the parse functions know.
    std::vector<OptionSpec> options = {
        {.long_name = "--convert",
         .help = help_text(ConsoleText::help_convert),
         .set =
             [](Options& o, std::string&& value) {
                 if (!o.convert) o.convert.emplace();
                 o.convert->push_back(mpc_packed::to_valid_utf8(value));
             }},
        {.long_name = "--input",
         .short_name = "-i",
         .help = help_text(ConsoleText::help_input),
         .set = [](Options& o, std::string&& value) { o.input = std::move(value); }},
        {.long_name = "--output",
         .short_name = "-o",
         .help = help_text(ConsoleText::help_output),
         .set = [](Options& o, std::string&& value) { o.output = std::move(value); }},
        {.long_name = "--lang",
         .choices = {"de", "en"},
         .help = help_text(ConsoleText::help_lang),
         .set = [](Options& o, std::string&& value) { o.lang = mpc_io::parse_language(value); }},
        {.long_name = "--mode",
         .choices = {"auto", "pack", "unpack"},
         .help = help_text(ConsoleText::help_mode),
         .set =
             [](Options& o, std::string&& value) {
                 o.conversion.mode = mpc_packed::parse_mode(value).value_or(mpc_io::Mode::auto_);
             }},
        {.long_name = "--import-report",
         .takes_value = false,
         .help = help_text(ConsoleText::help_import_report),
         .set = [](Options& o, std::string&&) { o.import_report = true; }},
        {.long_name = "--extended",
         .takes_value = false,
         .help = help_text(ConsoleText::help_extended),
         .set = [](Options& o, std::string&&) { o.conversion.rules = mpc_io::RuleSet::extended; }},
        {.long_name = "--read-as",
         .choices = {mpc_io::READ_AS_NAMES.begin(), mpc_io::READ_AS_NAMES.end()},
         .help = help_text(ConsoleText::help_read_as),
         .set =
             [](Options& o, std::string&& value) {
                 o.read_as = mpc_io::read_as_from_name(value).value_or(mpc_io::ReadAs::judged);
             }},
        {.long_name = "--format",
         .choices = {RESULT_FORMATS.begin(), RESULT_FORMATS.end()},
         .help = help_text(ConsoleText::help_format),
         .set = [](Options& o, std::string&& value) { o.format = mpc_io::parse_result_format(value); }},
    };
    return Parser(std::string(program_name), std::string(help_text(ConsoleText::description)), std::move(options));
}

namespace {

// The import of --input: standard input for "-", otherwise the named file, read as --read-as says.
mpc_io::ImportRequest input_request(const Options& options, mpc_io::ImportGives gives) {
    return {.source = options.input == STANDARD_STREAM ? mpc_io::ImportSource(mpc_io::StandardInput{})
                                                       : mpc_io::ImportSource(std::filesystem::path(options.input)),
            .kind = options.read_as,
            .conversion = options.conversion,
            .gives = gives};
}

}  // namespace

Inputs collect_inputs(const Options& options) {
    Inputs inputs;
    if (options.convert) inputs.values = *options.convert;
    if (!options.input.empty()) {
        mpc_io::Import imported =
            mpc_io::import_designations(input_request(options, mpc_io::ImportGives::designations));
        inputs.values.insert(inputs.values.end(), std::make_move_iterator(imported.designations.begin()),
                             std::make_move_iterator(imported.designations.end()));
        inputs.reports.push_back(std::move(imported.report));
    }
    return inputs;
}

namespace {

// What collect_inputs gives, already converted: the results of the --convert values and the file's designations
// together, in order of first appearance without repeats across both, and the file's report. The file's
// designations come converted from the import, which converts each of them once.
struct Collected {
    std::size_t value_count = 0;  // --convert values and recognised file designations, as collect_inputs counts
    std::vector<mpc_io::ConversionResult> results;
    std::vector<mpc_io::ImportReport> reports;
};

Collected collect_results(const Options& options) {
    Collected collected;
    if (options.convert) {
        collected.value_count = options.convert->size();
        collected.results = mpc_io::convert_designations(*options.convert, options.conversion);
    }
    if (options.input.empty()) return collected;
    mpc_io::Import imported = mpc_io::import_designations(input_request(options, mpc_io::ImportGives::conversions));
    collected.value_count += imported.results.size();
    collected.reports.push_back(std::move(imported.report));
    if (collected.results.empty()) {
        collected.results = std::move(imported.results);
        return collected;
    }
    // A result's input text is the normal form it was made from: a file designation equal to a --convert value
    // gives no second row.
    std::unordered_set<std::string> given;
    for (const auto& result : collected.results)
        given.insert(result.input_text);
    for (auto& result : imported.results) {
        if (!given.contains(result.input_text)) collected.results.push_back(std::move(result));
    }
    return collected;
}

// The results of the input written to a result file as it is read: each new designation's row goes out as it is
// met, and no result is held. Taken where that gives the same bytes and messages as writing the file after the
// reading: an input without --convert values, into a file (a regular one, or a new one, which the result appears
// in only when all is written) in a format that streams.
bool streams_to_file(const Options& options, const std::optional<int>& descriptor) {
    if (options.input.empty() || options.convert || descriptor) return false;
    if (!mpc_io::ResultFileStream::streams(options.format.value_or(mpc_io::result_file_format(options.output))))
        return false;
    std::error_code failed;
    const auto type = std::filesystem::status(options.output, failed).type();
    return type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular;
}

class StreamedResults final : public mpc_io::ConversionStream {
public:
    explicit StreamedResults(const Options& options)
        : file_(options.output, options.lang, options.format.value_or(mpc_io::result_file_format(options.output))) {}
    void add(mpc_io::ConversionResult&& result) override {
        all_ok_ = all_ok_ && result.ok();
        file_.add(std::move(result));
    }
    void restart() override {
        file_.restart();
        all_ok_ = true;
    }
    void finish() { file_.finish(); }
    [[nodiscard]] bool all_ok() const noexcept { return all_ok_; }

private:
    mpc_io::ResultFileStream file_;
    bool all_ok_ = true;
};

}  // namespace

int main(std::string_view program_name, std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const Parser parser = build_parser(program_name);
    const ParseOutcome parsed = parser.parse(args);
    const mpc_io::Language lang = parsed.options.lang;
    // Everything on standard error comes from the program or quotes the input; a terminal sees it escaped.
    const bool err_terminal = is_terminal(2, &err);
    const auto tell = [&](std::string_view text) {
        if (err_terminal) {
            err << terminal_text(text);
        } else {
            err << text;
        }
        err << std::flush;
    };
    const auto complain = [&](const std::string& message) { tell(parser.program_name() + ": " + message + "\n"); };

    if (parsed.kind == ParseOutcome::Kind::error) {
        tell(parser.error_text(parsed.message, lang));
        return EXIT_USAGE;
    }
    if (parsed.kind == ParseOutcome::Kind::help || parsed.kind == ParseOutcome::Kind::version) {
        if (parsed.kind == ParseOutcome::Kind::help) {
            out << parser.help() << std::flush;
        } else {
            out << VERSION_NAME << ' ' << orvel::VERSION << '\n' << std::flush;
        }
        if (!out) {
            complain(console_text(lang, ConsoleText::help_unwritten));
            return EXIT_OUTPUT_FAILED;
        }
        return EXIT_ALL_OK;
    }
    const Options& options = parsed.options;

    // The results go to a descriptor for "-" and for a name of one (/dev/stdout, /dev/fd/3): written where the
    // descriptor stands, as the shell's redirection left it, never as a file renamed over what is behind it.
    const std::optional<int> descriptor = options.output.empty() || options.output == STANDARD_STREAM
                                              ? std::optional<int>(1)
                                              : mpc_io::named_descriptor(options.output);
    // Refused before anything is read: an ODS package or an HTML table is no text for a terminal.
    if (descriptor && (options.format == mpc_io::ResultFormat::ods || options.format == mpc_io::ResultFormat::xls) &&
        is_terminal(*descriptor, stream_of(*descriptor, out, err))) {
        const std::string format(mpc_io::result_format_name(*options.format));
        tell(parser.error_text(console_text(lang, ConsoleText::not_for_terminal, {{"format", format}}), lang));
        return EXIT_USAGE;
    }

    Collected inputs;
    std::optional<StreamedResults> streamed;
    try {
        if (streams_to_file(options, descriptor)) {
            streamed.emplace(options);
            mpc_io::ImportRequest request = input_request(options, mpc_io::ImportGives::conversions);
            request.stream = &*streamed;
            inputs.reports.push_back(mpc_io::import_designations(request).report);
            inputs.value_count = inputs.reports.back().recognized_count;
        } else {
            inputs = collect_results(options);
        }
    } catch (const mpc_io::ImportError& error) {
        complain(error.message(options.lang));
        return EXIT_INPUT_FAILED;
    } catch (const std::filesystem::filesystem_error& error) {
        complain(file_failure(error, lang, false));
        return EXIT_INPUT_FAILED;
    } catch (const std::bad_alloc&) {
        complain(console_text(lang, ConsoleText::input_too_large, {{"file", display(options.input)}}));
        return EXIT_INPUT_FAILED;
    }
    if (options.import_report) {
        std::string lines;
        for (const auto& report : inputs.reports)
            lines += report.source_name + ": " + report.summary(options.lang) + "\n";
        tell(lines);
    }
    if (inputs.value_count == 0) {
        // The help alone would not say whether the input was empty or an option mistyped.
        if (!inputs.reports.empty()) complain(no_designation_found(options, inputs.reports.back(), lang));
        out << parser.help() << std::flush;
        return EXIT_USAGE;
    }

    const auto& results = inputs.results;
    if (!descriptor) {
        try {
            if (streamed) {
                streamed->finish();
            } else if (!options.format) {
                mpc_io::write_table(options.output, results, options.lang);
            } else {
                mpc_io::write_table(options.output, results, options.lang, *options.format);
            }
        } catch (const std::filesystem::filesystem_error& error) {
            // Said in full: the system's "Too many links" would not tell the user what to do.
            if (error.code() == std::errc::too_many_links) {
                complain(console_text(lang, ConsoleText::result_hard_links, {{"file", display(options.output)}}));
            } else {
                complain(file_failure(error, lang, true));
            }
            return EXIT_OUTPUT_FAILED;
        } catch (const std::exception& error) {
            complain(console_text(lang, ConsoleText::result_unwritable,
                                  {{"file", display(options.output)}, {"reason", error.what()}}));
            return EXIT_OUTPUT_FAILED;
        }
    } else {
        DescriptorOutput target(*descriptor, out, err);
        try {
            const auto sink = [&](std::string_view bytes) { target.write(bytes); };
            if (!options.format) {
                print_table(sink, results, options.lang);
            } else {
                mpc_io::stream_table(sink, results, options.lang, *options.format);
            }
            target.finish();
        } catch (const std::system_error& error) {
            const int reason = error.code().value();
            complain(
                console_text(lang, ConsoleText::results_unwritten,
                             {{"target", descriptor_name(*descriptor, lang)},
                              {"reason", reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()}}));
            return EXIT_OUTPUT_FAILED;
        }
    }
    const bool all_ok = streamed ? streamed->all_ok() : std::ranges::all_of(results, &mpc_io::ConversionResult::ok);
    return all_ok ? EXIT_ALL_OK : EXIT_SOME_ERROR;
}

namespace {

// A signal that ends the process: the temporary file of a result file being written goes first, then the
// signal ends the process as it would have (its status 128 + the signal's number to a shell).
void end_on_signal(int signal) {
    mpc_io::remove_unfinished_files();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void clean_up_on_signals() {
#if defined(__unix__) || defined(__APPLE__)
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction action {};
        // A signal the process was started to ignore (nohup, a shell's background job) stays ignored.
        if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = end_on_signal;
        sigemptyset(&action.sa_mask);
        // Reset and not deferred: the raise() in the handler ends the process at once.
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(signal, &action, nullptr);
    }
#endif
}

}  // namespace

int main(std::string_view program_name, std::span<const std::string> args) {
    clean_up_on_signals();
    return main(program_name, args, std::cout, std::cerr);
}

}  // namespace mpc_cli
