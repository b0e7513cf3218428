// Delimited tables: comment lines, header detection, format key and row count, delimiter sniffing, the row reader's
// quoting, the designation lookup of a record, and the candidates of whole tables and files.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "mpc_io/detail/readers.hpp"
#include "mpc_io/detail/table_reader.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {
namespace {

using detail::count_table_rows;
using detail::find_table_header;
using detail::is_comment_line;
using detail::PERMANENT_NAMES;
using detail::PROVISIONAL_NAMES;
using detail::read_csv_like;
using detail::read_delimited_candidates;
using detail::read_delimited_designations;
using detail::read_row;
using detail::RecordEntry;
using detail::row_designation;
using detail::sniff_delimiter;
using detail::table_format_key;
using detail::TableHeader;
using detail::TRACKLET_NAMES;

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Lines = std::vector<std::string_view>;

fs::path fixture(std::string_view name) {
    return fs::path(ORVEL_FIXTURES_DIR) / name;
}

std::string repeat(std::string_view part, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += part;
    return text;
}

// The non-blank lines of a text, as the import hands them to header detection; views into `text`.
Lines non_blank_lines(std::string_view text) {
    Lines lines;
    for (const auto line : split_lines(text))
        if (!is_blank_line(line)) lines.push_back(line);
    return lines;
}

std::string describe(const std::optional<TableHeader>& header) {
    if (!header) return "no header";
    const char delimiter = header->delimiter == '\t' ? 'T' : header->delimiter;
    return "line " + std::to_string(header->line_index) + " delimiter " + delimiter;
}

std::string delimiter_name(char delimiter) {
    return delimiter == '\t' ? "TAB" : std::string(1, delimiter);
}

// ---------------------------------------------------------------------------------------------------------------
// Comment lines

TEST(CommentLineTest, HashOrBangAfterLeadingWhiteSpace) {
    struct Case {
        std::string_view line;
        bool comment;
    };
    const Case cases[] = {
        {"#", true},
        {"# version=2017", true},
        {"!mpcCode 568", true},
        {"  \t! x", true},
        {"\u00A0\u3000# after Unicode blanks", true},
        {"", false},
        {"   ", false},
        {"K07Tf8A # remark", false},
        {"; x", false},
        {"// x", false},
        {"\uFF03 fullwidth number sign", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(is_comment_line(c.line), c.comment);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Header detection, format key, row count

TEST(TableHeaderTest, FirstNonCommentLineWithAKnownNameAsAWholeCell) {
    struct Case {
        const char* name;
        Lines lines;
        std::optional<TableHeader> header;
    };
    const Case cases[] = {
        {"ades_after_comments",
         {"# version=2017", "! mpcCode 568", "permID |provID     |trkSub  |stn", "       |2007 TA418 |        |568"},
         TableHeader{2, '|'}},
        {"any_case_padded", {"  PermID  ,x"}, TableHeader{0, ','}},
        {"unicode_blanks_around_name", {"\u00A0Designation\u3000;note"}, TableHeader{0, ';'}},
        {"german_name", {"Nummer;Name"}, TableHeader{0, ';'}},
        {"tracklet_name", {"x\ttrackletID"}, TableHeader{0, '\t'}},
        {"comment_then_header", {"#permID|provID", "permID|provID"}, TableHeader{1, '|'}},
        {"fifth_line",
         {"Orvel list", "K07Tf8A", "1491;Ceres", "notes follow", "Designation ; Remark", "2007 TA418;x"},
         TableHeader{4, ';'}},
        {"first_header_line_wins", {"designation;x", "permid|y"}, TableHeader{0, ';'}},
        // Delimiters are tried in the order |, TAB, ;, , even where a later one also finds a name.
        {"pipe_before_tab", {"provid|x\tdesig"}, TableHeader{0, '|'}},
        {"tab_before_semicolon", {"desig\tx;input"}, TableHeader{0, '\t'}},
        {"semicolon_before_comma", {"desig;x,input"}, TableHeader{0, ';'}},
        {"next_delimiter_when_first_finds_no_name", {"designation;a|b"}, TableHeader{0, ';'}},
        // Detection splits without regard to quotes.
        {"quotes_not_honoured", {"\"a;designation;b\";x"}, TableHeader{0, ';'}},
        {"no_known_name", {"K07Tf8A;2007 TA418", "a|b", "name,note"}, std::nullopt},
        {"single_column_without_delimiter", {"designation", "K07Tf8A"}, std::nullopt},
        {"quoted_name", {"\"designation\";note", "K07Tf8A;x"}, std::nullopt},
        {"name_with_other_text", {"designation list;note", "perm id|x", "permid2,y"}, std::nullopt},
        {"names_only_in_comments", {"# permID|provID", "  ! designation;note", "K07Tf8A"}, std::nullopt},
        {"empty_cells", {"|||", ";;"}, std::nullopt},
        {"no_lines", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(find_table_header(c.lines)), describe(c.header));
    }
}

// scan_for_header skips a text without any delimiter byte: it gives what looking at every line gives, with the
// only delimiter anywhere in a long text (in its first, a middle or its last bytes, past invalid UTF-8 or after
// other line boundaries) or with none.
TEST(ScanForHeaderTest, ShortcutGivesTheLineByLineScan) {
    const std::string list = [] {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += (i % 3 == 0 ? "2007 TA" : "") + std::to_string(i) + (i % 5 == 0 ? "\r\n" : "\n");
        return text;
    }();
    const std::string cases[] = {
        "",
        list,
        "permID|provID\n" + list,
        list + "designation;note",
        list + "K07Tf8A;x\n",
        list.substr(0, 17) + "\t" + list.substr(17),
        list.substr(0, 31) + "," + list.substr(31),
        list + "\xFF\xFE;designation\n",
        "\xC3\n" + list + "\xE2\x80\xA8provID|x",
        list + "\r# designation;x\rdesignation;x",
        "desig",
        "desig\tx",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(text.size() > 40 ? text.size() - 40 : 0));
        const detail::HeaderScan fast = detail::scan_for_header(text);
        const detail::HeaderScan plain = detail::scan_for_header_line_by_line(text);
        EXPECT_EQ(describe(fast.header), describe(plain.header));
        EXPECT_EQ(fast.header_line, plain.header_line);
    }
    EXPECT_FALSE(detail::scan_for_header(list).header);
    EXPECT_TRUE(detail::scan_for_header(list + "designation;note").header);
}

TEST(TableFormatKeyTest, AdesWhenTheHeaderLineHasAnAdesColumn) {
    struct Case {
        const char* name;
        Lines lines;
        std::string_view key;
    };
    const Case cases[] = {
        {"ades", {"# version=2017", "permID |provID |trkSub |stn"}, "ades_table"},
        {"ades_name_any_case_padded", {"x; TRK_SUB "}, "ades_table"},
        {"perm_id_with_tab", {"Perm_ID\tnote"}, "ades_table"},
        {"plain_names", {"Designation;Note"}, "table"},
        {"number_and_object_are_not_ades", {"Number|Object"}, "table"},
        // Only the header line counts, split at its own delimiter.
        {"ades_name_in_later_line", {"designation;x", "permid;y"}, "table"},
        {"ades_name_in_comment", {"# permID|provID", "designation;x"}, "table"},
        {"ades_name_behind_other_delimiter", {"designation|x;permid"}, "table"},
        {"no_header", {"K07Tf8A", "permid"}, "table"},
        {"no_lines", {}, "table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table_format_key(c.lines), c.key);
    }
}

TEST(TableRowCountTest, RowsAfterTheHeaderOrEveryNonCommentLine) {
    struct Case {
        const char* name;
        Lines lines;
        std::size_t rows;
    };
    const Case cases[] = {
        {"header_rows_and_comments", {"# c", "permID|provID", "1491|", "# c2", "|2007 TA418"}, 2},
        {"blank_after_header_not_counted", {"designation;x", "K07Tf8A;1", "  ", "1491;2"}, 2},
        {"lines_before_header_not_counted", {"a", "b;c", "d", "e", "designation;x", "K07Tf8A;1"}, 1},
        {"header_only", {"designation;note"}, 0},
        {"without_header", {"K07Tf8A", "# c", "  ! c", "2007 TA418"}, 2},
        {"comments_only", {"# a", "! b"}, 0},
        {"no_lines", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(count_table_rows(c.lines), c.rows);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Delimiter sniffing

TEST(SniffDelimiterTest, ConsistentUseDecidesElseFixedFallbackOrder) {
    struct Case {
        const char* name;
        std::string_view sample;
        char delimiter;
    };
    const Case cases[] = {
        {"semicolons", "K07Tf8A;2007 TA418\n1491;x\n", ';'},
        {"pipes", "a|b|c\nd|e|f\n", '|'},
        {"tabs", "a\tb\nc\td\n", '\t'},
        {"commas", "a,b\nc,d\n", ','},
        {"one_row", "K07Tf8A;2007 TA418", ';'},
        // A stray pipe does not outweigh a comma in every row.
        {"consistent_comma_over_stray_pipe", "K07Tf8A,x|y\n1491,z\nCeres,w\n", ','},
        // No delimiter at all: the sniffer cannot decide and the comma is left.
        {"one_designation_per_line", "K07Tf8A\n2007 TA418\n1491\n", ','},
        {"empty", "", ','},
        // Used inconsistently: the first of |, ;, TAB present.
        {"semicolon_over_comma", "K07Tf8A;x\n2007 TA418,y\nCeres\n", ';'},
        {"pipe_over_semicolon", "a|b\nc;d\ne\n", '|'},
        {"semicolon_over_tab", "a;b\nc\td\ne\n", ';'},
        {"tab_over_comma", "a\tb\nc,d\ne\n", '\t'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(delimiter_name(sniff_delimiter(c.sample)), delimiter_name(c.delimiter));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Row reader

TEST(ReadRowTest, QuotingAndMalformedQuotes) {
    struct Case {
        const char* name;
        std::string_view line;
        char delimiter;
        Strings cells;
    };
    const Case cases[] = {
        {"plain", "a;b;c", ';', {"a", "b", "c"}},
        {"cells_not_trimmed", " a ; b ", ';', {" a ", " b "}},
        {"empty_cells", "a;;b;", ';', {"a", "", "b", ""}},
        {"only_delimiter", ";", ';', {"", ""}},
        {"other_delimiters_are_text", "a;b|c,d", '|', {"a;b", "c,d"}},
        {"tab", "2007 TA418\tK07Tf8A", '\t', {"2007 TA418", "K07Tf8A"}},
        {"non_ascii", "Pr\u00FCfung,\u20AC", ',', {"Pr\u00FCfung", "\u20AC"}},
        {"delimiter_in_quotes", "\"A;B\";x", ';', {"A;B", "x"}},
        {"doubled_quote", "\"say \"\"hi\"\"\";x", ';', {"say \"hi\"", "x"}},
        {"empty_quoted", "\"\";x", ';', {"", "x"}},
        {"quoted_last", "x|\"y|z\"", '|', {"x", "y|z"}},
        {"blanks_inside_quotes_kept", "\" K07Tf8A \",x", ',', {" K07Tf8A ", "x"}},
        // Malformed quoting is read, never refused.
        {"text_after_closing_quote", "\"ab\"cd;x", ';', {"abcd", "x"}},
        {"blank_after_closing_quote", "\"ab\" ;x", ';', {"ab ", "x"}},
        {"quote_inside_unquoted_cell", "ab\"cd;x", ';', {"ab\"cd", "x"}},
        {"quote_ending_unquoted_cell", "ab\";x", ';', {"ab\"", "x"}},
        {"quote_after_blank_is_ordinary", " \"a;b\";c", ';', {" \"a", "b\"", "c"}},
        {"unclosed_quote_ends_with_line", "\"ab;cd", ';', {"ab;cd"}},
        {"unclosed_quote_in_last_cell", "x;\"ab", ';', {"x", "ab"}},
        {"lone_quote", "\"", ';', {""}},
        {"four_quotes", "\"\"\"\"", ';', {"\""}},
        {"five_quotes", "\"\"\"\"\"", ';', {"\"\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_row(c.line, c.delimiter), c.cells);
    }
}

TEST(ReadRowTest, LongLinesFinish) {
    const auto cells = read_row(repeat("a;", 100000), ';');
    ASSERT_EQ(cells.size(), 100001U);
    EXPECT_EQ(cells.front(), "a");
    EXPECT_EQ(cells.back(), "");

    // An opening quote and 50000 doubled quotes, never closed.
    const auto quotes = read_row(std::string(100001, '"'), ';');
    ASSERT_EQ(quotes.size(), 1U);
    EXPECT_EQ(quotes.front(), std::string(50000, '"'));
}

// ---------------------------------------------------------------------------------------------------------------
// Designation lookup

using Record = std::vector<RecordEntry>;

TEST(RowDesignationTest, NamesAndValues) {
    struct Case {
        const char* name;
        Record record;
        std::string designation;
    };
    const Case cases[] = {
        {"permanent_wins", {{"provID", "2007 TA418"}, {"permID", "1491"}}, "1491"},
        {"empty_permanent", {{"permID", ""}, {"provID", "2007 TA418"}}, "2007 TA418"},
        {"blank_permanent_value_trimmed", {{"permID", "  "}, {"provID", " 2007 TA418\t"}}, "2007 TA418"},
        {"tracklet_only", {{"permID", ""}, {"provID", ""}, {"trkSub", "ABC1861"}}, "ABC1861"},
        {"provisional_before_tracklet", {{"trkSub", "ABC1861"}, {"object", "Ceres"}}, "Ceres"},
        {"all_empty", {{"permID", ""}, {"provID", " "}, {"trkSub", ""}}, ""},
        {"no_entries", {}, ""},
        {"unknown_names", {{"name", "Ceres"}, {"note", "K07Tf8A"}}, ""},
        // Names are trimmed and compared in small letters, but must be whole.
        {"name_case_and_blanks", {{" PermID ", "1491"}}, "1491"},
        {"name_unicode_blanks", {{"\u00A0PROVID\t", "2007 TA418"}}, "2007 TA418"},
        {"name_with_inner_blank", {{"perm id", "1491"}}, ""},
        // Values are trimmed and otherwise left alone.
        {"inner_white_space_kept", {{"provID", "  2007  TA418 "}}, "2007  TA418"},
        {"value_unicode_blanks", {{"provID", "\u3000K07Tf8A\u00A0"}}, "K07Tf8A"},
        {"value_case_kept", {{"provID", "k07tf8a"}}, "k07tf8a"},
        // Of repeated names the last counts, even when empty or absent.
        {"last_duplicate_wins", {{"permid", "1"}, {"PERMID", "2"}}, "2"},
        {"last_duplicate_empty", {{"permID", "1491"}, {"PERMID ", ""}, {"provID", "2007 TA418"}}, "2007 TA418"},
        {"last_duplicate_absent", {{"permID", "1491"}, {"permid", std::nullopt}, {"trkSub", "ABC1861"}}, "ABC1861"},
        {"earlier_empty_duplicate", {{"provID", ""}, {"provid", "K07Tf8A"}}, "K07Tf8A"},
        {"absent_value", {{"permID", std::nullopt}, {"provID", "2007 TA418"}}, "2007 TA418"},
        // Entries without a name take no part.
        {"unnamed_value_ignored", {{std::nullopt, "1491"}, {"provID", "2007 TA418"}}, "2007 TA418"},
        {"only_unnamed", {{std::nullopt, "1491"}}, ""},
        {"unnamed_after_name", {{"permID", "1491"}, {std::nullopt, ""}}, "1491"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(row_designation(c.record), c.designation);
    }
}

// Every name of a group outranks the names after it and every name of the later groups, wherever it stands in
// the record: records hold the candidates in reverse lookup order.
TEST(RowDesignationTest, LookupOrderWithinAndAcrossGroups) {
    std::vector<std::string_view> order;
    for (const auto name : PERMANENT_NAMES)
        order.push_back(name);
    for (const auto name : PROVISIONAL_NAMES)
        order.push_back(name);
    for (const auto name : TRACKLET_NAMES)
        order.push_back(name);

    for (std::size_t first = 0; first < order.size(); ++first) {
        SCOPED_TRACE(order[first]);
        std::vector<std::string> values;
        for (std::size_t i = first; i < order.size(); ++i)
            values.push_back("value of " + std::string(order[i]));
        Record record;
        for (std::size_t i = order.size(); i-- > first;)
            record.push_back({order[i], values[i - first]});
        EXPECT_EQ(row_designation(record), values.front());

        // An empty value under the first name hands over to the next one.
        record.back().value = "";
        const std::string next = first + 1 < order.size() ? values[1] : "";
        EXPECT_EQ(row_designation(record), next);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Candidates of a table text

TEST(DelimitedCandidatesTest, WithHeader) {
    struct Case {
        const char* name;
        std::string text;
        Strings candidates;
    };
    const Case cases[] = {
        {"missing_cell_counts_as_empty", "provID;permID\n2007 TA418\n", {"2007 TA418"}},
        {"cells_right_of_last_name_ignored", "provID;note\n;x;1491\n", {""}},
        {"empty_candidates_kept", "designation;note\n;x\nK07Tf8A;y\n  ;z\n", {"", "K07Tf8A", ""}},
        {"comments_after_header_dropped",
         "designation\tnote\n# K07Tf8A\tx\n  ! 1491\ty\n\n2007 TA418\tz\n",
         {"2007 TA418"}},
        {"rightmost_duplicate_column_decides", "PermID;provID; permid \n1491;2007 TA418;\n", {"2007 TA418"}},
        {"lines_before_header_ignored", "K07Tf8A\n1491;x\ndesignation;note\n2007 TA418;y\n", {"2007 TA418"}},
        {"quoted_cells", "provID;note\n\"2007 TA418\";\"a;b\"\n\"K07;Tf8A\";x\n", {"2007 TA418", "K07;Tf8A"}},
        {"quoted_cell_beside_header_name", "\"note\";designation\nx;K07Tf8A\n", {"K07Tf8A"}},
        // Detection ignores the quotes, but the column names are read with them: the only name is
        // "x;designation;y".
        {"header_names_read_with_quoting", "\"x;designation;y\";note\nK07Tf8A;1491\n", {""}},
        {"every_line_boundary",
         "designation;note\u2028K07Tf8A;x\v1491;y\r2007 TA418;z\u0085",
         {"K07Tf8A", "1491", "2007 TA418"}},
        {"header_only", "permID|provID\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_delimited_candidates(c.text), c.candidates);
    }
}

TEST(DelimitedCandidatesTest, WithoutHeaderTheFirstCellAsRead) {
    struct Case {
        const char* name;
        std::string_view text;
        Strings candidates;
    };
    const Case cases[] = {
        {"one_per_line", "K07Tf8A\n2007 TA418\n", {"K07Tf8A", "2007 TA418"}},
        {"first_cell_untrimmed", "  K07Tf8A ;x\n 1491;y\n", {"  K07Tf8A ", " 1491"}},
        {"semicolon_rows", "K07Tf8A;2007 TA418\n1491;Ceres\n", {"K07Tf8A", "1491"}},
        {"comma_row", "K07Tf8A, 2007 TA418\n", {"K07Tf8A"}},
        {"comments_and_blank_lines_skipped", "# list\nK07Tf8A|a\n\n  ! x\n1491|b\n", {"K07Tf8A", "1491"}},
        {"quoted_first_cell", "\"K07Tf8A;1491\";x\n\"2007 TA418\";y\n", {"K07Tf8A;1491", "2007 TA418"}},
        {"empty_first_cells", ";x\n;y\n", {"", ""}},
        {"single_column_named_designation", "designation\nK07Tf8A\n", {"designation", "K07Tf8A"}},
        {"quoted_name_is_data", "\"designation\";note\nK07Tf8A;x\n", {"designation", "K07Tf8A"}},
        {"inconsistent_falls_back_to_semicolon",
         "K07Tf8A;x\n2007 TA418,y\nCeres\n",
         {"K07Tf8A", "2007 TA418,y", "Ceres"}},
        {"empty_text", "", {}},
        {"blank_lines_only", "  \n\t\n", {}},
        {"comments_only", "# a\n! b\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_delimited_candidates(c.text), c.candidates);
    }
}

// The delimiter is sniffed from the first 4096 characters only (characters, not bytes).
TEST(DelimitedCandidatesTest, SniffsOnlyTheStartOfTheText) {
    // 4800 characters without a delimiter, then a row with ";": the sample cannot decide and leaves ",".
    const std::string ascii = repeat("K07Tf8A\n", 600) + "1491;x\n";
    auto candidates = read_delimited_candidates(ascii);
    ASSERT_EQ(candidates.size(), 601U);
    EXPECT_EQ(candidates.back(), "1491;x");

    // 3001 characters but 6001 bytes before the ";" row: the sample holds it, so ";" is used.
    const std::string wide = repeat("\u00E9", 3000) + "\n1491;x\n";
    candidates = read_delimited_candidates(wide);
    ASSERT_EQ(candidates.size(), 2U);
    EXPECT_EQ(candidates.front(), repeat("\u00E9", 3000));
    EXPECT_EQ(candidates.back(), "1491");
}

TEST(DelimitedDesignationsTest, DistinctNonEmptyNormalForms) {
    EXPECT_EQ(read_delimited_designations("designation;note\n;x\n 2007  TA418 ;y\n2007 TA418;z\nK07Tf8A;w\n"),
              (Strings{"2007 TA418", "K07Tf8A"}));
    EXPECT_EQ(read_delimited_designations("K07Tf8A\n  2007   TA418 \nK07Tf8A\n,x\n"),
              (Strings{"K07Tf8A", "2007 TA418"}));
    EXPECT_EQ(read_delimited_designations(""), Strings{});
}

// ---------------------------------------------------------------------------------------------------------------
// Table files

TEST(TableFileTest, FixturesReadAsTables) {
    struct Case {
        const char* file;
        std::optional<TableHeader> header;  // among the non-blank lines
        std::string_view key;
        std::size_t rows;
        Strings candidates;
        Strings designations;
    };
    const Case cases[] = {
        {"table_ades_padded_header.psv",
         TableHeader{3, '|'},
         "ades_table",
         4,
         {"2007 TA418", "1491", "ABC1861", ""},
         {"2007 TA418", "1491", "ABC1861"}},
        {"table_header_fifth_line.txt",
         TableHeader{4, ';'},
         "table",
         2,
         {"2007 TA418", "K07Tf8A"},
         {"2007 TA418", "K07Tf8A"}},
        // The result files: a byte-order mark, the six column names, CR LF; the input column holds the candidates.
        {"table_result_de.csv",
         TableHeader{0, ';'},
         "table",
         3,
         {"K07Tf8A", "2007 TA418", "A;B"},
         {"K07Tf8A", "2007 TA418", "A;B"}},
        {"table_result_en.csv",
         TableHeader{0, ';'},
         "table",
         3,
         {"K07Tf8A", "say \"hi\"", "12345"},
         {"K07Tf8A", "say \"hi\"", "12345"}},
        {"table_result_de.txt", TableHeader{0, '\t'}, "table", 2, {"2007 TA418", "12345"}, {"2007 TA418", "12345"}},
        {"table_no_header.csv",
         std::nullopt,
         "table",
         4,
         {"K07Tf8A", "  2007   TA418 ", "K07Tf8A", "Ceres"},
         {"K07Tf8A", "2007 TA418", "Ceres"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = fixture(c.file);
        const auto text = read_text_lenient(path);
        const auto lines = non_blank_lines(text);
        EXPECT_EQ(describe(find_table_header(lines)), describe(c.header));
        EXPECT_EQ(table_format_key(lines), c.key);
        EXPECT_EQ(count_table_rows(lines), c.rows);
        EXPECT_EQ(read_delimited_candidates(text), c.candidates);
        EXPECT_EQ(read_csv_like(path), c.designations);
    }
}

TEST(TableFileTest, StrictReadingRefusesInvalidUtf8) {
    const auto path = fixture("table_invalid_utf8.csv");
    try {
        (void)read_csv_like(path);
        ADD_FAILURE() << "no ImportError";
    } catch (const ImportError& error) {
        EXPECT_EQ(error.kind(), ImportError::Kind::invalid_utf8);
        EXPECT_EQ(fs::path(error.file()).filename(), path.filename());
        EXPECT_EQ(error.offset(), 25U);  // after "designation;note\n" and "K07Tf8A;"
    }
    // The lenient way reads on.
    EXPECT_EQ(read_delimited_candidates(read_text_lenient(path)), Strings{"K07Tf8A"});
}

TEST(TableFileTest, MissingFileIsAFileSystemError) {
    EXPECT_THROW((void)read_csv_like(fixture("table_missing.csv")), fs::filesystem_error);
}

}  // namespace
}  // namespace mpc_io
