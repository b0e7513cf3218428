// The result files: text, CSV, JSON, XML, ODS and an HTML table named .xls.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mpc_io/language.hpp"
#include "mpc_packed/result.hpp"

namespace mpc_io {

using mpc_packed::ConversionResult;
using mpc_packed::Row;

// The platform's line separator, which the text, JSON, XML and HTML files use.
#ifdef _WIN32
inline constexpr std::string_view LINE_END = "\r\n";
#else
inline constexpr std::string_view LINE_END = "\n";
#endif

// A table to write: column names and a cell text for every row and column.
struct TableSource {
    const Columns& columns;
    std::size_t row_count;
    std::function<std::string(std::size_t row, std::size_t column)> cell;
};

// The formats of a result file; txt is tab-separated text.
enum class ResultFormat { txt, csv, json, xml, ods, xls };
// Their names, in the order of the enum: the extensions and the values of the console's --format.
inline constexpr std::array<std::string_view, 6> RESULT_FORMAT_NAMES = {"txt", "csv", "json", "xml", "ods", "xls"};
// The format of a name of RESULT_FORMAT_NAMES, or none.
constexpr std::optional<ResultFormat> parse_result_format(std::string_view name) noexcept {
    for (std::size_t i = 0; i < RESULT_FORMAT_NAMES.size(); ++i) {
        if (RESULT_FORMAT_NAMES[i] == name) return static_cast<ResultFormat>(i);
    }
    return std::nullopt;
}
constexpr std::string_view result_format_name(ResultFormat format) noexcept {
    return RESULT_FORMAT_NAMES[static_cast<std::size_t>(format)];
}
// The bytes of a result file in a format.
std::string render_format(const TableSource& table, ResultFormat format);
// The format of a result file named `path`: that of its extension, or for a compressed name (".gz", ".bz2",
// ".xz", ".zst") that of the name before it ("res.csv.gz" is CSV).
ResultFormat result_file_format(const std::filesystem::path& path);

// Writes the results as the file's name says (result_file_format), in a language. A name that ends in ".gz",
// ".bz2", ".xz" or ".zst" gets the file compressed in that format.
void write_table(const std::filesystem::path& path, std::span<const ConversionResult> results,
                 Language lang = Language::de);
// The same in a format given, whatever the name's extension; a compression's extension still compresses.
void write_table(const std::filesystem::path& path, std::span<const ConversionResult> results, Language lang,
                 ResultFormat format);
// The same, telling `on_written(n)` of every piece of n bytes that reached the file (compressed bytes, for a
// compressed name): a caller follows the writing, and ends it by throwing from `on_written`, which leaves the target
// as it was and removes the temporary file.
void write_table(const std::filesystem::path& path, std::span<const ConversionResult> results, Language lang,
                 ResultFormat format, const std::function<void(std::size_t)>& on_written);
// Writes a table of display cells as the file's name says (result_file_format); a name that ends in ".gz",
// ".bz2", ".xz" or ".zst" gets the file compressed in that format.
void write_table(const std::filesystem::path& path, const TableSource& table);
// The bytes the result file of `format` holds, passed to `sink` in order as they are made (about a mebibyte at
// a time), so that no large table stands whole in memory. Rethrows what `sink` throws.
void stream_table(const std::function<void(std::string_view)>& sink, std::span<const ConversionResult> results,
                  Language lang, ResultFormat format);

// A result file written as its results come, for a front end that converts a file's designations as it reads
// them: the results are taken in blocks, whose rows are made on threads of their own and written in order, so that
// neither the results nor the file stand whole in memory at once. The file holds the bytes write_table gives for the same
// results, and like it goes through a SafeFileWriter (a name of a compression compresses): the target changes
// only in finish(). The file is opened with the first block of results or in finish(), whichever comes first.
// Not for ODS, whose package states the content's size before the content.
class ResultFileStream {
public:
    ResultFileStream(std::filesystem::path path, Language lang, ResultFormat format);
    // Without finish(), the target stays as it was.
    ~ResultFileStream();
    ResultFileStream(const ResultFileStream&) = delete;
    ResultFileStream& operator=(const ResultFileStream&) = delete;

    static constexpr bool streams(ResultFormat format) noexcept { return format != ResultFormat::ods; }

    void add(ConversionResult&& result);
    // Forgets every result added so far, as if none had been.
    void restart();
    // Writes the rest and puts the file in place. Throws what writing threw, as write_table would have.
    void finish();
    [[nodiscard]] std::size_t size() const noexcept { return count_; }

private:
    class Writer;
    std::filesystem::path path_;
    Language lang_;
    ResultFormat format_;
    std::unique_ptr<Writer> writer_;
    std::vector<ConversionResult> block_;
    std::size_t count_ = 0;
};

}  // namespace mpc_io
