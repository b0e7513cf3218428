// Delimited tables (CSV, ADES PSV, tab- and semicolon-separated): header detection, quoting, and the
// designation of each record; the reader on its own for the tests, which an import reaches through
// import_designations.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mpc_io::detail {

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

}  // namespace mpc_io::detail
