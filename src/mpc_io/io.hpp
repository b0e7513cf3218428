// Batch conversion and the result table (normal forms, de-duplication, recognition, conversion of a list in one
// mode, the six-column rows in German or English) and the import of designations from files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ranges>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "mpc_packed/codec.hpp"

namespace mpc_io {

using mpc_packed::ConversionResult;
using mpc_packed::RuleSet;

// ---------------------------------------------------------------------------------------------------------------
// Column names and English wording

using Columns = std::array<std::string_view, 6>;
inline constexpr Columns COLUMNS_DE = {"Eingabe", "Status", "Richtung", "Objektart", "Ausgabe", "Hinweis"};
inline constexpr Columns COLUMNS_EN = {"Input", "Status", "Direction", "Object type", "Output", "Note"};
// The keys of the internal row whose values fill the six columns, position by position.
inline constexpr Columns INTERNAL_COLUMNS = {"Eingabe", "Status", "Richtung", "Objektart", "Ausgabe", "Hinweis"};

struct Translation {
    std::string_view de;
    std::string_view en;
};
// English names of the object types.
inline constexpr std::array<Translation, 6> TYPE_EN = {{
    {"nummerierter Kleinplanet", "numbered minor planet"},
    {"provisorischer Kleinplanet", "provisional minor planet"},
    {"Komet", "comet"},
    {"nummerierter periodischer Komet", "numbered periodic comet"},
    {"Planetensatellit", "planetary satellite"},
    {"nummeriertes interstellares Objekt", "numbered interstellar object"},
}};
// The first four replacements of translate_note, in the order they are applied.
inline constexpr std::array<Translation, 4> MESSAGE_EN = {{
    {"Umwandlung erfolgreich.", "Conversion successful."},
    {"Packed und ungepackt sind hier identisch.", "Packed and unpacked are identical here."},
    {"Eingabe war bereits packed; unverändert ausgegeben.", "Input was already packed; returned unchanged."},
    {"Eingabe war bereits ungepackt; unverändert ausgegeben.", "Input was already unpacked; returned unchanged."},
}};
// The replacements that follow MESSAGE_EN.
inline constexpr std::array<Translation, 7> NOTE_EN = {{
    {"Nicht sicher umwandelbar.", "Not safely convertible."},
    {"Nicht sicher packbar.", "Not safely packable."},
    {"Nicht sicher entpackbar.", "Not safely unpackable."},
    {"Nicht als gültige MPC packed designation behandeln.", "Do not treat as a valid MPC packed designation."},
    {"Packed-Prüfung", "packed check"},
    {"Unpacked-Prüfung", "unpacked check"},
    {"Erweiterte MPC-Form.", "Extended MPC form."},
}};

// True for the language code "en"; every other code means German.
constexpr bool is_english(std::string_view lang) noexcept {
    return lang == "en";
}

// ---------------------------------------------------------------------------------------------------------------
// Normal form, de-duplication and recognition

// The text with every run of white space replaced by one blank and none at either end; case is kept.
std::string normalize_designation_text(std::string_view item);

namespace detail {
// An open-addressing index of distinct texts that the caller keeps in a list of its own: a million designations
// cost one flat array of slots, not a million nodes.
class TextIndex {
public:
    // Prepares for `count` texts without growing on the way.
    void reserve(std::size_t count);
    // True after indexing `text` as number `size` when none of the `size` texts indexed so far equals it;
    // `text_at(i)` gives text number i of the caller's list.
    template <typename TextAt>
    bool insert(std::string_view text, std::size_t size, TextAt&& text_at) {
        return insert_hashed(text, hash_of(text), size, text_at);
    }
    // The same with the text's hash_of already known.
    template <typename TextAt>
    bool insert_hashed(std::string_view text, std::uint32_t hash, std::size_t size, TextAt&& text_at) {
        // At most half full, so that a probe ends soon.
        if (2 * (size + 1) > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        for (; slots_[i].index_plus_one != 0; i = (i + 1) & mask) {
            if (slots_[i].hash == hash && text_at(slots_[i].index_plus_one - 1) == text) return false;
        }
        slots_[i] = {hash, static_cast<std::uint32_t>(size + 1)};
        return true;
    }

    static std::uint32_t hash_of(std::string_view text) noexcept {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
    }
    // Asks the processor to fetch the slot where a text of that hash is looked up first.
    void prefetch(std::uint32_t hash) const noexcept {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index_plus_one = 0;  // 0 marks a free slot
    };
    void grow();
    void rehash(std::size_t slots);  // `slots` is a power of two
    std::vector<Slot> slots_;
};
}  // namespace detail

// Collects the distinct non-empty normal forms of texts in order of first appearance.
class UniqueTexts {
public:
    // Prepares for `count` texts without growing on the way.
    void reserve(std::size_t count);
    // Adds the normal form of `item`; false when it is empty or was seen before.
    bool add(std::string_view item);
    // Adds a text that is already in normal form.
    bool add_normalized(std::string normal_form);
    [[nodiscard]] std::size_t size() const noexcept { return items_.size(); }
    [[nodiscard]] const std::vector<std::string>& items() const noexcept { return items_; }
    [[nodiscard]] std::vector<std::string> take() && { return std::move(items_); }

private:
    detail::TextIndex index_;
    std::vector<std::string> items_;
};

// The distinct non-empty normal forms of `items`, in order of first appearance.
template <std::ranges::input_range R>
std::vector<std::string> unique_preserve(R&& items) {
    UniqueTexts unique;
    if constexpr (std::ranges::sized_range<R>) unique.reserve(std::ranges::size(items));
    for (const auto& item : items)
        unique.add(std::string_view(item));
    return std::move(unique).take();
}

// True when the normal form of `item` is not empty and its automatic conversion under `rules` is ok (status "ok"
// or "ambiguous"), whatever mode a later conversion uses.
bool is_recognized_designation(std::string_view item, RuleSet rules = RuleSet::standard);

// The distinct normal forms of the recognised items, in order of first appearance.
template <std::ranges::input_range R>
std::vector<std::string> recognized_designations(R&& items, RuleSet rules = RuleSet::standard) {
    UniqueTexts unique;
    for (const auto& item : items) {
        if (is_recognized_designation(std::string_view(item), rules)) unique.add(std::string_view(item));
    }
    return std::move(unique).take();
}

// ---------------------------------------------------------------------------------------------------------------
// Batch conversion

using Converter = ConversionResult (*)(std::string_view);

// "pack" gives convert_force_pack, "unpack" convert_force_unpack, every other mode convert_auto; under the
// extended rules each of them with RuleSet::extended.
Converter converter_for_mode(std::string_view mode, RuleSet rules = RuleSet::standard) noexcept;

// Converts the distinct non-empty normal forms of `values` in order of first appearance: one result per distinct
// value, whose input text is the normal form.
std::vector<ConversionResult> convert_normalized(std::span<const std::string> normal_forms,
                                                 std::string_view mode = "auto", RuleSet rules = RuleSet::standard);

// The distinct non-empty normal forms of values in order of first appearance, each held as the input text of the
// result it becomes (a result's input text is the normal form it was made from), so that a million values cost
// one record each and no second copy of their texts.
class PendingResults {
public:
    void reserve(std::size_t count);
    void add(std::string_view value);
    // Converts every distinct value in `mode` under `rules`, on every core when there are many.
    std::vector<ConversionResult> convert(std::string_view mode, RuleSet rules = RuleSet::standard) &&;

private:
    detail::TextIndex index_;
    std::vector<ConversionResult> results_;
    std::string scratch_;
};

// The same over views of values that outlive the call, on every core where there are many.
std::vector<ConversionResult> convert_designation_views(std::vector<std::string_view> values,
                                                        std::string_view mode = "auto",
                                                        RuleSet rules = RuleSet::standard);

template <std::ranges::input_range R>
std::vector<ConversionResult> convert_designations(R&& values, std::string_view mode = "auto",
                                                   RuleSet rules = RuleSet::standard) {
    if constexpr (std::ranges::sized_range<R> && std::is_lvalue_reference_v<std::ranges::range_reference_t<R>>) {
        std::vector<std::string_view> views;
        views.reserve(std::ranges::size(values));
        for (const auto& value : values)
            views.emplace_back(value);
        return convert_designation_views(std::move(views), mode, rules);
    } else {
        PendingResults pending;
        if constexpr (std::ranges::sized_range<R>) pending.reserve(std::ranges::size(values));
        for (const auto& value : values)
            pending.add(std::string_view(value));
        return std::move(pending).convert(mode, rules);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Result table

using mpc_packed::Row;
using mpc_packed::RowEntry;

// The English text of a German note: the replacements of MESSAGE_EN and NOTE_EN applied in order.
std::string translate_note(std::string_view note);

// The six column names of a language.
const Columns& output_columns(std::string_view lang) noexcept;

// The value of display column `column` (0 to 5) of a result in a language, without building a row.
std::string cell_text(const ConversionResult& result, std::size_t column, std::string_view lang);
// cell_text appended to `out`: writers of many rows reuse one buffer instead of making a text per cell.
void append_cell_text(std::string& out, const ConversionResult& result, std::size_t column, std::string_view lang);

// Internal rows, or in English the six keys of INTERNAL_COLUMNS with translated object type and note.
std::vector<Row> rows_from_results(std::span<const ConversionResult> results, std::string_view lang = "de");

// Rows keyed by the language's six column names, in column order.
std::vector<Row> display_rows(std::span<const ConversionResult> results, std::string_view lang = "de");

// ---------------------------------------------------------------------------------------------------------------
// Reading files

// A file that could be read but not understood: bytes that are not UTF-8 where UTF-8 is required, a malformed
// JSON or XML document, a document nested too deep. Failures of the file system itself are
// std::filesystem::filesystem_error.
class ImportError : public std::runtime_error {
public:
    enum class Kind {
        invalid_utf8,  // strict reading met bytes that are not UTF-8
        invalid_json,  // not one well-formed JSON document
        invalid_xml,   // not a well-formed XML document
        too_deep,      // nested deeper than the reader follows
        too_large,     // more distinct candidates than the import keeps in memory
        changed,       // the file was cut short or rewritten while it was read
        damaged_archive,      // compressed data that does not decompress; the offset is in the compressed bytes
        unsupported_archive,  // a compression this build has no decoder for; the detail names it
    };
    // `line` counts from 1 (0 when unknown), `offset` is a byte offset in the file, `detail` the parser's words.
    ImportError(Kind kind, std::string file, std::uint64_t line, std::uint64_t offset, std::string detail);

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    [[nodiscard]] const std::string& file() const noexcept { return file_; }
    [[nodiscard]] std::uint64_t line() const noexcept { return line_; }
    [[nodiscard]] std::uint64_t offset() const noexcept { return offset_; }
    [[nodiscard]] const std::string& detail() const noexcept { return detail_; }
    // One sentence naming the file, the place and the reason, in German or English ("en").
    [[nodiscard]] std::string message(std::string_view lang) const;

private:
    Kind kind_;
    std::string file_;
    std::uint64_t line_;
    std::uint64_t offset_;
    std::string detail_;
};

// The extension of a path's last component: lower-cased, point included, from its last point on; empty when the
// name has no point or its last point is its first or last character.
std::string file_extension(const std::filesystem::path& path);

// The most bytes read from a file that cannot be mapped (a pipe, a device); more fail with EFBIG.
inline constexpr std::size_t MAX_UNMAPPED_BYTES = std::size_t{256} << 20;

// The bytes of a whole file, read once: mapped into memory where the system allows, so that a large file costs
// no copy. Throws std::filesystem::filesystem_error when the file cannot be opened or read.
class FileBytes {
public:
    explicit FileBytes(const std::filesystem::path& path);
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    [[nodiscard]] std::string_view bytes() const noexcept { return {data_, size_}; }
    // The bytes without a leading byte-order mark.
    [[nodiscard]] std::string_view text_bytes() const noexcept;

    // True when the file was cut short, rewritten or extended since it was opened: the bytes are then not one
    // version of the file (past a cut they read as zeros). Ask after the last use of the bytes.
    [[nodiscard]] bool changed() const noexcept;
    // Throws ImportError (changed) naming `path` when changed().
    void require_unchanged(const std::filesystem::path& path) const;

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;  // the mapped region, or null when the bytes were read into buffer_
    std::string buffer_;
    int fd_ = -1;                            // kept open to ask whether the file changed
    int guard_slot_ = -1;                    // the mapping's entry among the regions the SIGBUS handler guards
    bool regular_ = false;                   // a regular file, whose version can be compared
    std::array<std::int64_t, 3> version_{};  // size and modification time (seconds, nanoseconds) when opened
};

// The file's text decoded strictly: a byte-order mark dropped, CR LF and lone CR turned into LF. Throws
// ImportError (naming the file and the byte offset) at the first sequence that is not UTF-8.
std::string read_text_strict(const std::filesystem::path& path);
// The same, with U+FFFD for every ill-formed sequence (one per maximal subpart) instead of failing.
std::string read_text_lenient(const std::filesystem::path& path);

// The lines of a text: split at LF, CR LF, CR, VT, FF, U+001C, U+001D, U+001E, U+0085, U+2028 and U+2029; the
// boundary belongs to neither line, a boundary at the very end starts no further line.
std::vector<std::string_view> split_lines(std::string_view text);
// True for a line that is empty or white space only.
bool is_blank_line(std::string_view line) noexcept;

// ---------------------------------------------------------------------------------------------------------------
// Delimited tables

inline constexpr std::string_view COMMENT_PREFIXES = "!#";
// The delimiters, in the order header detection tries them.
inline constexpr std::array<char, 4> DELIMITERS = {'|', '\t', ';', ','};
// The lookup groups of row_designation, each in lookup order; together they are the table header names.
inline constexpr std::array<std::string_view, 4> PERMANENT_NAMES = {"permid", "perm_id", "number", "nummer"};
inline constexpr std::array<std::string_view, 10> PROVISIONAL_NAMES = {
    "provid", "prov_id", "provdesignation", "provisional", "designation",
    "desig",  "object",  "objekt",          "eingabe",     "input"};
inline constexpr std::array<std::string_view, 4> TRACKLET_NAMES = {"trksub", "trk_sub", "tracklet", "trackletid"};
inline constexpr std::array<std::string_view, 18> TABLE_HEADER_NAMES = {
    "permid", "perm_id", "number", "nummer",  "provid", "prov_id", "provdesignation", "provisional", "designation",
    "desig",  "object",  "objekt", "eingabe", "input",  "trksub",  "trk_sub",         "tracklet",    "trackletid"};
// Column names that make a table an ADES table.
inline constexpr std::array<std::string_view, 6> ADES_COLUMN_NAMES = {"permid",  "provid",  "trksub",
                                                                      "perm_id", "prov_id", "trk_sub"};

// A line whose first character after leading white space is "!" or "#".
bool is_comment_line(std::string_view line) noexcept;

struct TableHeader {
    std::size_t line_index;  // position in the list of lines given
    char delimiter;
    friend bool operator==(const TableHeader&, const TableHeader&) = default;
};
// The first line that is not a comment and holds, as a whole trimmed cell, one of TABLE_HEADER_NAMES (any case).
std::optional<TableHeader> find_table_header(std::span<const std::string_view> lines);
// "ades_table" when the header has an ADES column, otherwise "table".
std::string_view table_format_key(std::span<const std::string_view> lines);
// With a header, the lines after it that are neither blank nor comments; without, the lines that are no comments.
std::size_t count_table_rows(std::span<const std::string_view> lines);
// The delimiter the rows of `sample` use consistently, or the first of "|", ";", TAB present, else ",".
char sniff_delimiter(std::string_view sample);

// The cells of one line, read with the common CSV quoting: a cell that begins with a double quote runs to the
// matching quote, may hold the delimiter and a doubled quote for one quote. Malformed quoting is read, never
// refused: text after a closing quote is kept in the cell, a quote inside an unquoted cell is an ordinary
// character, and a quoted cell still open at the end of the line ends there.
std::vector<std::string> read_row(std::string_view line, char delimiter);

// A record for the lookup: names and values; an absent name (a cell right of the last column) or value is
// nullopt, and an absent value counts as empty.
struct RecordEntry {
    std::optional<std::string_view> name;
    std::optional<std::string_view> value;
};
// The designation of a record: the first non-empty value under a permanent, then a provisional, then a tracklet
// name (names trimmed and compared in small letters; of repeated names the last counts), trimmed; or empty.
std::string row_designation(std::span<const RecordEntry> record);

std::vector<std::string> read_delimited_candidates(std::string_view text);
std::vector<std::string> read_delimited_designations(std::string_view text);
// The table's designations of a file read strictly (UTF-8 required).
std::vector<std::string> read_csv_like(const std::filesystem::path& path);

// ---------------------------------------------------------------------------------------------------------------
// Observation lines and plain text

// True when `tail` starts with \s+[A-Za-z]?(18|19|20|21)\d{2}\s+\d{2}\s+\d{2}\.\d+ (the date of an observation).
bool looks_like_observation_tail(std::string_view tail) noexcept;
// The recognised designation of an observation line (its first token or its columns 1 to 12), or nothing.
std::optional<std::string> extract_from_obs80_line(std::string_view line);

std::vector<std::string> read_text_candidates(const std::filesystem::path& path);
std::vector<std::string> read_text_designations(const std::filesystem::path& path);
std::vector<std::string> read_obs80_candidates(const std::filesystem::path& path);
std::vector<std::string> read_obs80_designations(const std::filesystem::path& path);

// ---------------------------------------------------------------------------------------------------------------
// JSON and XML documents

// The nesting depth beyond which a JSON or XML document is refused as too deep.
inline constexpr std::size_t MAX_DOCUMENT_DEPTH = 1000;

// Limits that keep an import of unreasonable input from exhausting memory:
// - a candidate longer than MAX_CANDIDATE_BYTES is rejected without being normalised or converted (no
//   designation comes near that length), and its report example is cut to its first 64 characters and "…";
// - the distinct candidates kept for recognition and counting may take MAX_DISTINCT_BYTES in all; a file with
//   more ends the import with ImportError (too_large) instead of growing without bound.
inline constexpr std::size_t MAX_CANDIDATE_BYTES = 64 * 1024;
inline constexpr std::uint64_t MAX_DISTINCT_BYTES = std::uint64_t{2} << 30;

std::vector<std::string> read_json_candidates(const std::filesystem::path& path);
std::vector<std::string> read_json_designations(const std::filesystem::path& path);
// Element names whose own text is collected, compared with the local name in small letters.
inline constexpr std::array<std::string_view, 9> XML_DESIGNATION_ELEMENTS = {
    "desig", "input", "object", "objekt", "permid", "provid", "trksub", "eingabe", "designation"};
std::vector<std::string> read_xml_candidates(const std::filesystem::path& path);
std::vector<std::string> read_xml_designations(const std::filesystem::path& path);

// ---------------------------------------------------------------------------------------------------------------
// The import pipeline and its report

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

    // The label of the format in a language ("en" English, every other code German).
    [[nodiscard]] std::string_view format_name(std::string_view lang = "de") const;
    // The one-sentence summary in a language.
    [[nodiscard]] std::string summary(std::string_view lang = "de") const;
    friend bool operator==(const ImportReport&, const ImportReport&) = default;
};

struct CandidateRead {
    std::vector<std::string> candidates;
    std::string format_key;
    std::uint64_t rows_read = 0;
};
// How an import recognises designations, and whom it tells how far it got.
struct ImportOptions {
    mpc_packed::RuleSet rules = mpc_packed::RuleSet::standard;
    // Called on the importing thread when the file is open, then every few thousand candidates, and at the end,
    // with the bytes read so far and the file's size (bytes_done stays 0 where the reader cannot tell). Returning
    // false stops the import with ImportCancelled. Empty: no calls.
    std::function<bool(std::uint64_t bytes_done, std::uint64_t bytes_total)> progress;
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
// convert_designations of read_designations_with_report's designations in `mode`, made in one pass. In mode auto
// the conversions that recognised the designations are the results; no designation is converted twice.
ConvertedImport import_and_convert(const std::filesystem::path& path, std::string_view mode = "auto",
                                   const ImportOptions& options = {});

// ---------------------------------------------------------------------------------------------------------------
// Result files

// The platform's line separator, which the text, JSON, XML and HTML files use.
#ifdef _WIN32
inline constexpr std::string_view LINE_END = "\r\n";
#else
inline constexpr std::string_view LINE_END = "\n";
#endif

// Writes a file whole or not at all. The bytes go to a temporary file beside the target, which replaces the
// target only when every byte is written: an existing file is replaced whole or left as it was, and no
// temporary file stays behind. A symbolic link is followed (the file it names is replaced, the link stays), the
// replaced file's permissions are kept, and a target that is not a regular file (/dev/null, a FIFO) is written
// directly. Every failure throws std::filesystem::filesystem_error naming the target and the system's reason.
class SafeFileWriter {
public:
    explicit SafeFileWriter(const std::filesystem::path& target);
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~SafeFileWriter();

    void write(std::string_view bytes);
    // Makes the written bytes the target's content.
    void commit();

private:
    std::filesystem::path target_;       // as the caller named it, for messages
    std::filesystem::path destination_;  // the file that ends up with the bytes (links followed)
    std::filesystem::path temporary_;    // empty when the destination is written directly
    int fd_ = -1;
    bool committed_ = false;
};

// A table to write: column names and a cell text for every row and column.
struct TableSource {
    const Columns& columns;
    std::size_t row_count;
    std::function<std::string(std::size_t row, std::size_t column)> cell;
};

// "&" to "&amp;", then ">" to "&gt;" and "<" to "&lt;"; nothing else changes.
std::string markup_escape(std::string_view text);
// A column name as an XML element name: runs of characters other than ASCII letters, digits and "_" become one
// "_", "_" at both ends is dropped, and an empty name becomes "field".
std::string xml_element_name(std::string_view column);

// The bytes of each format.
std::string render_text(const TableSource& table);
std::string render_csv(const TableSource& table);
std::string render_json(const TableSource& table);
std::string render_xml(const TableSource& table);
std::string render_xls_html(const TableSource& table);
std::string render_ods(const TableSource& table);
// The bytes of a result file in a format: "csv", "json", "xml", "ods", "xls", any other tab-separated text.
std::string render_format(const TableSource& table, std::string_view format);
// The format a result file's extension names: "json", "csv", "xml", "ods", "xls", otherwise "txt".
std::string_view result_format_of(const std::filesystem::path& path);

// Write one format from display rows and their columns.
void write_xml(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns);
void write_xls_html(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns);
void write_ods(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns);

// Writes the results as the file's extension says (".json", ".csv", ".xml", ".ods", ".xls", any other
// tab-separated text), in German or English ("en").
void write_table(const std::filesystem::path& path, std::span<const ConversionResult> results,
                 std::string_view lang = "de");

}  // namespace mpc_io
