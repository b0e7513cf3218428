// The import pipeline: the choice of reader, recognition, de-duplication and the report of what a file held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mpc_io/language.hpp"
#include "mpc_packed/convert.hpp"

namespace mpc_io {

// The extension of a path's last component: lower-cased, point included, from its last point on; empty when the
// name has no point or its last point is its first or last character.
std::string file_extension(const std::filesystem::path& path);

// Limits that keep an import of unreasonable input from exhausting memory:
// - a candidate longer than MAX_CANDIDATE_BYTES is rejected without being normalised or converted (no
//   designation comes near that length), and its report example is cut to its first 64 characters and "…";
// - the distinct candidates kept for recognition and counting may take MAX_DISTINCT_BYTES in all; a file with
//   more ends the import with ImportError (too_large) instead of growing without bound;
// - what an import holds of a stream (standard input, a pipe, a decompressed file) or of a file that cannot be
//   mapped may take MAX_HELD_INPUT_BYTES: a table, JSON or XML document read whole, and a single line. More ends
//   the import with ImportError (input_too_large). Lines are otherwise taken a few MiB at a time, and of a line
//   longer than MAX_CANDIDATE_BYTES only its first LONG_LINE_KEPT_BYTES are kept, the rest skipped as it is read;
// - a compressed file may expand to ImportOptions::max_expanded_bytes, DEFAULT_MAX_EXPANDED_BYTES unless set;
//   more ends the import with ImportError (expanded_too_large).
inline constexpr std::size_t MAX_CANDIDATE_BYTES = 64 * 1024;
inline constexpr std::uint64_t MAX_DISTINCT_BYTES = std::uint64_t{2} << 30;
inline constexpr std::uint64_t MAX_HELD_INPUT_BYTES = std::uint64_t{2} << 30;
inline constexpr std::size_t LONG_LINE_KEPT_BYTES = std::size_t{4} << 20;
inline constexpr std::uint64_t DEFAULT_MAX_EXPANDED_BYTES = std::uint64_t{64} << 30;

struct FormatLabel {
    std::string_view key;
    std::string_view de;
    std::string_view en;
};
inline constexpr std::array<FormatLabel, 7> FORMAT_LABELS = {{
    {"json", "JSON", "JSON"},
    {"xml", "XML/ADES XML", "XML/ADES XML"},
    {"obs80", "OBS80", "OBS80"},
    {"ades_table", "ADES-Tabelle", "ADES table"},
    {"table", "Tabelle", "table"},
    {"text", "Text", "text"},
    {"mpcorb", "MPCORB", "MPCORB"},
}};

// What one import found. An immutable value.
struct ImportReport {
    std::string source_name;  // the file's name without its folders
    std::string format_key;   // one of the keys of FORMAT_LABELS
    std::uint64_t rows_read = 0;
    std::uint64_t candidates_found = 0;               // candidates whose normal form is not empty, repeats included
    std::uint64_t recognized_count = 0;               // distinct recognised designations
    std::uint64_t duplicates_removed = 0;             // recognised candidates dropped as repeats
    std::uint64_t rejected_count = 0;                 // distinct candidates not recognised
    std::vector<std::string> rejected_examples = {};  // the first three of them

    // The label of the format in a language.
    [[nodiscard]] std::string_view format_name(Language lang = Language::de) const;
    // The one-sentence summary in a language.
    [[nodiscard]] std::string summary(Language lang = Language::de) const;
    friend bool operator==(const ImportReport&, const ImportReport&) = default;
};

struct CandidateRead {
    std::vector<std::string> candidates;
    std::string format_key;
    std::uint64_t rows_read = 0;
};
// How an import recognises and converts designations, and whom it tells how far it got.
struct ImportOptions {
    // Recognition converts in mode auto under conversion.rules; the conversions an import gives follow both.
    mpc_packed::ConvertOptions conversion = {};
    // Called on the importing thread when the file is open, then every few thousand candidates, and at the end,
    // with the bytes read so far and the file's size (bytes_done stays 0 where the reader cannot tell). Returning
    // false stops the import with ImportCancelled. Empty: no calls.
    std::function<bool(std::uint64_t bytes_done, std::uint64_t bytes_total)> progress = {};
    // The most bytes a compressed file may expand to.
    std::uint64_t max_expanded_bytes = DEFAULT_MAX_EXPANDED_BYTES;
};

// Chooses the reader by the extension, then by the content, and reads the file's candidates.
CandidateRead read_candidates_for_report(const std::filesystem::path& path, const ImportOptions& options = {});

// A candidate the import did not recognise, as a full report lists it.
struct RejectedCandidate {
    std::string text;        // its normal form (a candidate too long to be a designation cut as in the examples)
    std::uint64_t line = 0;  // the line of the file it stands on, from 1; 0 where the reader does not tell
    friend bool operator==(const RejectedCandidate&, const RejectedCandidate&) = default;
};
// How many distinct rejected candidates an import keeps for a full report; the rest are only counted.
inline constexpr std::size_t REJECTED_KEPT = 1000;

struct ImportResult {
    std::vector<std::string> designations;  // recognised, distinct, in order of first appearance
    ImportReport report;
};

// An import with what a full report shows beside the summary.
struct DetailedImport {
    ImportResult imported;
    // The first REJECTED_KEPT distinct rejected candidates in order of first appearance;
    // imported.report.rejected_count counts them all.
    std::vector<RejectedCandidate> rejected;
};

// Thrown by an import whose progress callback asked it to stop.
class ImportCancelled : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "import cancelled"; }
};

// Reads a file's recognised designations and reports what was found. Memory grows with the number of distinct
// candidates, not with the file's length.
ImportResult read_designations_with_report(const std::filesystem::path& path, const ImportOptions& options = {});
std::vector<std::string> read_designations(const std::filesystem::path& path, const ImportOptions& options = {});
// The same import, with the rejected candidates kept for a full report.
DetailedImport read_designations_in_detail(const std::filesystem::path& path, const ImportOptions& options = {});

struct ConvertedImport {
    std::vector<mpc_packed::ConversionResult> results;
    ImportReport report;
    std::vector<RejectedCandidate> rejected;  // as DetailedImport keeps them
};
// The conversions of a file's recognised designations, in order of first appearance, and the report:
// convert_designations of read_designations_with_report's designations as options.conversion asks, made in one
// pass. In mode auto the conversions that recognised the designations are the results; no designation is
// converted twice.
ConvertedImport import_and_convert(const std::filesystem::path& path, const ImportOptions& options = {});

// Takes the conversions of import_and_stream as they are made.
class ConversionStream {
public:
    virtual void add(mpc_packed::ConversionResult&& result) = 0;
    // The reading starts afresh (a compressed text that turns out to be a table further on): what came so far
    // does not count.
    virtual void restart() = 0;

protected:
    ~ConversionStream() = default;
};
// import_and_convert's results handed to `stream` one at a time as the file is read, none of them kept: the same
// results in the same order, and the report.
ImportReport import_and_stream(const std::filesystem::path& path, const ImportOptions& options,
                               ConversionStream& stream);

}  // namespace mpc_io
