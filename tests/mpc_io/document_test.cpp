// JSON and XML documents: which values of a document become candidates, the encodings an XML document may declare,
// and the documents that are refused (malformed, not UTF-8, too deep, or reaching outside the file).
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "../common/imports.hpp"
#include "mpc_io/detail/document_reader.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io {
namespace {

using detail::read_json_candidates;
using detail::read_json_designations;
using detail::read_xml_candidates;
using detail::read_xml_designations;

using namespace orvel_test::imports;

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using Kind = ImportError::Kind;

// The directory comes from the build through a macro, so the fixture tests do not depend on the
// working directory. The files there are only read; anything a test writes goes into a TempDir.
const fs::path FIXTURES = ORVEL_FIXTURES_DIR;

// U+FEFF in UTF-8. The JSON and XML tests put it in front of a document to show that it is skipped
// and does not end up in the first candidate.
constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr std::string_view EURO = "\xE2\x82\xAC";  // U+20AC

// Joins views, literals and strings without a separator into one owned string. The parts are only
// viewed, so temporaries such as the result of repeat() are fine as arguments: they live until the
// full expression ends, and by then the text has been copied.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts)
        text += part;
    return text;
}

// Reserves the exact final size first, because the nesting tests ask for 100000 copies. A count of
// 0 gives an empty string.
std::string repeat(std::string_view part, std::size_t count) {
    std::string text;
    text.reserve(part.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += part;
    return text;
}

// Lets a failed comparison print a readable name instead of a raw enum value. There is no default
// label, so a compiler that warns about unhandled enumerators can point out a new Kind. Give a new
// one its own case: expect_import_error compares these names, and two kinds that both fell through
// to "?" would count as equal.
std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::invalid_utf8:
            return "invalid_utf8";
        case Kind::invalid_json:
            return "invalid_json";
        case Kind::invalid_xml:
            return "invalid_xml";
        case Kind::too_deep:
            return "too_deep";
        case Kind::too_large:
            return "too_large";
        case Kind::changed:
            return "changed";
        case Kind::damaged_archive:
            return "damaged_archive";
        case Kind::unsupported_archive:
            return "unsupported_archive";
        case Kind::not_text:
            return "not_text";
        case Kind::input_too_large:
            return "input_too_large";
        case Kind::expanded_too_large:
            return "expanded_too_large";
    }
    return "?";
}

// Owns one directory for its lifetime. Copying is deleted because two owners would both remove the
// same directory; the deleted copy operations also mean that there are no implicit moves.
class TempDir {
public:
    TempDir() {
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's files. create_directories throws if the directory cannot be made, so the test
        // then fails during set-up and not later with a confusing read error.
        std::random_device random;
        path_ =
            fs::temp_directory_path() / ("orvel_document_" + std::to_string(random()) + "_" + std::to_string(random()));
        fs::create_directories(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        // The error_code overload reports a failed removal through its argument. The throwing
        // overload could let an exception leave the destructor, which would end the whole test
        // program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    // Binary mode and the explicit size keep the bytes exactly as given: no line-end translation,
    // which would shift the offsets that the error tests check, and no stop at a zero byte, which
    // the UTF-16 documents contain. Writing a name again replaces the old content, so loops can
    // reuse one file name. The stream is closed on return, so the reader sees the complete file.
    fs::path write(std::string_view name, std::string_view bytes) const {
        const fs::path file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    fs::path path_;
};

// GoogleTest builds a new fixture object for each TEST_F, so every such test starts with an empty
// directory of its own, which is removed when the test ends.
class DocumentTest : public ::testing::Test {
protected:
    TempDir dir;
};

using Reader = std::vector<std::string> (*)(const fs::path&);

// The reader's candidates; a failure is reported for the current row and gives no candidates.
Texts read_or_fail(Reader read, const fs::path& path) {
    // ADD_FAILURE does not stop the test, so the loops over case tables go on with their next row.
    // A row that expects no candidates still fails when the reader throws, because the failure is
    // recorded here and not inferred from the empty result.
    try {
        return read(path);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected failure: " << error.what();
        return {};
    }
}

// Runs the reader and checks that it fails with an ImportError of the given kind that names the file.
void expect_import_error(Reader read, const fs::path& path, Kind kind) {
    // The handlers are tried in order, so the ImportError one has to come before the general one,
    // or it could be passed over. A reader that returns normally is a failure too, and the
    // candidates it gave are printed to show what was wrongly accepted.
    try {
        const auto candidates = read(path);
        ADD_FAILURE() << "no ImportError; got " << testing::PrintToString(candidates);
    } catch (const ImportError& error) {
        EXPECT_EQ(kind_name(error.kind()), kind_name(kind)) << error.detail();
        // Searches for the file name inside error.file() and does not compare for equality, so
        // both a full path and a bare file name pass.
        EXPECT_NE(error.file().find(path.filename().string()), std::string::npos) << error.file();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not an ImportError: " << error.what();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// JSON

struct JsonCase {
    std::string_view name;
    // Owned, not a view: several rows build their document by concatenation, and a view of such a
    // temporary would dangle once the table is initialised.
    std::string document;
    Texts candidates;
};

// Compares complete lists, so a missing, additional, repeated or reordered candidate fails the
// row. Plain JSON candidates are raw: empty and blank strings and duplicates stay in, and only
// read_json_designations tidies them.
TEST_F(DocumentTest, JsonWalkAndRecordLookup) {
    // Integers far beyond what a double holds: the parser alone would call them an overflow.
    const std::string long_digits = "1" + repeat("234567890", 555);  // 4996 digits
    // A second long integer, of 1 + 50 * 8 = 401 digits, still above the range of a double, which
    // ends at 309 digits. Being different from long_digits, it shows a mix-up when a document
    // holds both.
    const std::string other_digits = "9" + repeat("87654321", 50);
    // An object is first searched for a lookup name, and a non-empty value found there stands for
    // the whole object. If there is none, the members are walked and their strings taken in order.
    // For {"provID": "K07Tf8A", "PROVID": ""} both keys count as one name and the later, empty
    // value decides; so the object is walked and gives "K07Tf8A" and "". Numbers count only under
    // a lookup name: 1491 in an array gives nothing, while {"number": 1491} gives "1491".
    const JsonCase cases[] = {
        {"array of strings, empty and blank kept",
         R"(["K07Tf8A", "", "  ", "2007 TA418"])",
         {"K07Tf8A", "", "  ", "2007 TA418"}},
        {"numbers and literals in an array add nothing",
         R"([1491, -3, 2.5, 1e3, true, false, null, "0067P"])",
         {"0067P"}},
        {"top-level string", R"("K07Tf8A")", {"K07Tf8A"}},
        {"top-level number", "1491", {}},
        {"top-level null", "null", {}},
        {"empty array and object", R"([[], {}, [[]]])", {}},
        {"escapes decoded",
         R"(["K07\u0054f8A", "\u00e9\ud83d\ude00", "a\"b\\c"])",
         {"K07Tf8A", "\xC3\xA9\xF0\x9F\x98\x80", "a\"b\\c"}},
        {"integer under a lookup name", R"([{"number": 1491}])", {"1491"}},
        {"permID null, provID given", R"([{"permID": null, "provID": "2007 TA418"}])", {"2007 TA418"}},
        {"permanent before provisional", R"([{"provID": "2007 TA418", "permID": "1491"}])", {"1491"}},
        {"tracklet only", R"([{"trkSub": "ABC1861", "stn": "G96"}])", {"ABC1861"}},
        {"names trimmed and compared in any case, values trimmed", R"([{" PermID ": "  1491  "}])", {"1491"}},
        {"a lookup value hides the rest of the object",
         R"([{"provID": "K07Tf8A", "others": ["C/2023 S3", "0067P"], "inner": {"permID": "1491"}}])",
         {"K07Tf8A"}},
        {"without lookup names every string below, in order",
         R"([{"name": "Ceres", "comment": "bright one", "nested": {"label": "x", "list": ["y", 7, null]}}])",
         {"Ceres", "bright one", "x", "y"}},
        {"keys are never candidates", R"({"K07Tf8A": 1, "2007 TA418": null})", {}},
        {"an empty lookup value walks the members", R"([{"provID": "", "note": "x"}])", {"", "x"}},
        {"a nested record inside an object without lookup names",
         R"({"meta": {"provID": "K07Tf8A", "extra": "zzz"}, "title": "t"})",
         {"K07Tf8A", "t"}},
        {"negative integer", R"([{"number": -42}])", {"-42"}},
        {"zero", R"([{"number": 0}])", {"0"}},
        {"integer beyond 64 bits keeps its digits",
         R"([{"number": 123456789012345678901234567890}])",
         {"123456789012345678901234567890"}},
        {"2 to the 64th", R"([{"permID": 18446744073709551616}])", {"18446744073709551616"}},
        {"negative integer beyond 64 bits",
         R"([{"number": -123456789012345678901234567890}])",
         {"-123456789012345678901234567890"}},
        {"integer of thousands of digits keeps them",
         R"([{"permID": )" + long_digits + R"(}, "2007 TA418"])",
         {long_digits, "2007 TA418"}},
        {"negative integer of thousands of digits", R"({"number": -)" + long_digits + "}", {"-" + long_digits}},
        {"candidates before, between and after such integers, each once",
         R"(["K07Tf8A", )" + long_digits + R"(, {"note": "x", "n": )" + other_digits + R"(}, {"number": )" +
             other_digits + R"(}, "1491", [)" + long_digits + "]]",
         {"K07Tf8A", "x", other_digits, "1491"}},
        {"such an integer as the whole document", long_digits, {}},
        // Repeated keys: the later member decides, even when it is empty.
        {"duplicate key, last wins", R"([{"provID": "K07Tf8A", "provID": "2007 TA418"}])", {"2007 TA418"}},
        {"duplicate key, later empty value", R"([{"provID": "K07Tf8A", "PROVID": ""}])", {"K07Tf8A", ""}},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.write("case.json", c.document);
        EXPECT_EQ(read_or_fail(read_json_candidates, path), c.candidates);
    }
}

// Values that are no integers stand under a lookup name as some text that is never a designation, and nothing from
// inside an array or object is taken.
TEST_F(DocumentTest, JsonNonIntegerLookupValuesAreNeverDesignations) {
    // The rows include valid JSON numbers outside a double's range in both directions: 1e999 is
    // too large and -25e-1200000 too close to zero. Neither may make the reader fail. The array
    // and object rows hold real designations, so taking anything from inside them would show.
    const std::string_view documents[] = {
        R"({"number": 1491.0})",
        R"({"number": 1.5e3})",
        R"({"number": 1e3})",
        R"({"number": 1e999})",
        R"({"number": -25e-1200000})",
        R"({"permID": true})",
        R"({"permID": false})",
        R"({"provID": ["2007 TA418", "K07Tf8A"]})",
        R"({"provID": {"permID": "1491"}})",
    };
    for (const auto document : documents) {
        SCOPED_TRACE(document);
        const auto candidates = read_or_fail(read_json_candidates, dir.write("value.json", document));
        // This has to be the fatal ASSERT: the lines below index candidates[0], which would be out
        // of range for an empty list.
        ASSERT_EQ(candidates.size(), 1u) << testing::PrintToString(candidates);
        EXPECT_FALSE(candidates[0].empty());
        // The exact text of the candidate is left open; what counts is that neither the converter
        // nor the recogniser accepts it. For 1491.0 this rules out a shortening to "1491", which
        // would pass as a numbered object.
        EXPECT_FALSE(mpc_packed::convert_auto(candidates[0]).ok()) << candidates[0];
        EXPECT_FALSE(is_recognized_designation(candidates[0])) << candidates[0];
    }
}

TEST(JsonFixtureTest, RecordsAndResultFiles) {
    struct Case {
        std::string_view file;
        Texts candidates;
    };
    // The result-file rows expect the same four values as the XML result files further down, so a
    // change to one set of expectations probably concerns the other as well.
    const Case cases[] = {
        {"json_top_object_records.json", {"2007 TA418", "ABC1861", "1491", "K07Tf8A"}},
        // Result files: the input column of every row, in German or English.
        {"json_result_file_de.json", {"K07Tf8A", "12345", "A&B", "2007 TA418"}},
        {"json_result_file_en.json", {"K07Tf8A", "12345", "A&B", "2007 TA418"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(read_or_fail(read_json_candidates, FIXTURES / c.file), c.candidates);
    }
}

// Normalising trims the ends and reduces inner runs of white space to one space; empty results are
// dropped, and of equal ones the first keeps its place. The seven strings here therefore leave
// three. "Ceres" stays, so this step does not filter by whether a text is a recognised
// designation. The byte-order mark in front must not disturb the parse.
TEST_F(DocumentTest, JsonDesignationsAreDistinctNormalForms) {
    const auto path = dir.write(
        "list.json", cat({BOM, R"(["K07Tf8A", " K07Tf8A ", "", "   ", "2007   TA418", "2007 TA418", "Ceres"])"}));
    EXPECT_EQ(read_json_designations(path), (Texts{"K07Tf8A", "2007 TA418", "Ceres"}));
}

TEST_F(DocumentTest, JsonFailures) {
    struct Case {
        std::string_view name;
        // Held as std::string because the UTF-16 row contains zero bytes. That row passes the
        // length 6 explicitly; without it the string would end at the first zero, after three
        // bytes.
        std::string bytes;
        Kind kind;
    };
    // The encoding check outranks the syntax check: a stray 0xFF after a complete array is
    // reported as invalid_utf8, not as trailing garbage. The rows with 400 nines exceed the range
    // of a double, so they make sure that the handling of long integers does not hide a syntax
    // error in the number or after it.
    const Case cases[] = {
        {"empty file", "", Kind::invalid_json},
        {"byte-order mark only", std::string(BOM), Kind::invalid_json},
        {"white space only", " \n\t ", Kind::invalid_json},
        {"trailing comma", R"(["K07Tf8A",])", Kind::invalid_json},
        {"unclosed array", R"(["K07Tf8A")", Kind::invalid_json},
        {"two documents", R"(["K07Tf8A"] ["1491"])", Kind::invalid_json},
        {"comment", R"(["K07Tf8A" /* packed */])", Kind::invalid_json},
        {"single quotes", "['K07Tf8A']", Kind::invalid_json},
        {"bare word", "K07Tf8A", Kind::invalid_json},
        {"malformed long number", "[" + repeat("9", 400) + ".]", Kind::invalid_json},
        {"leading zero in a long number", "[0" + repeat("9", 400) + "]", Kind::invalid_json},
        {"syntax error after a long number", "[" + repeat("9", 400) + ", ]", Kind::invalid_json},
        {"invalid byte in a string", "[\"K07\xFF\"]", Kind::invalid_utf8},
        {"invalid byte outside strings", "[\"K07Tf8A\"]\xFF", Kind::invalid_utf8},
        {"overlong encoding", "[\"\xC0\xAF\"]", Kind::invalid_utf8},
        {"encoded surrogate", "[\"\xED\xA0\x80\"]", Kind::invalid_utf8},
        {"truncated sequence", "[\"\xE2\x82\"]", Kind::invalid_utf8},
        {"UTF-16", std::string("\xFF\xFE[\0]\0", 6), Kind::invalid_utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.write("broken.json", c.bytes);
        // Both entry points have to refuse the document with the same kind, so that the
        // designation reader cannot turn a broken document into a short or empty list.
        expect_import_error(read_json_candidates, path, c.kind);
        expect_import_error(read_json_designations, path, c.kind);
    }
}

TEST_F(DocumentTest, JsonErrorsNameTheirPlace) {
    try {
        read_json_candidates(dir.write("syntax.json", "[\n  \"K07Tf8A\",\n  }\n]\n"));
        ADD_FAILURE() << "no ImportError";
    } catch (const ImportError& error) {
        EXPECT_EQ(kind_name(error.kind()), "invalid_json");
        EXPECT_EQ(error.line(), 3u) << error.detail();
        // Only checks that both languages have a text, so the wording can change without touching
        // this test.
        EXPECT_FALSE(error.message(mpc_io::Language::en).empty());
        EXPECT_FALSE(error.message(mpc_io::Language::de).empty());
    }
    // The first byte that is not UTF-8 is byte 8 (counted from 0) on line 2.
    try {
        // Counting the bytes: "[" is 0, the line end 1, two spaces 2 and 3, the quote 4, K07 takes
        // 5 to 7, and 0xFF is 8. The offset runs from the start of the file, not of the line.
        read_json_candidates(dir.write("bytes.json", "[\n  \"K07\xFF\"]\n"));
        ADD_FAILURE() << "no ImportError";
    } catch (const ImportError& error) {
        EXPECT_EQ(kind_name(error.kind()), "invalid_utf8");
        EXPECT_EQ(error.offset(), 8u);
        EXPECT_EQ(error.line(), 2u);
    }
}

// Counts the containers around a value, not the value itself: a string inside exactly
// MAX_DOCUMENT_DEPTH arrays is still read, and one more array is refused. Testing both sides of
// the limit catches an off-by-one in either direction.
TEST_F(DocumentTest, JsonNestingIsBounded) {
    const std::string inner = R"("K07Tf8A")";
    const auto deepest =
        dir.write("deepest.json", cat({repeat("[", MAX_DOCUMENT_DEPTH), inner, repeat("]", MAX_DOCUMENT_DEPTH)}));
    EXPECT_EQ(read_json_candidates(deepest), Texts{"K07Tf8A"});

    const auto too_deep = dir.write(
        "too_deep.json", cat({repeat("[", MAX_DOCUMENT_DEPTH + 1), inner, repeat("]", MAX_DOCUMENT_DEPTH + 1)}));
    expect_import_error(read_json_candidates, too_deep, Kind::too_deep);

    // Far beyond any stack: refused, never a crash, also before the document turns out to be unfinished.
    expect_import_error(read_json_candidates, dir.write("brackets.json", repeat("[", 100000)), Kind::too_deep);
    // The same limit has to hold for objects. This document is complete and well-formed, so its
    // depth is the only reason to refuse it.
    expect_import_error(read_json_candidates,
                        dir.write("objects.json", cat({repeat(R"({"a":)", 100000), "1", repeat("}", 100000)})),
                        Kind::too_deep);
}

// ADES JSON is read as ADES XML: every member of a collected name inside obsData, nothing of obsContext, of the
// attributes or of the other members; documents that only look a little like it are walked as any JSON.
TEST_F(DocumentTest, AdesJsonGivesTheObservationRecordsOnly) {
    // Has no outer braces, so the rows can splice it in as one member before or after others. Its
    // strings "275" and "Ceres" act as markers: they must be absent where the ADES layout is
    // recognised, and they do appear in the rows that are walked as plain JSON.
    const std::string context =
        R"("obsContext": {"observatory": {"mpcCode": "275"}, "observers": {"name": ["Ceres"]}})";
    // Here the rules differ from the plain walk. A record with both trkSub and permID gives both
    // values in member order, where a plain object would give only one. Empty, blank and null
    // values are dropped, though plain JSON keeps empty strings. If the records hold nothing to
    // collect, the result is empty; there is no fallback to the plain walk, which would have
    // returned "2022" and the context strings.
    const JsonCase cases[] = {
        {"every collected member of a record, in order, like the XML elements",
         R"({"ades": {"@version": "2022", "obsBlock": {)" + context +
             R"(, "obsData": {"optical": [{"trkSub": "ABC1861", "stn": "G96", "permID": "1491"}, {"provID": "K07Tf8A"}]}}}})",
         {"ABC1861", "1491", "K07Tf8A"}},
        {"several blocks, obsData before obsContext, more kinds of record",
         R"({"ades": {"obsBlock": [{"obsData": {"optical": {"provID": " 2007 TA418 "}}, )" + context + R"(}, {)" +
             context + R"(, "obsData": {"occultation": [{"permID": 319}], "radar": [{"trkSub": "x"}]}}]}})",
         {"2007 TA418", "319", "x"}},
        {"a block directly in ades",
         R"({"ades": {)" + context + R"(, "obsData": {"optical": [{"provID": "K07Tf8A"}]}}})",
         {"K07Tf8A"}},
        {"names compared in small letters, as the XML element names",
         R"({"ades": {"obsBlock": {)" + context + R"(, "obsData": [{"PERMID": "1491", "Desig": "K07Tf8A"}]}}})",
         {"1491", "K07Tf8A"}},
        {"empty, blank and null values give nothing; other scalars their text",
         R"({"ades": {"obsBlock": {)" + context +
             R"(, "obsData": [{"permID": "", "provID": "  ", "trkSub": null, "desig": true, "object": 2.5}]}}})",
         {"true", "2.5"}},
        {"an element's text beside its attributes, repeated elements as an array",
         R"({"ades": {"obsBlock": {)" + context +
             R"(, "obsData": [{"permID": {"@status": "1491", "#text": "433"}, "provID": ["K07Tf8A", {"#text": "x"}]}]}}})",
         {"433", "K07Tf8A", "x"}},
        {"nothing in the records: nothing at all",
         R"({"ades": {"@version": "2022", "obsBlock": {)" + context +
             R"(, "obsData": {"optical": [{"stn": "275"}]}}}})",
         {}},
        // Not the ADES layout: read exactly as any other JSON document.
        {"no obsContext beside obsData",
         R"({"ades": {"@version": "2022", "obsBlock": {"obsData": {"optical": [{"permID": "1491"}]}}}})",
         {"2022", "1491"}},
        {"blocks outside ades",
         R"({"data": {)" + context + R"(, "obsData": [{"permID": "1491"}]}})",
         {"275", "Ceres", "1491"}},
        {"ades inside an array",
         R"([{"ades": {)" + context + R"(, "obsData": [{"permID": "1491"}]}}])",
         {"275", "Ceres", "1491"}},
        {"ades not an object",
         R"({"ades": "2022", "obsContext": {}, "obsData": [{"permID": "1491"}]})",
         {"2022", "1491"}},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_or_fail(read_json_candidates, dir.write("ades.json", c.document)), c.candidates);
    }
}

// The JSON form of an ADES XML file gives the XML file's candidates and report.
TEST(JsonFixtureTest, AdesJsonAsItsXmlTwin) {
    const fs::path json = FIXTURES / "json_ades_observation.json";
    const fs::path xml = FIXTURES / "xml_ades_observation.xml";
    // Pins the actual list first. The comparison with the XML file alone would also hold if both
    // readers wrongly returned the same thing.
    EXPECT_EQ(read_or_fail(read_json_candidates, json), (Texts{"1491", "2007 TA418", "ABC1861", "K07Tf8A"}));
    EXPECT_EQ(read_or_fail(read_json_candidates, json), read_or_fail(read_xml_candidates, xml));
    const ImportResult from_json = read_designations_with_report(json);
    // Not const, because the source name and the format key necessarily differ between the two
    // files. They are aligned below so that the comparison covers everything else in the report.
    ImportResult from_xml = read_designations_with_report(xml);
    from_xml.report.source_name = from_json.report.source_name;
    from_xml.report.format_key = "json";
    EXPECT_EQ(from_json.designations, from_xml.designations);
    EXPECT_EQ(from_json.report, from_xml.report);
}

TEST(JsonFixtureTest, MissingFileFails) {
    // A file that cannot be found is to surface as filesystem_error, so a caller can tell it apart
    // from a document that was found but refused. A different exception type fails the test.
    EXPECT_THROW(read_json_candidates(FIXTURES / "json_does_not_exist.json"), fs::filesystem_error);
    EXPECT_THROW(read_json_designations(FIXTURES / "json_does_not_exist.json"), fs::filesystem_error);
}

// ---------------------------------------------------------------------------------------------------------------
// XML

TEST(XmlFixtureTest, AdesObservationsAndResultFiles) {
    struct Case {
        std::string_view file;
        Texts candidates;
    };
    // The three ADES fixtures expect one and the same list, so whatever sets their markup apart
    // must not change what is collected.
    const Case cases[] = {
        // Every matching element counts, in element order; number-like siblings do not.
        {"xml_ades_observation.xml", {"1491", "2007 TA418", "ABC1861", "K07Tf8A"}},
        {"xml_ades_prefixed_namespace.xml", {"1491", "2007 TA418", "ABC1861", "K07Tf8A"}},
        {"xml_ades_default_namespace.xml", {"1491", "2007 TA418", "ABC1861", "K07Tf8A"}},
        {"xml_result_file_de.xml", {"K07Tf8A", "12345", "A&B", "2007 TA418"}},
        {"xml_result_file_en.xml", {"K07Tf8A", "12345", "A&B", "2007 TA418"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(read_or_fail(read_xml_candidates, FIXTURES / c.file), c.candidates);
    }
    // The four candidates are already distinct and in normal form, so the designations have to be
    // the same list in the same order.
    EXPECT_EQ(read_xml_designations(FIXTURES / "xml_ades_observation.xml"),
              (Texts{"1491", "2007 TA418", "ABC1861", "K07Tf8A"}));
}

struct XmlCase {
    std::string_view name;
    // Raw bytes in whatever encoding the case needs; the UTF-16 rows contain zero bytes. The
    // expected candidates are always UTF-8.
    std::string document;
    Texts candidates;
};

TEST_F(DocumentTest, XmlOwnTextOfCollectedElements) {
    // An element's own text runs from its start tag to its first child element and is then
    // trimmed. CDATA sections, entities and comments do not end it: K07<!-- packed -->Tf8A gives
    // "K07Tf8A", while the text after <b/> is lost. Elements are taken in the order of their start
    // tags, so a parent comes before its children. Unlike the JSON lookup, <number> is not
    // collected, and elements without own text add nothing, not even an empty string.
    const XmlCase cases[] = {
        {"the nine collected names",
         "<r><desig>a</desig><input>b</input><object>c</object><objekt>d</objekt><permid>e</permid>"
         "<provid>f</provid><trksub>g</trksub><eingabe>h</eingabe><designation>i</designation></r>",
         {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
        {"names in any case",
         "<R><PermID>1491</PermID><PROVID>2007 TA418</PROVID><TRKSUB>ABC1861</TRKSUB><Designation>x</Designation>"
         "</R>",
         {"1491", "2007 TA418", "ABC1861", "x"}},
        {"names of table columns only are not collected",
         "<r><number>1491</number><nummer>1</nummer><perm_id>2</perm_id><prov_id>3</prov_id><trk_sub>4</trk_sub>"
         "<tracklet>5</tracklet><trackletid>6</trackletid><provisional>7</provisional>"
         "<provdesignation>8</provdesignation><name>Ceres</name></r>",
         {}},
        {"the root counts too", "<provID>K07Tf8A</provID>", {"K07Tf8A"}},
        {"text before the first child, trimmed",
         "<designation>  K07Tf8A  <note>inner</note> after</designation>",
         {"K07Tf8A"}},
        {"text after a child is not own text", "<designation><b/>K07Tf8A</designation>", {}},
        {"parent before child",
         "<object> outer <desig>inner</desig> tail <desig>second</desig></object>",
         {"outer", "inner", "second"}},
        {"white space only", "<r><provID>  \n\t </provID></r>", {}},
        {"child elements only", "<r><provID><x>K07Tf8A</x></provID></r>", {}},
        {"empty element", "<r><provID/><permID></permID></r>", {}},
        {"Unicode white space trimmed", "<provID>\xE3\x80\x80K07Tf8A\xC2\xA0</provID>", {"K07Tf8A"}},
        {"inner white space kept", "<provID> 2007   TA418 </provID>", {"2007   TA418"}},
        {"line ends inside the text", "<provID>\r\n  K07Tf8A\r\n</provID>", {"K07Tf8A"}},
        {"attributes are not text",
         "<r provID=\"K07Tf8A\"><provID note=\"1491\">2007 TA418</provID></r>",
         {"2007 TA418"}},
        {"CDATA", "<provID><![CDATA[2007 TA418]]></provID>", {"2007 TA418"}},
        {"CDATA joined to text", "<provID>K07<![CDATA[Tf8A]]></provID>", {"K07Tf8A"}},
        {"CDATA holding markup", "<desig><![CDATA[<a&b>]]></desig>", {"<a&b>"}},
        {"predefined entities", "<desig>A&amp;B &lt;x&gt; &quot;&apos;</desig>", {"A&B <x> \"'"}},
        {"character references", "<r><provID>&#x4B;07Tf8A</provID><desig>&#233;</desig></r>", {"K07Tf8A", "\xC3\xA9"}},
        {"internal entity", "<!DOCTYPE r [<!ENTITY d \"K07Tf8A\">]><r><provID>&d;</provID></r>", {"K07Tf8A"}},
        {"a comment does not end the own text", "<provID>K07<!-- packed -->Tf8A</provID>", {"K07Tf8A"}},
        {"UTF-8 without declaration", "<desig>Caf\xC3\xA9</desig>", {"Caf\xC3\xA9"}},
        {"UTF-8 with byte-order mark", cat({BOM, "<?xml version=\"1.0\"?><provID>K07Tf8A</provID>"}), {"K07Tf8A"}},
    };
    for (const XmlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.write("case.xml", c.document);
        EXPECT_EQ(read_or_fail(read_xml_candidates, path), c.candidates);
    }
}

TEST_F(DocumentTest, XmlDesignationsAreDistinctNormalForms) {
    // White space is normalised before duplicates are compared, so the two spellings of 2007 TA418
    // become one. The element name plays no part: 1491 from permID and from desig is one
    // designation.
    const auto path = dir.write("list.xml",
                                "<r><provID>2007   TA418</provID><provID>2007 TA418</provID><permID>1491</permID>"
                                "<desig> 1491 </desig><object>Ceres</object></r>");
    EXPECT_EQ(read_xml_designations(path), (Texts{"2007 TA418", "1491", "Ceres"}));
}

// UTF-16 text with a byte-order mark, either byte order.
std::string utf16(std::u16string_view text, bool big_endian) {
    // Each code unit is split into two bytes and written in the chosen order: U+20AC becomes AC 20
    // in little-endian and 20 AC in big-endian. The mark in front is written in the same order,
    // which is how a reader can tell the two apart.
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

TEST_F(DocumentTest, XmlDeclaredEncodings) {
    // The text goes in as raw bytes, and only the declared name says what they mean. The markup
    // around it is ASCII, which has the same bytes in all the single-byte encodings used here.
    const auto single_byte = [](std::string_view encoding, std::string_view text) {
        return cat({"<?xml version=\"1.0\" encoding=\"", encoding, "\"?>\n<r><desig>", text, "</desig></r>\n"});
    };
    // The declaration says just "UTF-16" without a byte order, so one text serves both rows and
    // the byte-order mark has to decide.
    const std::u16string_view utf16_doc =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><desig>Caf\u00E9 \u20AC</desig>"
        u"<provID>K07Tf8A</provID></r>";
    const XmlCase cases[] = {
        // 0x80 is the euro sign in windows-1252; 0x8A, 0x9F and 0xE9 are Š, Ÿ and é.
        {"windows-1252",
         single_byte("windows-1252", "\x80 \x8A\x9F Caf\xE9"),
         {cat({EURO, " \xC5\xA0\xC5\xB8 Caf\xC3\xA9"})}},
        // 0xA4 is the euro sign in ISO-8859-15; 0xA6, 0xBD and 0xBE are Š, œ and Ÿ.
        {"ISO-8859-15",
         single_byte("ISO-8859-15", "\xA4 \xA6\xBD\xBE Caf\xE9"),
         {cat({EURO, " \xC5\xA0\xC5\x93\xC5\xB8 Caf\xC3\xA9"})}},
        {"iso-8859-15 in small letters", single_byte("iso-8859-15", "\xA4"), {std::string(EURO)}},
        // The same byte in ISO-8859-1 is the currency sign.
        {"ISO-8859-1", single_byte("ISO-8859-1", "\xA4"), {"\xC2\xA4"}},
        {"UTF-16 little-endian", utf16(utf16_doc, false), {"Caf\xC3\xA9 \xE2\x82\xAC", "K07Tf8A"}},
        {"UTF-16 big-endian", utf16(utf16_doc, true), {"Caf\xC3\xA9 \xE2\x82\xAC", "K07Tf8A"}},
    };
    for (const XmlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.write("encoded.xml", c.document);
        EXPECT_EQ(read_or_fail(read_xml_candidates, path), c.candidates);
    }
}

TEST_F(DocumentTest, XmlFailures) {
    struct Case {
        std::string_view name;
        std::string bytes;
    };
    // Several rows contain a complete, usable provID next to the error, so a parser that recovers
    // and goes on would return candidates; the whole document has to be refused instead. The
    // undeclared prefix is well-formed by plain XML rules, so that row needs namespace errors to
    // count as failures as well.
    const Case cases[] = {
        {"empty file", ""},
        {"white space only", "  \n"},
        {"text without element", "K07Tf8A"},
        {"mismatched end tag", "<r><provID>K07Tf8A</r>"},
        {"unclosed root", "<r><provID>K07Tf8A</provID>"},
        {"two roots", "<provID>K07Tf8A</provID><provID>1491</provID>"},
        {"undeclared namespace prefix", "<r><ades:provID>K07Tf8A</ades:provID></r>"},
        {"undefined entity", "<r><provID>&packed;</provID></r>"},
        {"bare ampersand", "<r><desig>A & B</desig></r>"},
        {"duplicate attribute", "<r a=\"1\" a=\"2\"><provID>K07Tf8A</provID></r>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.write("broken.xml", c.bytes);
        expect_import_error(read_xml_candidates, path, Kind::invalid_xml);
        expect_import_error(read_xml_designations, path, Kind::invalid_xml);
    }
    // Bytes that are not UTF-8 in a UTF-8 document fail too, whichever kind names them.
    EXPECT_THROW(read_xml_candidates(dir.write("bytes.xml", "<r><provID>K07\xFF</provID></r>")), ImportError);
}

TEST_F(DocumentTest, XmlErrorsNameTheirLine) {
    try {
        read_xml_candidates(dir.write("lines.xml", "<r>\n  <provID>K07Tf8A\n  </r>\n"));
        ADD_FAILURE() << "no ImportError";
    } catch (const ImportError& error) {
        EXPECT_EQ(kind_name(error.kind()), "invalid_xml");
        EXPECT_EQ(error.line(), 3u) << error.detail();
    }
}

TEST_F(DocumentTest, XmlNestingIsBounded) {
    // The depth includes the provID element itself, hence depth - 1 wrappers; depth must be at
    // least 1, since 0 would wrap round to a huge count. This differs from the JSON test, where
    // the innermost string does not count as a level.
    const auto nested = [](std::size_t depth) {
        return cat({repeat("<a>", depth - 1), "<provID>K07Tf8A</provID>", repeat("</a>", depth - 1)});
    };
    EXPECT_EQ(read_xml_candidates(dir.write("deepest.xml", nested(MAX_DOCUMENT_DEPTH))), Texts{"K07Tf8A"});
    expect_import_error(read_xml_candidates, dir.write("too_deep.xml", nested(MAX_DOCUMENT_DEPTH + 1)), Kind::too_deep);
    expect_import_error(read_xml_candidates, dir.write("very_deep.xml", nested(100000)), Kind::too_deep);
}

// An external entity must never be read or fetched: the document may fail, or the entity may give nothing, but the
// referenced content never becomes a candidate.
TEST_F(DocumentTest, XmlReadsNothingOutsideTheFile) {
    // Contains a marker that occurs in none of the documents below, so finding it in a candidate
    // proves that another file was read.
    constexpr std::string_view secret = "SECRET-1491-K07Tf8A";
    const auto secret_file = dir.write("secret.txt", secret);
    const auto secret_dtd = dir.write("secret.dtd", cat({"<!ENTITY leak \"", secret, "\">"}));
    const std::string secret_uri = "file://" + secret_file.generic_string();
    const std::string dtd_uri = "file://" + secret_dtd.generic_string();

    // The rows cover a general entity by absolute URI, by relative name, with a public identifier
    // and over HTTP, then a parameter entity and an external DTD. The relative name can only
    // resolve because external.xml is written into the same directory as secret.txt. In the last
    // two rows the marker would arrive through the entity "leak" that the DTD defines.
    const std::string documents[] = {
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"" + secret_uri + "\">]><r><provID>&ext;</provID></r>",
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"" + secret_file.filename().string() + "\">]><r><provID>&ext;</provID></r>",
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><r><provID>&ext;</provID></r>",
        "<!DOCTYPE r [<!ENTITY ext PUBLIC \"-//X//Y\" \"" + secret_uri + "\">]><r><provID>&ext;</provID></r>",
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"http://127.0.0.1:9/designations\">]><r><provID>&ext;</provID></r>",
        "<!DOCTYPE r [<!ENTITY % ext SYSTEM \"" + dtd_uri + "\"> %ext;]><r><provID>&leak;</provID></r>",
        "<!DOCTYPE r SYSTEM \"" + dtd_uri + "\"><r><provID>&leak;</provID></r>",
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document);
        const auto path = dir.write("external.xml", document);
        const auto started = std::chrono::steady_clock::now();
        try {
            for (const auto& candidate : read_xml_candidates(path)) {
                EXPECT_EQ(candidate.find("SECRET"), std::string::npos) << candidate;
                EXPECT_EQ(candidate.find("root:"), std::string::npos) << candidate;
            }
        } catch (const ImportError&) {
            // Refusing the document is as good as ignoring the entity.
        }
        // Stands after the try block so that it also applies when the document was refused. The
        // limit would expose a reader that waits on a connection.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
}

TEST_F(DocumentTest, XmlEntityExpansionIsBounded) {
    // Each level refers ten times to the one below, so lol9 stands for 3 * 10^9 bytes, about 3 GB,
    // although the document itself is smaller than one kilobyte.
    std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        document +=
            "<!ENTITY lol" + std::to_string(i) + " \"" + repeat("&lol" + std::to_string(i - 1) + ";", 10) + "\">\n";
    }
    document += "]>\n<r><desig>&lol9;</desig></r>\n";
    const auto path = dir.write("laughs.xml", document);

    const auto started = std::chrono::steady_clock::now();
    try {
        std::size_t total = 0;
        for (const auto& candidate : read_xml_candidates(path))
            total += candidate.size();
        // The limit is 100 * 2^20 = 104857600 bytes, far below the full expansion, so a reader
        // that expands everything fails here if it gets this far. Refusing the document passes as
        // well; the time limit below applies to both outcomes.
        EXPECT_LT(total, std::size_t{100} << 20);
    } catch (const ImportError&) {
        // Refused as an amplification attack.
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(XmlFixtureTest, MissingFileFails) {
    // The same contract as for JSON: a missing file is a filesystem_error from both XML entry
    // points.
    EXPECT_THROW(read_xml_candidates(FIXTURES / "xml_does_not_exist.xml"), fs::filesystem_error);
    EXPECT_THROW(read_xml_designations(FIXTURES / "xml_does_not_exist.xml"), fs::filesystem_error);
}

}  // namespace
}  // namespace mpc_io
