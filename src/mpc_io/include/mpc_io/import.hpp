// The import pipeline: the choice of reader, recognition, de-duplication and the report of what a file held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mpc_io/language.hpp"
#include "mpc_messages/import.hpp"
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
// - a compressed file may expand to ImportRequest::max_expanded_bytes, DEFAULT_MAX_EXPANDED_BYTES unless set;
//   more ends the import with ImportError (expanded_too_large).
inline constexpr std::size_t MAX_CANDIDATE_BYTES = 64 * 1024;
inline constexpr std::uint64_t MAX_DISTINCT_BYTES = std::uint64_t{2} << 30;
inline constexpr std::uint64_t MAX_HELD_INPUT_BYTES = std::uint64_t{2} << 30;
inline constexpr std::size_t LONG_LINE_KEPT_BYTES = std::size_t{4} << 20;
inline constexpr std::uint64_t DEFAULT_MAX_EXPANDED_BYTES = std::uint64_t{64} << 30;
// The nesting depth beyond which a JSON or XML document is refused as too deep (ImportError too_deep).
inline constexpr std::size_t MAX_DOCUMENT_DEPTH = 1000;

// The key of each kind of file in a report, and the code its name is rendered from.
struct FormatLabel {
    std::string_view key;
    mpc_messages::FileKind kind;
};
inline constexpr std::array<FormatLabel, 7> FORMAT_LABELS = {{
    {"json", mpc_messages::FileKind::json},
    {"xml", mpc_messages::FileKind::xml},
    {"obs80", mpc_messages::FileKind::obs80},
    {"ades_table", mpc_messages::FileKind::ades_table},
    {"table", mpc_messages::FileKind::table},
    {"text", mpc_messages::FileKind::text},
    {"mpcorb", mpc_messages::FileKind::mpcorb},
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

// The kinds a file can be read as instead of being judged by its name and content.
enum class ReadAs { judged, json, xml, obs80, table, text, mpcorb };
inline constexpr std::array<std::string_view, 6> READ_AS_NAMES = {"json", "xml", "obs80", "table", "text", "mpcorb"};
// "json" gives ReadAs::json and so on; any other text nothing.
std::optional<ReadAs> read_as_from_name(std::string_view name) noexcept;

// Standard input as the source of an import. It has no name to judge by: only its content (or the kind asked
// for) decides, and the report names it "-".
struct StandardInput {
    friend bool operator==(const StandardInput&, const StandardInput&) = default;
};
// Bytes in memory (kept by the caller until the import returns), read as the file `name` would be: judged by the
// name and the content, named by it in the report and in errors. They are read as they stand, never decompressed.
struct FileInMemory {
    std::string_view bytes;
    std::filesystem::path name;
};
// A named file (compressed, a pipe or a device included), standard input, or a file's bytes in memory.
using ImportSource = std::variant<std::filesystem::path, StandardInput, FileInMemory>;

// Takes the conversions of an import as they are made.
class ConversionStream {
public:
    virtual void add(mpc_packed::ConversionResult&& result) = 0;
    // The reading starts afresh (a compressed text that turns out to be a table further on): what came so far
    // does not count.
    virtual void restart() = 0;

protected:
    ~ConversionStream() = default;
};

// What an import gives besides its report and its rejected candidates.
enum class ImportGives {
    designations,  // the recognised designations
    conversions,   // their conversions, as the request's conversion asks
};

// One import: what is read and how, what it gives, and whom it tells how far it got.
struct ImportRequest {
    ImportSource source = {};
    // The kind the source is read as; ReadAs::judged: by the file's extension, then its content.
    ReadAs kind = ReadAs::judged;
    // Recognition converts in mode auto under conversion.rules; the conversions an import gives follow both.
    mpc_packed::ConvertOptions conversion = {};
    ImportGives gives = ImportGives::designations;
    // Where set, the conversions go to it one at a time as the source is read and none is kept (the result's
    // designations and results stay empty, whatever `gives` says): the same conversions in the same order.
    ConversionStream* stream = nullptr;
    // Called on the importing thread when the source is open, then every few thousand candidates, and at the end,
    // with the bytes read so far and the source's size (bytes_done stays 0 where the reader cannot tell).
    // Returning false stops the import with ImportCancelled. Empty: no calls.
    std::function<bool(std::uint64_t bytes_done, std::uint64_t bytes_total)> progress = {};
    // The most bytes a compressed file may expand to.
    std::uint64_t max_expanded_bytes = DEFAULT_MAX_EXPANDED_BYTES;
};

// A candidate the import did not recognise, as a full report lists it.
struct RejectedCandidate {
    std::string text;        // its normal form (a candidate too long to be a designation cut as in the examples)
    std::uint64_t line = 0;  // the line of the file it stands on, from 1; 0 where the reader does not tell
    friend bool operator==(const RejectedCandidate&, const RejectedCandidate&) = default;
};
// How many distinct rejected candidates an import keeps for a full report; the rest are only counted.
inline constexpr std::size_t REJECTED_KEPT = 1000;

// What an import found.
struct Import {
    ImportReport report;
    // ImportGives::designations: the recognised designations, distinct, in order of first appearance.
    std::vector<std::string> designations;
    // ImportGives::conversions: their conversions in that order, convert_designations of the designations. In
    // mode auto these are the conversions that recognised them: no designation is converted twice.
    std::vector<mpc_packed::ConversionResult> results;
    // The first REJECTED_KEPT distinct rejected candidates in order of first appearance; report.rejected_count
    // counts them all.
    std::vector<RejectedCandidate> rejected;
};

// Thrown by an import whose progress callback asked it to stop.
class ImportCancelled : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "import cancelled"; }
};

// Reads the source's candidates with the reader its kind (or its name, then its content) chooses, recognises,
// de-duplicates and counts them. Memory grows with the number of distinct candidates, not with the source's
// length. A compressed file is decompressed while it is read, and a named pipe, a device or standard input is
// read as a stream too; the line readers (observation lines, plain text, the orbit catalogue) take a stream in
// pieces, while tables, JSON and XML hold its text whole, up to the limits above. Throws ImportError for a source
// that cannot be understood (a damaged compressed file names the file and the offset in its compressed bytes; a
// file that changed while it was read fails as changed), std::filesystem::filesystem_error for one that cannot be
// read, and ImportCancelled.
Import import_designations(const ImportRequest& request);

}  // namespace mpc_io
