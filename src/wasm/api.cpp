// The module's exported calls: whole lists over linear memory, so that a million designations cost a handful of
// calls and no call per value. Every call leaves its bytes in one output buffer that the caller reads through
// orvel_output and orvel_output_size before its next call.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "detail/readers.hpp"
#include "error.hpp"
#include "mpc_io/batch.hpp"
#include "mpc_io/export.hpp"
#include "mpc_io/import.hpp"
#include "mpc_io/input.hpp"
#include "mpc_io/lines.hpp"
#include "mpc_io/result_table.hpp"
#include "mpc_messages/names.hpp"

#define ORVEL_EXPORT(name) extern "C" __attribute__((export_name(#name)))

// The JavaScript side's progress call: bytes read and the file's size.
extern "C" __attribute__((import_module("orvel"), import_name("progress"))) void orvel_progress(double done,
                                                                                                double total);

namespace orvel_wasm {

mpc_io::Language language = mpc_io::Language::de;

namespace {

std::vector<mpc_io::ConversionResult> results;
// For each result of orvel_convert, the value whose text is the result's input text byte for byte, so that the
// caller reuses its own string; NO_SOURCE where there is none (a value with blanks to normalise, an import).
constexpr std::uint32_t NO_SOURCE = 0xFFFFFFFF;
std::vector<std::uint32_t> sources;
std::size_t line_count = 0;
std::string output;
Failure failure = Failure::none;
std::string failure_message;
std::string failure_code;

// The conversion a call's numbers ask for: mode 0 auto, 1 pack, 2 unpack; extended 0 the standard rules.
mpc_io::ConvertOptions conversion_of(int mode, int extended) {
    return {mode == 1   ? mpc_io::Mode::pack
            : mode == 2 ? mpc_io::Mode::unpack
                        : mpc_io::Mode::auto_,
            extended != 0 ? mpc_io::RuleSet::extended : mpc_io::RuleSet::standard};
}
mpc_io::Language language_of(int lang) {
    return lang == 1 ? mpc_io::Language::en : mpc_io::Language::de;
}

void start_call(int lang) {
    language = language_of(lang);
    failure = Failure::none;
    failure_message.clear();
    failure_code.clear();
    output.clear();
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += HEX[byte >> 4];
            out += HEX[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

void fail(Failure kind, std::string_view message) noexcept {
    failure = kind;
    failure_message.assign(message);
}
void fail_with_code(std::string_view code) noexcept {
    failure_code.assign(code);
}

}  // namespace orvel_wasm

using namespace orvel_wasm;

ORVEL_EXPORT(orvel_alloc) void* orvel_alloc(std::size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
ORVEL_EXPORT(orvel_free) void orvel_free(void* data) {
    std::free(data);
}
ORVEL_EXPORT(orvel_output) const char* orvel_output() {
    return output.data();
}
ORVEL_EXPORT(orvel_output_size) std::size_t orvel_output_size() {
    return output.size();
}
ORVEL_EXPORT(orvel_failure) int orvel_failure() {
    return static_cast<int>(failure);
}
ORVEL_EXPORT(orvel_failure_message) const char* orvel_failure_message() {
    return failure_message.c_str();
}
ORVEL_EXPORT(orvel_failure_message_size) std::size_t orvel_failure_message_size() {
    return failure_message.size();
}
ORVEL_EXPORT(orvel_failure_code) const char* orvel_failure_code() {
    return failure_code.c_str();
}
ORVEL_EXPORT(orvel_failure_code_size) std::size_t orvel_failure_code_size() {
    return failure_code.size();
}

// The codes of every result of the last call beside its texts, a line each: the message's code, a tab, the codes
// of the reasons an error quotes, a tab, the codes of the notes, the codes of a list separated by commas.
ORVEL_EXPORT(orvel_codes) void orvel_codes() {
    start_call(0);
    for (const mpc_io::ConversionResult& result : results) {
        output += mpc_messages::code_name(result.message.code);
        output += '\t';
        bool first = true;
        for (const mpc_messages::Reason reason : {result.message.first, result.message.second}) {
            if (reason == mpc_messages::Reason::none) continue;
            if (!first) output += ',';
            output += mpc_messages::code_name(reason);
            first = false;
        }
        output += '\t';
        for (std::size_t n = 0; n < result.notes.size(); ++n) {
            if (n > 0) output += ',';
            output += mpc_messages::code_name(result.notes[n]);
        }
        output += '\n';
    }
}

// Converts `count` values, each ended by a NUL byte, as --convert does with them; gives the number of results,
// or -1 when the bytes do not hold `count` values (a value with a NUL of its own).
ORVEL_EXPORT(orvel_convert)
int orvel_convert(const char* values, std::size_t size, std::size_t count, int mode, int extended) {
    start_call(0);
    std::vector<std::string_view> views;
    views.reserve(count);
    const std::string_view all(values, size);
    for (std::size_t start = 0; start < size;) {
        const std::size_t end = all.find('\0', start);
        if (end == std::string_view::npos) return -1;
        views.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (views.size() != count) return -1;
    results = mpc_io::convert_designation_views(views, conversion_of(mode, extended));
    // The results come in the order of their first values: value i is result k's first when its normal form is
    // result k's input text, and the k before it were met earlier.
    sources.assign(results.size(), NO_SOURCE);
    std::size_t next = 0;
    for (std::size_t i = 0; i < views.size() && next < results.size(); ++i) {
        const std::string& text = results[next].input_text;
        if (views[i] == text) {
            sources[next++] = static_cast<std::uint32_t>(i);
        } else if (mpc_io::normalize_designation_text(views[i]) == text) {
            ++next;
        }
    }
    return static_cast<int>(results.size());
}

// Converts the lines of a text (split as the import splits plain lists) as values; gives the number of results.
// orvel_line_count then gives the lines that are not blank, which the page's status counts as the window does.
ORVEL_EXPORT(orvel_convert_lines)
int orvel_convert_lines(const char* text, std::size_t size, int mode, int extended) {
    start_call(0);
    std::vector<std::string_view> lines = mpc_io::split_lines({text, size});
    line_count = static_cast<std::size_t>(
        std::ranges::count_if(lines, [](std::string_view line) { return !mpc_io::is_blank_line(line); }));
    results = mpc_io::convert_designation_views(std::move(lines), conversion_of(mode, extended));
    sources.assign(results.size(), NO_SOURCE);
    return static_cast<int>(results.size());
}
ORVEL_EXPORT(orvel_line_count) std::size_t orvel_line_count() {
    return line_count;
}

// Imports the file `name` whose bytes are given, as --input does, and converts its designations; gives the number
// of results and leaves the import report, as JSON, in the output. `decompressed`: the bytes are those of a
// compressed file (named with its compression's extension) after decompression, which the caller did.
ORVEL_EXPORT(orvel_import)
int orvel_import(const char* name, std::size_t name_size, const char* bytes, std::size_t size, int mode, int extended,
                 int lang, int decompressed) {
    start_call(lang);
    const std::string given(name, name_size);
    const std::string file = decompressed != 0 ? mpc_io::judged_name(given).native() : given;
    set_file(file, bytes, size);
    mpc_io::Import imported =
        mpc_io::import_designations({.source = std::filesystem::path(file),
                                     .conversion = conversion_of(mode, extended),
                                     .gives = mpc_io::ImportGives::conversions,
                                     .progress = [](std::uint64_t done, std::uint64_t total) {
                                         orvel_progress(static_cast<double>(done), static_cast<double>(total));
                                         return true;
                                     }});
    set_file({}, nullptr, 0);
    results = std::move(imported.results);
    sources.assign(results.size(), NO_SOURCE);
    mpc_io::ImportReport& report = imported.report;
    if (decompressed != 0) report.source_name = mpc_io::detail::display_name(given);
    output += "{\"source\":";
    append_json_string(output, report.source_name);
    output += ",\"format\":";
    append_json_string(output, report.format_name(language));
    output += ",\"rowsRead\":" + std::to_string(report.rows_read);
    output += ",\"candidatesFound\":" + std::to_string(report.candidates_found);
    output += ",\"recognized\":" + std::to_string(report.recognized_count);
    output += ",\"duplicatesRemoved\":" + std::to_string(report.duplicates_removed);
    output += ",\"rejected\":" + std::to_string(report.rejected_count);
    output += ",\"rejectedExamples\":[";
    for (std::size_t i = 0; i < report.rejected_examples.size(); ++i) {
        if (i > 0) output += ',';
        append_json_string(output, report.rejected_examples[i]);
    }
    output += "],\"summary\":";
    append_json_string(output, report.summary(language));
    // Both languages' summaries, for a page that switches language after the import.
    output += ",\"summaries\":{\"de\":";
    append_json_string(output, report.summary(mpc_io::Language::de));
    output += ",\"en\":";
    append_json_string(output, report.summary(mpc_io::Language::en));
    output += "}}";
    return static_cast<int>(results.size());
}

// The six cells of every result of the last call in a language, made so that a million results cost the caller
// few strings of its own to make. The output holds four 32-bit counts (results, distinct texts of the other
// columns, bytes of text, 0), the text, zero bytes up to a multiple of four, then five arrays of a 32-bit number
// per result: its source value (NO_SOURCE: none) and the numbers of its status, direction, object type and note
// among the distinct texts. The text holds, each followed by a LF: the input of every result without a source, the
// output of every result, and the distinct texts. No cell holds a LF: an input is in normal form, with every run
// of white space one blank.
ORVEL_EXPORT(orvel_cells) void orvel_cells(int lang) {
    start_call(lang);
    const std::size_t count = results.size();
    std::vector<std::uint32_t> numbers(5 * count);
    std::copy(sources.begin(), sources.end(), numbers.begin());
    std::vector<std::string> distinct;
    std::unordered_map<std::string, std::uint32_t> number_of;
    output.assign(16, '\0');
    for (std::size_t r = 0; r < count; ++r) {
        if (sources[r] == NO_SOURCE) {
            output += results[r].input_text;
            output += '\n';
        }
    }
    const auto number_for = [&](const std::string& text) {
        const auto [at, added] = number_of.try_emplace(text, static_cast<std::uint32_t>(distinct.size()));
        if (added) distinct.push_back(text);
        return at->second;
    };
    // Status, direction and object type are words of a small vocabulary: their cell's number is kept per word.
    std::vector<std::pair<const char*, std::uint32_t>> words[3];
    std::string cell;
    std::uint32_t previous_note = 0;
    for (std::size_t r = 0; r < count; ++r) {
        const mpc_io::ConversionResult& result = results[r];
        output += result.output_text;
        output += '\n';
        const mpc_packed::Term terms[3] = {result.status, result.direction, result.object_type};
        for (std::size_t c = 0; c < 3; ++c) {
            const char* word = terms[c].view().data();
            const auto known = std::ranges::find(words[c], word, &std::pair<const char*, std::uint32_t>::first);
            std::uint32_t number = 0;
            if (known != words[c].end()) {
                number = known->second;
            } else {
                cell.clear();
                mpc_io::append_cell_text(cell, result, c + 1, language);
                number = number_for(cell);
                words[c].emplace_back(word, number);
            }
            numbers[(c + 1) * count + r] = number;
        }
        // Neighbouring rows mostly share their note: the previous row's number is tried before the map.
        cell.clear();
        mpc_io::append_cell_text(cell, result, 5, language);
        if (r == 0 || distinct[previous_note] != cell) previous_note = number_for(cell);
        numbers[4 * count + r] = previous_note;
    }
    for (const std::string& text : distinct) {
        output += text;
        output += '\n';
    }
    const std::uint32_t header[4] = {static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(distinct.size()),
                                     static_cast<std::uint32_t>(output.size() - 16), 0};
    std::memcpy(output.data(), header, sizeof header);
    output.resize((output.size() + 3) & ~std::size_t{3}, '\0');
    const std::size_t at = output.size();
    output.resize(at + numbers.size() * sizeof(std::uint32_t));
    std::memcpy(output.data() + at, numbers.data(), numbers.size() * sizeof(std::uint32_t));
}

// The results of the last call as a result file of a format (the order of RESULT_FORMAT_NAMES), as
// orvel-cli --format writes it.
ORVEL_EXPORT(orvel_render) void orvel_render(int format, int lang) {
    start_call(lang);
    const mpc_io::TableSource table{
        mpc_io::output_columns(language), results.size(),
        [](std::size_t row, std::size_t column) { return mpc_io::cell_text(results[row], column, language); }};
    output = mpc_io::render_format(table, static_cast<mpc_io::ResultFormat>(format));
}
