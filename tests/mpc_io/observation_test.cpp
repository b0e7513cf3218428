// Observation lines and plain text: the observation-tail test, the designation of one OBS80 or free-form line, and
// the plain-text and observation-file readers.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mpc_io/detail/text_reader.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {
namespace {

using detail::extract_from_obs80_line;
using detail::looks_like_observation_tail;
using detail::read_obs80_candidates;
using detail::read_obs80_designations;
using detail::read_text_candidates;
using detail::read_text_designations;

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// The macro has to be defined by the build, as the folder holding the sample files that the later
// tests open.
const fs::path FIXTURES = ORVEL_FIXTURES_DIR;

// Characters beyond ASCII, spelled as UTF-8 bytes.
constexpr std::string_view NBSP = "\xC2\xA0";                   // U+00A0, white space
constexpr std::string_view IDEOGRAPHIC_SPACE = "\xE3\x80\x80";  // U+3000, white space
// The yardstick for column counting: code that counts bytes ends up one column off behind this
// character.
constexpr std::string_view E_ACUTE = "\xC3\xA9";                // U+00E9, one column, two bytes
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";        // U+FFFD
constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Builds test texts from literals and the constants above, which operator+ does not join directly
// when both are views.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts)
        text += part;
    return text;
}

// The UTF-8 characters of a text, one string each.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> chars;
    for (const char byte : text) {
        // A byte of the form 10xxxxxx continues the character before it; any other byte starts a
        // new string. So E3 80 80 becomes one string of three bytes. The test for an empty list
        // covers a text that begins with a continuation byte, where back() would otherwise be
        // called on an empty vector.
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80 || chars.empty()) chars.emplace_back();
        chars.back() += byte;
    }
    return chars;
}

struct Field {
    std::size_t column;  // 1-based, counted in characters
    std::string_view text;
};
using Cells = std::vector<std::string>;  // one UTF-8 character per column

// Overwrites one cell per character from the given column on, so a multi-byte character still
// takes one column. A later field wins over an earlier one where they overlap. A text that runs
// past the last cell throws from at() instead of making the record longer.
void place(Cells& cells, std::initializer_list<Field> fields) {
    for (const auto& [column, text] : fields) {
        std::size_t at = column - 1;
        for (auto& ch : characters(text))
            cells.at(at++) = std::move(ch);
    }
}

// Sixteen characters, so from column 16 it reaches column 31, leaving column 32 blank before the
// right ascension in column 33.
constexpr std::string_view DATE = "2007 10 09.12345";

// An 80-column OBS80 optical record: the given designation and note fields, the date from column 16, then right
// ascension, declination, magnitude and band, and the observatory code in columns 78 to 80.
std::string record(std::initializer_list<Field> designation, std::string_view date = DATE) {
    // Starts as 80 blanks, so columns that no field fills are blank. The line has 80 characters
    // but may have more bytes: with U+3000 in it there are 82.
    Cells cells(80, " ");
    place(cells, {{16, date}, {33, "01 23 45.678"}, {45, "+12 34 56.78"}, {66, "19.5 V"}, {78, "G96"}});
    // Placed after the fixed fields, so a test can overwrite any of them.
    place(cells, designation);
    std::string line;
    for (const auto& ch : cells)
        line += ch;
    return line;
}

// The lines built here hold ASCII blanks only at their ends.
std::string trimmed(std::string_view line) {
    const auto first = line.find_first_not_of(' ');
    // Without this early return an all-blank line would call substr with npos as its start, which
    // throws std::out_of_range.
    if (first == std::string_view::npos) return {};
    return std::string(line.substr(first, line.find_last_not_of(' ') - first + 1));
}

// Owns a fresh folder for as long as the object lives. Copying is deleted because the first copy
// to be destroyed would remove the folder under the other one.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        path_ = fs::temp_directory_path() /
                ("orvel_observation_" + std::to_string(random()) + "_" + std::to_string(random()));
        fs::create_directories(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        // The error code overload is needed in a destructor: an exception leaving it would end the
        // whole test program.
        fs::remove_all(path_, ignored);
    }

    // The stream is closed when the function ends, so the content is flushed before the caller
    // opens the returned path. Writing the same name again replaces the file.
    fs::path write(std::string_view name, std::string_view bytes) const {
        const fs::path file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    // Puts the line end behind the last line as well, so the files end with a complete line, and
    // passing "\r\n" or "\r" changes the terminator and nothing else.
    fs::path write_lines(std::string_view name, const Texts& lines, std::string_view end = "\n") const {
        std::string text;
        for (const auto& line : lines)
            text += line + std::string(end);
        return write(name, text);
    }

private:
    fs::path path_;
};

// ---------------------------------------------------------------------------------------------------------------
// The column helper itself: the tests below lean on its column arithmetic.

TEST(ObservationColumnsTest, PlacesTextsAtCharacterColumns) {
    const std::string line = record({{6, "K07Tf8A"}, {13, "*"}, {15, "C"}});
    const auto chars = characters(line);
    ASSERT_EQ(chars.size(), 80u);
    // Five blanks, seven letters and digits, the asterisk in column 13, a blank in 14, the note in
    // 15, sixteen characters of date and one blank make 32. Bytes and columns agree because this
    // record is pure ASCII.
    EXPECT_EQ(line.substr(0, 32), "     K07Tf8A* C2007 10 09.12345 ");
    EXPECT_EQ(line.substr(77), "G96");
    // Guards the difference between bytes and columns: the record is 82 bytes long but must still
    // count 80 characters.
    EXPECT_EQ(characters(record({{1, IDEOGRAPHIC_SPACE}})).size(), 80u);
}

// ---------------------------------------------------------------------------------------------------------------
// Observation tail

TEST(ObservationTailTest, MatchesTheDateAtTheStart) {
    struct Case {
        std::string_view name;
        std::string tail;
        bool looks_like_observation;
    };
    const Case cases[] = {
        {"blank and date", " 2007 10 09.12345", true},
        {"note letter before the year", "  C2007 10 09.12345 01 23 45.678", true},
        {"lower-case note letter", " c2007 10 09.5", true},
        {"one fraction digit", " 2023 01 15.5", true},
        {"anything may follow", " 2023 01 15.5xyz", true},
        {"tabs between the parts", "\t2007\t10\t09.5", true},
        {"runs of white space", "   2007   10   09.5", true},
        {"first year accepted", " 1800 01 01.0", true},
        {"last year accepted", " 2199 12 31.9", true},
        {"Unicode white space", cat({IDEOGRAPHIC_SPACE, "2007", NBSP, "10 09.5"}), true},
        // Fullwidth and Arabic-Indic digits are decimal digits.
        {"Unicode digits", " 20\xEF\xBC\x90\xEF\xBC\x97 \xD9\xA1\xD9\xA0 \xD9\xA0\xD9\xA9.\xD9\xA5", true},
        {"empty", "", false},
        {"no white space before the year", "2007 10 09.5", false},
        {"not at the start", "x 2007 10 09.5", false},
        {"year 1799", " 1799 10 09.5", false},
        {"year 2200", " 2200 10 09.5", false},
        {"two note letters", " KC2007 10 09.5", false},
        {"note letter apart from the year", " C 2007 10 09.5", false},
        {"non-ASCII letter", cat({" ", E_ACUTE, "2007 10 09.5"}), false},
        {"asterisk first", "* C2007 10 09.5", false},
        {"no fraction digit", " 2007 10 09.", false},
        {"no fraction", " 2007 10 09", false},
        {"one-digit month", " 2007 1 09.5", false},
        {"one-digit day", " 2007 10 9.5", false},
        {"three-digit year", " 207 10 09.5", false},
        {"dashes", " 2007-10-09.5", false},
        {"comma for point", " 2007 10 09,5", false},
        {"superscript digit is no digit", " 2007 10 0\xC2\xB2.5", false},
        {"blank for the first fraction digit", " 2007 10 09. 5", false},
        {"colon for point", " 2007 10 09:5", false},
        {"blank missing after the year", " 200710 09.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(looks_like_observation_tail(c.tail), c.looks_like_observation);
        // ASCII tails are scanned byte by byte, others by code points: a character beyond ASCII at the end moves
        // a tail to the other scan and changes nothing, since anything may follow a match.
        EXPECT_EQ(looks_like_observation_tail(c.tail + std::string(E_ACUTE)), c.looks_like_observation);
        // Long enough for the scan that reads a record's date sixteen bytes at once; the ending continues no date
        // that stopped short.
        EXPECT_EQ(looks_like_observation_tail(c.tail + " xyz 0123456789012"), c.looks_like_observation);
    }
    // Any character of the date after the century replaced by a letter: no date, short or long.
    const std::string date = " 2007 10 09.5";
    for (std::size_t i = 3; i < date.size(); ++i) {
        std::string tail = date;
        tail[i] = 'O';
        SCOPED_TRACE(tail);
        EXPECT_FALSE(looks_like_observation_tail(tail));
        EXPECT_FALSE(looks_like_observation_tail(tail + " xyz 0123456789012"));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Designation of one line

TEST(ObservationLineTest, ExtractsRecognisedDesignationsOnly) {
    struct Case {
        std::string_view name;
        std::string line;
        std::optional<std::string> designation;
    };
    // Three routes are covered. The first token counts if an observation tail follows it. Failing
    // that, columns 1 to 12 are taken as one field with the tail from column 13, which is how
    // "2007 TA418" keeps its inner blank. Last come the fixed columns of a record: with K in
    // column 14 and C in column 15 the tail reads " KC2007" and is refused, so this route alone
    // finds K07Tf8A. Whatever the route, an unrecognised designation gives nullopt.
    const Case cases[] = {
        {"provisional in columns 6 to 12", record({{6, "K07Tf8A"}, {15, "C"}}), "K07Tf8A"},
        {"numbered comet in columns 1 to 5", record({{1, "0067P"}, {15, "C"}}), "0067P"},
        {"packed number in columns 1 to 5", record({{1, "01491"}, {15, "C"}}), "01491"},
        {"no note letter", record({{6, "K07Tf8A"}}), "K07Tf8A"},
        {"first year accepted", record({{6, "K07Tf8A"}, {15, "C"}}, "1800 01 01.5"), "K07Tf8A"},
        {"last year accepted", record({{6, "K07Tf8A"}, {15, "C"}}, "2199 12 31.5"), "K07Tf8A"},
        // Both routes find K07Tf8A here; the first token is tried first.
        {"token and fixed field agree", record({{1, "K07Tf8A"}, {15, "C"}}), "K07Tf8A"},
        // The first token "2007" has no date behind it; columns 1 to 12 hold the whole designation.
        {"fixed field with an inner blank", record({{1, "2007 TA418"}, {15, "C"}}), "2007 TA418"},
        {"satellite filling columns 1 to 12", record({{1, "Jupiter XIII"}, {15, "C"}}), "Jupiter XIII"},
        // Columns count characters: U+3000 takes one column although it is three bytes.
        {"wide white space in column 1", record({{1, IDEOGRAPHIC_SPACE}, {2, "2007 TA418"}, {15, "C"}}), "2007 TA418"},
        {"Unicode digits in the date",
         record({{6, "K07Tf8A"}, {15, "C"}}, "2007 \xEF\xBC\x91\xEF\xBC\x90 \xEF\xBC\x90\xEF\xBC\x99.\xEF\xBC\x95"),
         "K07Tf8A"},
        {"free-form number and date", "1491 2023 01 15.5", "1491"},
        {"free-form after wide indentation", "              1491 2023 01 15.5", "1491"},
        {"free-form with tabs", "K07Tf8A\t2007\t10\t09.5", "K07Tf8A"},
        {"ambiguous number counts as recognised", "12345 2023 01 15.5", "12345"},
        // The first token carries the asterisk and the fixed field's tail begins with it: the record's columns
        // give the designation.
        {"discovery asterisk after provisional", record({{6, "K07Tf8A"}, {13, "*"}, {15, "C"}}), "K07Tf8A"},
        {"discovery asterisk after number", record({{1, "01491"}, {13, "*"}, {15, "C"}}), "01491"},
        {"note letters in columns 14 and 15", record({{6, "K07Tf8A"}, {14, "K"}, {15, "C"}}), "K07Tf8A"},
        {"note letter in column 14 only", record({{6, "K07Tf8A"}, {14, "K"}}), "K07Tf8A"},
        {"year 1799", record({{6, "K07Tf8A"}, {15, "C"}}, "1799 10 09.12345"), std::nullopt},
        {"year 2200", record({{6, "K07Tf8A"}, {15, "C"}}, "2200 10 09.12345"), std::nullopt},
        {"unrecognised token before a date", record({{6, "ZZZZZZZ"}, {15, "C"}}), std::nullopt},
        {"unrecognised fixed field before a date", record({{1, "XX YY"}, {15, "C"}}), std::nullopt},
        {"designation without date", "K07Tf8A", std::nullopt},
        {"designation and blanks", "     K07Tf8A          ", std::nullopt},
        {"plain designation with a blank", "2007 TA418", std::nullopt},
        {"header record", "COD G96", std::nullopt},
        {"blank", "   \t ", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(extract_from_obs80_line(c.line), c.designation);
    }
}

// 80-column records are read by their columns when neither route reads them: program codes in column 14, the
// discovery asterisk in column 13, the number and the provisional designation side by side.
TEST(ObservationRecordTest, ProgramCodesAndNotesBeforeTheDate) {
    // 6 codes, 12 notes and 2 asterisk states make 144 combinations, each tried with a provisional
    // designation and with a number. Some pass through the token route, such as those with blanks
    // in columns 13 and 14; a digit or sign in column 14 blocks both tail routes. The answer must
    // not depend on which route was taken.
    for (const std::string_view code : {" ", "1", "K", "%", "~", "9"}) {
        for (const std::string_view note : {" ", "C", "S", "s", "V", "v", "R", "r", "X", "x", "A", "M"}) {
            for (const std::string_view asterisk : {" ", "*"}) {
                // With the asterisk in column 13 the first token becomes "K16S99K*". For the
                // number in columns 1 to 5 the token stays "01491", but the asterisk then stands
                // inside its tail. Both have to come back without the mark.
                const std::string provisional = record({{6, "K16S99K"}, {13, asterisk}, {14, code}, {15, note}});
                const std::string number = record({{1, "01491"}, {13, asterisk}, {14, code}, {15, note}});
                SCOPED_TRACE(provisional);
                EXPECT_EQ(extract_from_obs80_line(provisional), "K16S99K");
                EXPECT_EQ(extract_from_obs80_line(number), "01491");
            }
        }
    }
}

TEST(ObservationRecordTest, DesignationColumns) {
    struct Case {
        std::string_view name;
        std::string line;
        std::optional<std::string> designation;
    };
    // In "number and provisional" the two fields touch, so the first token and columns 1 to 12
    // both read "01491K07Tf8A" with a good tail behind them. That run is not recognised as a
    // designation, and reading by columns then separates the number. If the number is not
    // recognised either, as with ZZZZZ, the provisional designation is used.
    const Case cases[] = {
        // The permanent designation names the object.
        {"number and provisional", record({{1, "01491"}, {6, "K07Tf8A"}, {15, "C"}}), "01491"},
        {"packed number and provisional", record({{1, "A5896"}, {6, "K00SI7G"}, {15, "C"}}), "A5896"},
        {"numbered comet and provisional", record({{1, "0020D"}, {6, "J13S010"}, {15, "M"}}), "0020D"},
        {"number, provisional and asterisk", record({{1, "00019"}, {6, "J02U00G"}, {13, "*"}, {15, "X"}}), "00019"},
        {"unrecognised number, recognised provisional", record({{1, "ZZZZZ"}, {6, "K07Tf8A"}, {15, "C"}}), "K07Tf8A"},
        {"numbered comet and fragment letters", record({{1, "0073P"}, {11, "bc"}, {15, "C"}}), "0073P"},
        // A comet's type letter stands in column 5 before its provisional designation.
        {"comet with program code", record({{5, "CJ96X040"}, {14, "3"}, {15, "S"}}), "CJ96X040"},
        {"satellite second line", "     K16S99K 1s2022 12 25.38496508 1 - 6861.8061 +  799.8571 -  145.9541   G96",
         "K16S99K"},
        {"radar second line", "00007        2r1980 10 01.119444S       140000                      251 JPLRS251",
         "00007"},
        {"fraction cut short", "     K07Tf8A 1C2007 10 09.5       01 23 45.678", "K07Tf8A"},
        {"line ends after the fraction", "     K07Tf8A 1C2007 10 09.5", "K07Tf8A"},
        {"unrecognised columns", record({{6, "AB1023"}, {14, "1"}, {15, "C"}}), std::nullopt},
        {"date one column late", "     K07Tf8A 1C 2007 10 09.12345 01 23 45.678", std::nullopt},
        {"date one column early", "     K07Tf8A 12007 10 09.12345 01 23 45.678", std::nullopt},
        {"year 1799", record({{6, "K07Tf8A"}, {14, "1"}, {15, "C"}}, "1799 10 09.12345"), std::nullopt},
        {"year 2200", record({{6, "K07Tf8A"}, {14, "1"}, {15, "C"}}, "2200 10 09.12345"), std::nullopt},
        {"month 13", record({{6, "K07Tf8A"}, {14, "1"}}, "2007 13 09.12345"), std::nullopt},
        {"day 00", record({{6, "K07Tf8A"}, {14, "1"}}, "2007 10 00.12345"), std::nullopt},
        {"day 32", record({{6, "K07Tf8A"}, {14, "1"}}, "2007 10 32.12345"), std::nullopt},
        {"no fraction digit", record({{6, "K07Tf8A"}, {14, "1"}}, "2007 10 09.      "), std::nullopt},
        {"text inside the fraction", record({{6, "K07Tf8A"}, {14, "1"}}, "2007 10 09.12 45"), std::nullopt},
        {"other mark in column 13", record({{6, "K07Tf8A"}, {13, "#"}, {15, "C"}}), std::nullopt},
        {"accented letter in column 14", record({{6, "K07Tf8A"}, {14, E_ACUTE}, {15, "C"}}), std::nullopt},
        {"header record", "COD G96", std::nullopt},
    };
    // Most refused records carry a program code, an accented letter or a foreign mark before the
    // date. These block the two tail routes, so the result depends on the column rules alone: year
    // and month range, day from 01 to 31, the date starting exactly in column 16, and a fraction
    // without gaps.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(extract_from_obs80_line(c.line), c.designation);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Readers

class ObservationReaderTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each starts with an empty folder,
    // and the member's destructor removes it afterwards.
    TempDir dir;
};

// One file of header records, OBS80 records of every kind and free text; both readers see the same lines.
const Texts& mixed_lines() {
    // Built once, on the first call. Tests refer to entries by position: 5 is the first record, 10
    // and 11 are the unrecognised ones and 13 is the year 1799. A line inserted further up shifts
    // these, and both expected lists have to follow.
    static const Texts lines = {
        "COD G96",
        "CON Mt. Lemmon Survey, Tucson",
        "OBS A. Observer",
        "ACK batch 001",
        "COM long-term monitoring",
        record({{6, "K07Tf8A"}, {15, "C"}}),
        record({{1, "0067P"}, {15, "C"}}),
        record({{1, "2007 TA418"}, {15, "C"}}),
        record({{6, "K07Tf9B"}, {13, "*"}, {15, "C"}}),
        record({{1, "01491"}, {13, "*"}, {15, "C"}}),
        record({{6, "ZZZZZZZ"}, {15, "C"}}),
        record({{1, "XX YY"}, {15, "C"}}),
        record({{6, "K07Tf8A"}, {14, "K"}, {15, "C"}}),
        record({{6, "K07Tf8A"}, {15, "C"}}, "1799 10 09.12345"),
        "",
        "----- end -----",
        record({{6, "K07Tf8A"}, {15, "C"}}, "2007 10 09.23456"),
    };
    return lines;
}

TEST_F(ObservationReaderTest, ObservationFileTakesTokensOfObservationLinesOnly) {
    const auto& lines = mixed_lines();
    // Candidates are raw finds: unlike extract_from_obs80_line, this reader also returns
    // designation fields that are not recognised, and it keeps repeats in file order. The record
    // from 1799 is absent because its date makes it no observation line.
    const Texts expected = {
        "K07Tf8A", "0067P", "2007 TA418",
        "K07Tf9B",  // discovery records, read by their columns
        "01491",
        "ZZZZZZZ",  // unrecognised designation columns of a record
        "XX YY",
        "K07Tf8A",  // note letters in columns 14 and 15
        "K07Tf8A",
    };
    // Line ends and a byte-order mark do not change the lines.
    const std::string_view ends[] = {"\n", "\r\n", "\r"};
    for (const auto end : ends) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        const auto path = dir.write_lines("mixed.obs", lines, end);
        EXPECT_EQ(read_obs80_candidates(path), expected);
    }
    const auto with_bom = dir.write("bom.obs", cat({BOM, lines[5], "\n"}));
    EXPECT_EQ(read_obs80_candidates(with_bom), Texts{"K07Tf8A"});

    // Written anew because the loop above left the file with its last kind of line end.
    const auto path = dir.write_lines("mixed.obs", lines);
    // The nine candidates become seven: the two later K07Tf8A are dropped and the order of first
    // appearance stays.
    EXPECT_EQ(read_obs80_designations(path),
              (Texts{"K07Tf8A", "0067P", "2007 TA418", "K07Tf9B", "01491", "ZZZZZZZ", "XX YY"}));
}

// Observation files give one object several lines in a row, and the readers take a line that repeats the start of
// the one before as a shortcut. Whatever follows that start, each line gives what it gives when read alone.
TEST_F(ObservationReaderTest, RunsOfOneObjectGiveWhatEachLineGivesAlone) {
    const std::string repeated = record({{6, "K07Tf8A"}, {15, "C"}});
    const std::string two_fields = record({{1, "2007 TA418"}, {15, "C"}});
    const Texts lines = {
        repeated,
        record({{6, "K07Tf8A"}, {15, "C"}}, "2008 11 10.5"),
        record({{6, "K07Tf8A"}, {15, "C"}}, "1799 10 09.12345"),  // no observation tail after the token
        record({{6, "K07Tf8A"}, {15, "C"}}),
        record({{6, "K07Tf8A"}, {13, "*"}, {15, "C"}}),  // discovery asterisk right after the token
        repeated,
        record({{6, "K07Tf8AX"}, {15, "C"}}),  // the token goes on
        repeated,
        "     K07Tf8A \t2007 10 09.12345",
        repeated,
        cat({repeated.substr(0, 40), E_ACUTE, repeated.substr(41)}),  // not ASCII
        repeated,
        "     K07Tf8A 2007 10 09.12345",
        "     K07Tf8A 2007 10 09",  // plain text: no tail, the whole line
        "     K07Tf8A",
        "     K07Tf8A",
        // The designation that columns 1 to 12 give is not the first token: the next line's column 12 counts.
        two_fields,
        "2007 TA418 C2007 10 09.12345",
        two_fields,
        two_fields,
        record({{1, "01491"}, {6, "K07Tf8A"}, {15, "C"}}),
        record({{1, "01491"}, {6, "K07Tf8A"}, {15, "C"}}),
        "1491 2007 10 09.12345",
        "1491 2007 10 09.12345",
        "1491  2007 10 09.12345",
    };
    const auto alone = [&](const std::string& extension, auto read) {
        Texts candidates;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (auto& candidate : read(dir.write("line" + std::to_string(i) + extension, lines[i] + "\n")))
                candidates.push_back(std::move(candidate));
        }
        return candidates;
    };
    EXPECT_EQ(read_obs80_candidates(dir.write_lines("runs.obs", lines)), alone(".obs", read_obs80_candidates));
    EXPECT_EQ(read_text_candidates(dir.write_lines("runs.txt", lines)), alone(".txt", read_text_candidates));
}

TEST_F(ObservationReaderTest, PlainTextTakesEveryOtherLineWhole) {
    // Of the 17 lines, the three header records COD, CON and OBS and the empty line are left out,
    // which leaves 13. A line with a recognised observation gives its designation; the others are
    // returned from end to end, without the blanks around them.
    const auto& lines = mixed_lines();
    // Records without a recognised designation are taken whole: unrecognised designations and the year 1799.
    const Texts expected = {"ACK batch 001",
                            "COM long-term monitoring",
                            "K07Tf8A",
                            "0067P",
                            "2007 TA418",
                            "K07Tf9B",
                            "01491",
                            trimmed(lines[10]),
                            trimmed(lines[11]),
                            "K07Tf8A",
                            trimmed(lines[13]),
                            "----- end -----",
                            "K07Tf8A"};
    const std::string_view ends[] = {"\n", "\r\n", "\r"};
    for (const auto end : ends) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        const auto path = dir.write_lines("mixed.txt", lines, end);
        EXPECT_EQ(read_text_candidates(path), expected);
    }
    const auto with_bom = dir.write("bom.txt", cat({BOM, "K07Tf8A\n"}));
    EXPECT_EQ(read_text_candidates(with_bom), Texts{"K07Tf8A"});

    const auto path = dir.write_lines("mixed.txt", lines);
    // Whole lines come back in their normal form; K07Tf8A stands three times.
    const auto designations = read_text_designations(path);
    // 13 candidates less two repeats of K07Tf8A make 11. The check is fatal on purpose of safety
    // for the next step, which takes seven entries from the start of the list and would otherwise
    // run past the end of a shorter one.
    ASSERT_EQ(designations.size(), expected.size() - 2);
    EXPECT_EQ(
        Texts(designations.begin(), designations.begin() + 7),
        (Texts{"ACK batch 001", "COM long-term monitoring", "K07Tf8A", "0067P", "2007 TA418", "K07Tf9B", "01491"}));
}

// Checks both readers on lines whose byte and character positions differ.
TEST_F(ObservationReaderTest, FixedFieldIsCutByCharacters) {
    // Twelve characters but thirteen bytes before column 13: cutting bytes would leave "K" in front of the date.
    const std::string line = record({{1, E_ACUTE}, {2, " BCDEFGHIJK"}, {15, "C"}});
    // Cut after twelve bytes, the field would lose its K, and the tail "K  C2007" would no longer
    // begin with white space, so the observation reader would drop the line.
    const auto path = dir.write_lines("accent.obs", {line});
    EXPECT_EQ(read_obs80_candidates(path), Texts{cat({E_ACUTE, " BCDEFGHIJK"})});
    // The field is not a recognised designation, so the plain-text reader returns the whole line,
    // whereas the observation reader above returns just the field.
    EXPECT_EQ(read_text_candidates(path), Texts{trimmed(line)});

    // Here the first column holds white space of three bytes. It counts as one column when the
    // field is cut and is then stripped from the designation.
    const std::string wide = record({{1, IDEOGRAPHIC_SPACE}, {2, "2007 TA418"}, {15, "C"}});
    const auto wide_path = dir.write_lines("wide.obs", {wide});
    EXPECT_EQ(read_obs80_candidates(wide_path), Texts{"2007 TA418"});
    EXPECT_EQ(read_text_candidates(wide_path), Texts{"2007 TA418"});
}

TEST_F(ObservationReaderTest, UndecodableBytesAreReplacedNotRefused) {
    // The literal is split because a hexadecimal escape takes in every hex digit after it: written
    // in one piece, \xFFdef would be a single escape too large for a char.
    const auto path = dir.write("bytes.txt",
                                "K07Tf8A\nabc\xFF"
                                "def\n");
    const auto candidates = read_text_candidates(path);
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], "K07Tf8A");
    EXPECT_TRUE(candidates[1].starts_with("abc")) << candidates[1];
    EXPECT_TRUE(candidates[1].ends_with("def")) << candidates[1];
    // Leaves open how many replacement characters there are, and asks for at least one between the
    // intact ends of the line.
    EXPECT_NE(candidates[1].find(REPLACEMENT), std::string::npos) << candidates[1];

    // A first line made of bad bytes alone must not stop the reader from finding the record after
    // it.
    const auto obs = dir.write("bytes.obs", "\xFE\xFF\n" + record({{6, "K07Tf8A"}, {15, "C"}}) + "\n");
    EXPECT_EQ(read_obs80_candidates(obs), Texts{"K07Tf8A"});
}

TEST(ObservationFixtureTest, SubmissionWithHeaderRecords) {
    const auto path = FIXTURES / "obs_submission_with_header.obs";
    // Candidates list one entry per observation line, so objects observed twice appear twice; the
    // designations below name each of the three once.
    EXPECT_EQ(read_obs80_candidates(path), (Texts{"K07Tf8A", "K07Tf8A", "01491", "0067P", "0067P"}));
    EXPECT_EQ(read_obs80_designations(path), (Texts{"K07Tf8A", "01491", "0067P"}));
    // The plain-text reader skips the six header keywords but keeps ACK, AC2 and COM lines and free text.
    EXPECT_EQ(read_text_designations(path),
              (Texts{"ACK MPCReport file updated 2023.01.16 10:15:02", "AC2 observer@example.org",
                     "COM Astrometry of three objects", "K07Tf8A", "01491", "0067P", "----- end -----"}));
}

TEST(PlainTextTest, ListsAreTakenLineByLine) {
    const auto path = FIXTURES / "plain_list.txt";
    // Candidates keep the text as it was typed, including the three blanks in "2007   TA418". In
    // the designations that follow, this entry takes its normal form, equals the first one and
    // disappears, as does the second K07Tf8A: eight entries become six.
    EXPECT_EQ(read_text_candidates(path), (Texts{"2007 TA418", "C/2023 S3", "Jupiter XIII", "K07Tf8A", "K07Tf8A",
                                                 "2007   TA418", "1491", "Ceres"}));
    EXPECT_EQ(read_text_designations(path),
              (Texts{"2007 TA418", "C/2023 S3", "Jupiter XIII", "K07Tf8A", "1491", "Ceres"}));
    // Plain lines are no observations: the observation reader keeps only the dated line.
    EXPECT_EQ(read_obs80_candidates(path), Texts{"1491"});
}

TEST(PlainTextTest, HeaderKeywordsAndHashLinesAreSkipped) {
    const auto path = FIXTURES / "plain_skipped_beginnings.txt";
    // The lines kept here mark the limits of the skipping rule: a longer word such as CODE, the
    // keyword with nothing behind it, a tab in place of the blank and lower-case letters all count
    // as ordinary text. A remark beginning with "!" is kept too, unlike a line beginning with "#".
    EXPECT_EQ(read_text_candidates(path), (Texts{
                                              "! not a comment here",
                                              "COM remark on the batch",
                                              "CODE",
                                              "COD",
                                              "COD\tG96",
                                              "cod G96",
                                              "ACK batch 001",
                                              "K07Tf8A",
                                          }));
    EXPECT_EQ(read_obs80_candidates(path), Texts{});
}

TEST(PlainTextTest, TextWithTableHeaderIsReadAsTable) {
    // The line before the header, the repeated row and the row without a value give nothing.
    const auto path = FIXTURES / "plain_table_header.txt";
    // Here the repeated row is already absent from the candidates, whereas the line-by-line list
    // in the test above ListsAreTakenLineByLine keeps its repeats at this stage.
    EXPECT_EQ(read_text_candidates(path), (Texts{"2007 TA418", "1491", "ABC1861"}));
}

TEST(PlainTextTest, EmptyAndBlankFilesGiveNothing) {
    // A file without content is a valid input with an empty result, not an error; both the
    // strictly empty file and the one with blank lines go through all four readers.
    for (const auto* name : {"plain_empty.txt", "plain_blank_only.txt"}) {
        SCOPED_TRACE(name);
        const auto path = FIXTURES / name;
        EXPECT_EQ(read_text_candidates(path), Texts{});
        EXPECT_EQ(read_text_designations(path), Texts{});
        EXPECT_EQ(read_obs80_candidates(path), Texts{});
        EXPECT_EQ(read_obs80_designations(path), Texts{});
    }
}

TEST(PlainTextTest, MissingFileFails) {
    const auto path = FIXTURES / "plain_does_not_exist.txt";
    // Unlike an empty file, an absent one must raise an error in all four readers, so that a
    // mistyped path is not taken for a file without designations.
    EXPECT_THROW(read_text_candidates(path), fs::filesystem_error);
    EXPECT_THROW(read_text_designations(path), fs::filesystem_error);
    EXPECT_THROW(read_obs80_candidates(path), fs::filesystem_error);
    EXPECT_THROW(read_obs80_designations(path), fs::filesystem_error);
}

}  // namespace
}  // namespace mpc_io
