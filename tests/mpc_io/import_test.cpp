// The import pipeline: which reader a file gets (by its extension, else by its content), what each route counts
// as rows read, the report's fields and its sentence in German and English, failures, and real files written by
// others.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../common/imports.hpp"
#include "../common/kept_stream.hpp"
#include "../common/scratch_dir.hpp"
#include "mpc_io/detail/document_reader.hpp"
#include "mpc_io/detail/readers.hpp"
#include "mpc_io/detail/table_reader.hpp"
#include "mpc_io/detail/text_reader.hpp"
#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {

// Reports print as their fields, so that a failed comparison shows what differs. Internal linkage keeps it
// private to this test program while argument-dependent lookup still finds it.
[[maybe_unused]] static void PrintTo(const ImportReport& report, std::ostream* out) {
    *out << "{source_name \"" << report.source_name << "\", format_key \"" << report.format_key << "\", rows_read "
         << report.rows_read << ", candidates_found " << report.candidates_found << ", recognized_count "
         << report.recognized_count << ", duplicates_removed " << report.duplicates_removed << ", rejected_count "
         << report.rejected_count << ", rejected_examples {";
    for (const auto& example : report.rejected_examples)
        *out << " \"" << example << "\"";
    *out << " }}";
}
[[maybe_unused]] static void PrintTo(const RejectedCandidate& rejected, std::ostream* out) {
    *out << "{\"" << rejected.text << "\", line " << rejected.line << "}";
}

namespace {

using detail::read_delimited_candidates;
using detail::read_json_candidates;
using detail::read_obs80_candidates;
using detail::read_obs80_designations;
using detail::read_text_candidates;
using detail::read_text_designations;
using detail::read_xml_candidates;

using namespace orvel_test::imports;
using detail::CandidateRead;
using detail::read_candidates_for_report;

namespace fs = std::filesystem;
using orvel_test::ScratchDir;
using Texts = std::vector<std::string>;

const fs::path FIXTURES{ORVEL_FIXTURES_DIR};
const fs::path SHARED_DATA{ORVEL_SHARED_DATA_DIR};

constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

std::string cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts)
        text += part;
    return text;
}

// A folder of its own for files whose name or exact bytes are the point of a test; removed afterwards.
// What the report says must follow from what the route's reader hands over: the counts are those of the non-empty
// normal forms, split by recognition, and a rejected candidate seen twice counts twice among the candidates but
// once among the rejected.
void expect_report_follows_from_candidates(const fs::path& path) {
    SCOPED_TRACE(path.filename().string());
    const auto read = read_candidates_for_report(path);
    const auto [designations, report] = read_designations_with_report(path);

    // The candidates are those of the reader the route names.
    const auto extension = file_extension(path);
    if (extension == ".json") {
        EXPECT_EQ(read.candidates, read_json_candidates(path));
    } else if (extension == ".xml") {
        EXPECT_EQ(read.candidates, read_xml_candidates(path));
    } else if (extension == ".obs" || extension == ".obs80") {
        EXPECT_EQ(read.candidates, read_obs80_candidates(path));
    } else if (read.format_key == "table" || read.format_key == "ades_table") {
        EXPECT_EQ(read.candidates, read_delimited_candidates(read_text_lenient(path)));
    } else if (read.format_key == "mpcorb") {
        EXPECT_EQ(read.candidates.size(), read.rows_read);  // one per catalogue row
    } else {
        EXPECT_EQ(read.candidates, read_text_candidates(path));
    }

    Texts normal_forms;
    Texts recognized;
    Texts rejected;
    for (const auto& candidate : read.candidates) {
        auto normal = normalize_designation_text(candidate);
        if (normal.empty()) continue;
        normal_forms.push_back(normal);
        (is_recognized_designation(normal) ? recognized : rejected).push_back(std::move(normal));
    }
    const auto distinct_rejected = unique_preserve(rejected);

    EXPECT_EQ(report.source_name, path.filename().string());
    EXPECT_EQ(report.format_key, read.format_key);
    EXPECT_EQ(report.rows_read, read.rows_read);
    EXPECT_EQ(report.candidates_found, normal_forms.size());
    EXPECT_EQ(designations, unique_preserve(recognized));
    EXPECT_EQ(report.recognized_count, designations.size());
    EXPECT_EQ(report.duplicates_removed, recognized.size() - designations.size());
    EXPECT_EQ(report.candidates_found, report.recognized_count + report.duplicates_removed + rejected.size());
    EXPECT_EQ(report.rejected_count, distinct_rejected.size());
    EXPECT_EQ(report.rejected_examples,
              Texts(distinct_rejected.begin(),
                    distinct_rejected.begin() + std::min<std::size_t>(3, distinct_rejected.size())));
    EXPECT_EQ(read_designations(path), designations);
}

// One OBS80 record: "K07Tf8A" in the provisional columns 6 to 12, note "C" in column 15, the date from column 16.
constexpr std::string_view OBS_LINE =
    "     K07Tf8A  C2007 10 09.12345 01 23 45.67 +12 34 56.7          18.5 V      568\n";

// Observation files give one object several lines in a row, which the import counts as repeats without looking
// them up again: the report still follows from the candidates, read in one go or in pieces.
TEST(ImportReportTest, RunsOfOneObjectCountAsRepeats) {
    std::string text;
    const std::string_view objects[] = {"K07Tf8A", "  00001", "ZZZZZZZ", "K07Tf8A", "  J95X0"};
    for (std::size_t k = 0; k < 40; ++k) {
        for (std::size_t run = 0; run <= k % 4; ++run) {
            std::string line(OBS_LINE);
            line.replace(5, 7, objects[k % std::size(objects)]);
            line[30] = static_cast<char>('0' + run);  // another observation of the same object
            text += line;
        }
    }
    const ScratchDir dir;
    for (const std::string name : {"runs.obs", "runs.txt"}) {
        const auto path = dir.write(name, text);
        expect_report_follows_from_candidates(path);
        const ImportResult whole = read_designations_with_report(path);
        EXPECT_GT(whole.report.duplicates_removed, 50U);
        const detail::SharedLineReading pieces(200, 3);
        const ImportResult shared = read_designations_with_report(path);
        EXPECT_EQ(shared.report, whole.report);
        EXPECT_EQ(shared.designations, whole.designations);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Choosing the reader

TEST(ImportRouteTest, ExtensionDecidesFirstThenContent) {
    const std::string list = "K07Tf8A\n2007 TA418\n";
    const std::string table = "designation;note\nK07Tf8A;first\n";
    const std::string ades = "permID|provID|trkSub\n|2007 TA418|\n";
    const std::string json = "[\"K07Tf8A\", \"2007 TA418\"]\n";
    const std::string xml = "<ades><optical><provID>2007 TA418</provID></optical></ades>\n";
    const Texts both = {"K07Tf8A", "2007 TA418"};
    struct Case {
        std::string file_name;
        std::string content;
        std::string_view format_key;
        std::uint64_t rows_read;
        Texts designations;
    };
    const Case cases[] = {
        // Judged by content: no extension, an unknown one, or one that only looks like a known one.
        {"list.txt", list, "text", 2, both},
        {"list", list, "text", 2, both},
        {"list.ades", list, "text", 2, both},
        {"list.json.txt", list, "text", 2, both},
        {".json", list, "text", 2, both},
        {".csv", list, "text", 2, both},
        {".obs", list, "text", 2, both},
        {"list.json.", list, "text", 2, both},
        {"obs.txt", std::string(OBS_LINE), "obs80", 1, {"K07Tf8A"}},
        {"obs", std::string(OBS_LINE), "obs80", 1, {"K07Tf8A"}},
        {"table.txt", table, "table", 1, {"K07Tf8A"}},
        {"ades.txt", ades, "ades_table", 1, {"2007 TA418"}},
        {"ades", ades, "ades_table", 1, {"2007 TA418"}},
        // A header counts wherever it stands, but never in a comment; rows are only the lines after it.
        {"commented_header.txt", "# permID|provID\nK07Tf8A\n", "text", 2, {"K07Tf8A"}},
        {"commented_header.txt", "! permID|provID\nK07Tf8A\n", "text", 2, {"K07Tf8A"}},
        {"late_header.txt", std::string(OBS_LINE) + table, "table", 1, {"K07Tf8A"}},
        // An observation whose designation is not recognised does not make the file OBS80.
        {"unknown_object.txt", "     XYZ1234  C2007 10 09.12345 01 23 45.67\n", "text", 1, {}},
        // Neither a JSON nor an XML document is parsed unless the extension says so.
        {"list.txt", json, "text", 1, {}},
        {"doc.txt", xml, "text", 1, {}},
        // The extension decides, whatever the content, and whatever its case.
        {"list.json", json, "json", 2, both},
        {"DATA.JSON", json, "json", 2, both},
        {"doc.xml", xml, "xml", 1, {"2007 TA418"}},
        {"DOC.XML", xml, "xml", 1, {"2007 TA418"}},
        {"obs.obs", std::string(OBS_LINE), "obs80", 1, {"K07Tf8A"}},
        {"OBS.OBS80", std::string(OBS_LINE), "obs80", 1, {"K07Tf8A"}},
        {"table.obs", table, "obs80", 2, {}},
        {"list.obs", list, "obs80", 2, {}},
        {"list.csv", list, "table", 2, both},
        {"LIST.TSV", list, "table", 2, both},
        {"list.psv", list, "table", 2, both},
        {"ades.csv", ades, "ades_table", 1, {"2007 TA418"}},
        // A table without header takes the first cell of each row, here the whole record.
        {"obs.csv", std::string(OBS_LINE), "table", 1, {}},
    };
    const ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name + ": " + c.content);
        const auto path = dir.write(c.file_name, c.content);
        const auto read = read_candidates_for_report(path);
        EXPECT_EQ(read.format_key, c.format_key);
        EXPECT_EQ(read.rows_read, c.rows_read);
        const auto [designations, report] = read_designations_with_report(path);
        EXPECT_EQ(designations, c.designations);
        EXPECT_EQ(report.source_name, c.file_name);
        EXPECT_EQ(report.format_key, c.format_key);
        EXPECT_EQ(report.rows_read, c.rows_read);
        expect_report_follows_from_candidates(path);
        fs::remove(path);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Reports of the fixtures

TEST(ImportReportTest, FixturesGiveTheirReports) {
    // The OBS80 records as plain text: header records beginning "COD " and "OBS " are skipped, the discovery
    // record gives "K07Tf8A" from its columns, and the "!" line and the record whose designation columns are not
    // recognised ("XYZ1234") are taken whole and rejected.
    const std::string xyz_line = "XYZ1234 C2007 10 10.12345 01 23 46.67 +12 34 50.7 18.4 V 568";
    struct Case {
        std::string_view file;
        ImportReport report;
        Texts designations;
    };
    const Case cases[] = {
        {"import_five_lines.txt",
         {"import_five_lines.txt", "text", 5, 5, 2, 1, 1, {"Ceres"}},
         {"K07Tf8A", "2007 TA418"}},
        {"import_four_rejected.txt",
         {"import_four_rejected.txt", "text", 6, 6, 1, 0, 4, {"Ceres", "Vesta", "Pallas"}},
         {"K07Tf8A"}},
        {"import_all_recognized.txt",
         {"import_all_recognized.txt", "text", 3, 3, 3, 0, 0, {}},
         {"K07Tf8A", "2007 TA418", "00001"}},
        // Comment, blank and header lines are no rows; the row without any lookup value gives nothing.
        {"import_ades_header.txt",
         {"import_ades_header.txt", "ades_table", 3, 3, 2, 0, 1, {"ABC1861"}},
         {"2007 TA418", "1491"}},
        {"import_semicolon_header.txt",
         {"import_semicolon_header.txt", "table", 2, 2, 1, 0, 1, {"Ceres"}},
         {"K07Tf8A"}},
        // Without header the first cells count, and the comment and blank lines are no rows.
        {"import_no_header.csv", {"import_no_header.csv", "table", 3, 3, 2, 0, 1, {"Ceres"}}, {"K07Tf8A", "1491"}},
        {"import_obs80_records.txt",
         {"import_obs80_records.txt", "obs80", 8, 6, 2, 2, 2, {"! measured by hand", xyz_line}},
         {"K07Tf8A", "0067P"}},
        // The same records as an observation file: lines that are no observations are left out silently, and of
        // an unrecognised observation only its designation columns are a candidate.
        {"import_obs80_records.obs",
         {"import_obs80_records.obs", "obs80", 8, 5, 2, 2, 1, {"XYZ1234"}},
         {"K07Tf8A", "0067P"}},
        // The empty string is read but is no candidate.
        {"import_empty_and_one.json", {"import_empty_and_one.json", "json", 2, 1, 1, 0, 0, {}}, {"K07Tf8A"}},
        {"import_blank_strings.json", {"import_blank_strings.json", "json", 4, 0, 0, 0, 0, {}}, {}},
        {"import_same_permid_ten_times.xml",
         {"import_same_permid_ten_times.xml", "xml", 10, 10, 1, 9, 0, {}},
         {"1491"}},
        // Every permID, provID and trkSub with text is a row; the empty trkSub is none.
        {"import_ades_three_ids.xml",
         {"import_ades_three_ids.xml", "xml", 5, 5, 2, 2, 1, {"ABC1861"}},
         {"1491", "2007 TA418"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto [designations, report] = read_designations_with_report(FIXTURES / c.file);
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(designations, c.designations);
    }
}

TEST(ImportReportTest, EveryFixtureReportFollowsFromItsCandidates) {
    std::size_t checked = 0;
    for (const auto& entry : fs::directory_iterator(FIXTURES)) {
        const auto name = entry.path().filename().string();
        if (!name.starts_with("import_") || name == "import_table.json") continue;
        expect_report_follows_from_candidates(entry.path());
        ++checked;
    }
    EXPECT_GE(checked, 12u);
}

// An import that gives conversions is the import followed by the batch conversion, in one pass: the same report
// and, in every mode, the results convert_designations gives for the imported designations. Every fixture and every
// shared real file takes part, so that each reader's order of recognising and handing over candidates is covered.
TEST(ImportAndConvertTest, EqualsImportThenConversionInEveryMode) {
    std::vector<fs::path> files;
    for (const fs::path& folder : {FIXTURES, SHARED_DATA}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.file_size() < (std::uintmax_t{4} << 20)) files.push_back(entry.path());
        }
    }
    std::size_t converted = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        ImportResult imported;
        try {
            imported = read_designations_with_report(file);
        } catch (const std::exception&) {
            EXPECT_ANY_THROW(import_and_convert(file));
            EXPECT_ANY_THROW(orvel_test::stream_import(file, Mode::auto_));
            continue;
        }
        for (const Mode mode : {Mode::auto_, Mode::pack, Mode::unpack}) {
            SCOPED_TRACE(mpc_packed::mode_name(mode));
            const ConvertedImport both = import_and_convert(file, {.conversion = {.mode = mode}});
            EXPECT_EQ(both.report, imported.report);
            EXPECT_EQ(both.results, convert_designations(imported.designations, {mode}));
            // The same results handed on one at a time as the file is read.
            const orvel_test::Streamed streamed = orvel_test::stream_import(file, mode);
            EXPECT_EQ(streamed.report, both.report);
            EXPECT_EQ(streamed.results, both.results);
            converted += both.results.size();
        }
    }
    EXPECT_GT(converted, 100u);
}

// A file's bytes in memory, named as the file, read as the file is: the same report, designations and rejected
// candidates, or the same failure, by name and content and with a kind forced. Every fixture and every shared real
// file that is not compressed takes part, so that each reader sees bytes that are not a mapped file.
TEST(ImportSourceTest, BytesInMemoryAreReadAsTheFileOfTheirName) {
    std::size_t compared = 0;
    for (const fs::path& folder : {FIXTURES, SHARED_DATA}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const fs::path& file = entry.path();
            if (!entry.is_regular_file() || entry.file_size() >= (std::uintmax_t{4} << 20) ||
                compression_of(file) != Compression::none)
                continue;
            const std::string bytes = orvel_test::read_bytes(file);
            for (const ReadAs kind : {ReadAs::judged, ReadAs::text}) {
                SCOPED_TRACE(file.string() + (kind == ReadAs::text ? " as text" : ""));
                const auto import = [&](ImportSource source) {
                    return import_designations({.source = std::move(source), .kind = kind});
                };
                try {
                    const Import expected = import(file);
                    const Import actual = import(FileInMemory{bytes, file});
                    EXPECT_EQ(actual.report, expected.report);
                    EXPECT_EQ(actual.designations, expected.designations);
                    EXPECT_EQ(actual.rejected, expected.rejected);
                    ++compared;
                } catch (const ImportError& expected) {
                    try {
                        (void)import(FileInMemory{bytes, file});
                        ADD_FAILURE() << "no ImportError";
                    } catch (const ImportError& actual) {
                        EXPECT_EQ(actual.message(Language::en), expected.message(Language::en));
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 40u);
}

// The lines read ahead for the cache's sake are the lines of NonBlankLines, in order, each with whether it is
// ASCII: texts shorter and longer than the lines kept ahead, blank lines between and at the end, every line
// boundary, invalid UTF-8 and a last line without its end.
TEST(PrefetchingLinesTest, GivesTheNonBlankLines) {
    std::string long_text;
    for (int i = 0; i < 100; ++i) {
        long_text += (i % 4 == 0 ? "  2007 TA" : "K07Tf8A ") + std::to_string(i);
        long_text += i % 9 == 0 ? "\r\n \t\n" : (i % 7 == 0 ? "\xE2\x80\xA8" : (i % 5 == 0 ? "\r" : "\n"));
        if (i % 11 == 0) long_text += "B\xE4r \xFF\n\n";
    }
    const std::string texts[] = {"", "\n\n  \n", "one", "1\n2\n\n3", long_text, long_text + "   ", long_text + "last"};
    const detail::Recognizer recognizer;
    for (const std::string& text : texts) {
        detail::NonBlankLines plain(text);
        detail::PrefetchingLines ahead(text, recognizer);
        std::string_view expected, line;
        std::size_t count = 0;
        for (bool more = true; more; ++count) {
            more = plain.next(expected);
            ASSERT_EQ(ahead.next(line), more) << "line " << count;
            if (!more) break;
            EXPECT_EQ(line, expected);
            EXPECT_EQ(ahead.ascii(),
                      std::ranges::all_of(line, [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        }
    }
}

// The recognition cache keeps each distinct text once with its value: texts of every length (the length takes one
// byte below 255 and five from there on), texts that differ only in their last byte, and enough of them that the
// slots are moved several times; in a table filled to half and in one filled to three quarters, grown step by step
// or sized for all of them once some stand in it.
TEST(TextTableTest, FindsEveryTextWithItsValueAfterGrowing) {
    struct Value {
        std::uint8_t low = 0, high = 0;
    };
    std::vector<std::string> texts;
    for (std::size_t length = 0; length <= 300; ++length)
        texts.push_back(std::string(length, 'x'));
    for (std::size_t i = 0; i < 20000; ++i)
        texts.push_back("2007 TA" + std::to_string(i));
    texts.push_back(std::string(70000, 'y'));
    texts.push_back(std::string(69999, 'y') + "z");
    const auto value_of = [](std::size_t i) {
        return Value{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
    };
    for (const auto& [dense, reserved] : {std::pair(false, false), {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::string(dense ? "three quarters full" : "half full") + (reserved ? ", reserved" : ""));
        detail::TextTable<Value> table(dense);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (reserved && i == 1000) table.reserve(texts.size());
            bool made = false;
            table.find_or_insert(texts[i], [&](std::string_view text) {
                EXPECT_EQ(text, texts[i]);
                made = true;
                return value_of(i);
            });
            ASSERT_TRUE(made) << i;
        }
        EXPECT_EQ(table.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            Value& found = table.find_or_insert(texts[i], [&](std::string_view) {
                ADD_FAILURE() << "made again: " << i;
                return Value{};
            });
            ASSERT_EQ(found.low, value_of(i).low) << i;
            ASSERT_EQ(found.high, value_of(i).high) << i;
            found.low ^= 1;  // the reference is the stored value
            EXPECT_EQ(table.find_or_insert(texts[i], [](std::string_view) { return Value{}; }).low,
                      value_of(i).low ^ 1);
        }
        EXPECT_EQ(table.size(), texts.size());
    }
}

TEST(ImportReportTest, RepeatedRejectedCandidatesCountAmongCandidatesOnly) {
    // Vesta stands twice: six candidates are one designation, no duplicate and five rejected texts, four of
    // them distinct.
    const auto report = read_designations_with_report(FIXTURES / "import_four_rejected.txt").report;
    EXPECT_EQ(report.candidates_found, 6u);
    EXPECT_EQ(report.recognized_count + report.duplicates_removed, 1u);
    EXPECT_EQ(report.rejected_count, 4u);
    EXPECT_EQ(report.rejected_examples, (Texts{"Ceres", "Vesta", "Pallas"}));
}

// An archive of discovery records: the asterisk in column 13, numbers and provisional designations, program
// codes in column 14. Every record gives its object, under ".obs" and judged by content alike.
TEST(ImportReportTest, DiscoveryRecordsReadCompletely) {
    ScratchDir dir;
    std::string text = "COD 568\n";
    const std::string_view designations[] = {"00001", "K07Tf8A", "A5896", "0067P", "K16S99K", "~0000"};
    for (int round = 0; round < 3; ++round) {
        for (const std::string_view designation : designations) {
            std::string line(80, ' ');
            line.replace(designation.size() == 5 ? 0 : 5, designation.size(), designation);
            line.replace(12, 3, round == 0 ? "* C" : round == 1 ? "*1C" : "*%S");
            line.replace(15, 17, "2016 09 28.38496 ");
            line.replace(77, 3, "G96");
            text += line + "\n";
        }
    }
    const Texts expected(std::begin(designations), std::end(designations));
    for (const char* name : {"discoveries.obs", "discoveries.txt", "discoveries"}) {
        SCOPED_TRACE(name);
        const auto path = dir.write(name, text);
        const auto [found, report] = read_designations_with_report(path);
        EXPECT_EQ(found, expected);
        // The header record is a row but no candidate.
        EXPECT_EQ(report, (ImportReport{name, "obs80", 19, 18, 6, 12, 0, {}}));
        expect_report_follows_from_candidates(path);
    }
}

TEST(ImportReportTest, FiveLineTextSummaries) {
    const auto report = read_designations_with_report(FIXTURES / "import_five_lines.txt").report;
    const std::string german =
        "Text erkannt: 5 Zeilen/Datensätze gelesen, 5 Kandidaten gefunden, 2 Bezeichnungen erkannt, 1 Dubletten "
        "entfernt, 1 Kandidaten verworfen (z. B. Ceres).";
    const std::string english =
        "text detected: 5 rows/records read, 5 candidates found, 2 designations recognized, 1 duplicates removed, 1 "
        "candidates rejected (for example Ceres).";
    EXPECT_EQ(report.summary(), german);
    EXPECT_EQ(report.summary(mpc_io::Language::de), german);
    EXPECT_EQ(report.summary(mpc_io::Language::en), english);
    EXPECT_EQ(report.summary(mpc_io::parse_language("fr")), german);
    EXPECT_EQ(report.summary(mpc_io::parse_language("EN")), german);
}

TEST(ImportReportTest, SummariesOfFixtures) {
    struct Case {
        std::string_view file;
        std::string de;
        std::string en;
    };
    const Case cases[] = {
        {"import_four_rejected.txt",
         "Text erkannt: 6 Zeilen/Datensätze gelesen, 6 Kandidaten gefunden, 1 Bezeichnungen erkannt, 0 Dubletten "
         "entfernt, 4 Kandidaten verworfen (z. B. Ceres, Vesta, Pallas).",
         "text detected: 6 rows/records read, 6 candidates found, 1 designations recognized, 0 duplicates removed, "
         "4 candidates rejected (for example Ceres, Vesta, Pallas)."},
        {"import_all_recognized.txt",
         "Text erkannt: 3 Zeilen/Datensätze gelesen, 3 Kandidaten gefunden, 3 Bezeichnungen erkannt, 0 Dubletten "
         "entfernt, 0 Kandidaten verworfen.",
         "text detected: 3 rows/records read, 3 candidates found, 3 designations recognized, 0 duplicates removed, "
         "0 candidates rejected."},
        {"import_ades_header.txt",
         "ADES-Tabelle erkannt: 3 Zeilen/Datensätze gelesen, 3 Kandidaten gefunden, 2 Bezeichnungen erkannt, 0 "
         "Dubletten entfernt, 1 Kandidaten verworfen (z. B. ABC1861).",
         "ADES table detected: 3 rows/records read, 3 candidates found, 2 designations recognized, 0 duplicates "
         "removed, 1 candidates rejected (for example ABC1861)."},
        {"import_semicolon_header.txt",
         "Tabelle erkannt: 2 Zeilen/Datensätze gelesen, 2 Kandidaten gefunden, 1 Bezeichnungen erkannt, 0 Dubletten "
         "entfernt, 1 Kandidaten verworfen (z. B. Ceres).",
         "table detected: 2 rows/records read, 2 candidates found, 1 designations recognized, 0 duplicates removed, "
         "1 candidates rejected (for example Ceres)."},
        {"import_same_permid_ten_times.xml",
         "XML/ADES XML erkannt: 10 Zeilen/Datensätze gelesen, 10 Kandidaten gefunden, 1 Bezeichnungen erkannt, 9 "
         "Dubletten entfernt, 0 Kandidaten verworfen.",
         "XML/ADES XML detected: 10 rows/records read, 10 candidates found, 1 designations recognized, 9 duplicates "
         "removed, 0 candidates rejected."},
        {"import_obs80_records.obs",
         "OBS80 erkannt: 8 Zeilen/Datensätze gelesen, 5 Kandidaten gefunden, 2 Bezeichnungen erkannt, 2 Dubletten "
         "entfernt, 1 Kandidaten verworfen (z. B. XYZ1234).",
         "OBS80 detected: 8 rows/records read, 5 candidates found, 2 designations recognized, 2 duplicates removed, "
         "1 candidates rejected (for example XYZ1234)."},
        {"import_blank_strings.json",
         "JSON erkannt: 4 Zeilen/Datensätze gelesen, 0 Kandidaten gefunden, 0 Bezeichnungen erkannt, 0 Dubletten "
         "entfernt, 0 Kandidaten verworfen.",
         "JSON detected: 4 rows/records read, 0 candidates found, 0 designations recognized, 0 duplicates removed, 0 "
         "candidates rejected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto report = read_designations_with_report(FIXTURES / c.file).report;
        EXPECT_EQ(report.summary(mpc_io::Language::de), c.de);
        EXPECT_EQ(report.summary(mpc_io::Language::en), c.en);
    }
}

TEST(ImportReportTest, SummaryWritesPlainNumbersAndKeepsExamplesAsTheyAre) {
    const ImportReport report{"big.obs", "obs80", 12500000, 12345678, 1000000, 11000000, 3, {"A, B", "Ceres", "ü"}};
    EXPECT_EQ(report.summary(mpc_io::Language::de),
              "OBS80 erkannt: 12500000 Zeilen/Datensätze gelesen, 12345678 Kandidaten gefunden, 1000000 "
              "Bezeichnungen erkannt, 11000000 Dubletten entfernt, 3 Kandidaten verworfen (z. B. A, B, Ceres, ü).");
    EXPECT_EQ(report.summary(mpc_io::Language::en),
              "OBS80 detected: 12500000 rows/records read, 12345678 candidates found, 1000000 designations "
              "recognized, 11000000 duplicates removed, 3 candidates rejected (for example A, B, Ceres, ü).");
}

TEST(ImportReportTest, FormatNames) {
    struct Case {
        std::string_view key;
        std::string_view de;
        std::string_view en;
    };
    const Case cases[] = {
        {"json", "JSON", "JSON"},      {"xml", "XML/ADES XML", "XML/ADES XML"},
        {"obs80", "OBS80", "OBS80"},   {"ades_table", "ADES-Tabelle", "ADES table"},
        {"table", "Tabelle", "table"}, {"text", "Text", "text"},
        {"ods", "ods", "ods"},  // a key without label stands for itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const ImportReport report{"f", std::string(c.key), 0, 0, 0, 0, 0, {}};
        EXPECT_EQ(report.format_name(), c.de);
        EXPECT_EQ(report.format_name(mpc_io::Language::de), c.de);
        EXPECT_EQ(report.format_name(mpc_io::parse_language("fr")), c.de);
        EXPECT_EQ(report.format_name(mpc_io::Language::en), c.en);
    }
    const ImportReport unknown{"f", "ods", 1, 1, 0, 0, 1, {"x"}};
    EXPECT_EQ(unknown.summary(mpc_io::Language::en),
              "ods detected: 1 rows/records read, 1 candidates found, 0 designations recognized, 0 duplicates "
              "removed, 1 candidates rejected (for example x).");
}

// ---------------------------------------------------------------------------------------------------------------
// Bytes: empty files, byte-order marks, line ends, undecodable bytes

TEST(ImportBytesTest, EmptyAndBlankFilesReportZeros) {
    struct Case {
        std::string file_name;
        std::string content;
        std::string_view format_key;
    };
    const Case cases[] = {
        {"empty.txt", "", "text"},
        {"empty.csv", "", "table"},
        {"empty.obs", "", "obs80"},
        {"empty", "", "text"},
        {"blank.txt", "\n  \n\t\r\n", "text"},
        {"blank.obs", "\n  \n\t\r\n", "obs80"},
        {"blank.psv", "\n  \n", "table"},
    };
    const ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name);
        const auto path = dir.write(c.file_name, c.content);
        const auto [designations, report] = read_designations_with_report(path);
        EXPECT_EQ(report, (ImportReport{c.file_name, std::string(c.format_key), 0, 0, 0, 0, 0, {}}));
        EXPECT_TRUE(designations.empty());
        expect_report_follows_from_candidates(path);
    }
}

TEST(ImportBytesTest, ByteOrderMarkAndCarriageReturnsAreDropped) {
    struct Case {
        std::string file_name;
        std::string content;
        std::string_view format_key;
        std::uint64_t rows_read;
        Texts designations;
    };
    const Case cases[] = {
        {"crlf.txt", cat({BOM, "K07Tf8A\r\n2007 TA418\r\n"}), "text", 2, {"K07Tf8A", "2007 TA418"}},
        {"cr.txt", cat({BOM, "K07Tf8A\r2007 TA418\r"}), "text", 2, {"K07Tf8A", "2007 TA418"}},
        // The mark must not glue itself to the first header cell, or the header is not found.
        {"crlf.txt", cat({BOM, "provID;stn\r\n2007 TA418;568\r\n"}), "ades_table", 1, {"2007 TA418"}},
        {"crlf.csv", cat({BOM, "K07Tf8A\r\n1491\r\n"}), "table", 2, {"K07Tf8A", "1491"}},
        {"crlf.json", cat({BOM, "[\"K07Tf8A\",\r\n\"2007 TA418\"]\r\n"}), "json", 2, {"K07Tf8A", "2007 TA418"}},
        {"crlf.xml",
         cat({BOM, "<?xml version=\"1.0\"?>\r\n<ades>\r\n<permID>1491</permID>\r\n</ades>\r\n"}),
         "xml",
         1,
         {"1491"}},
        {"crlf.obs",
         cat({BOM, OBS_LINE.substr(0, 80), "\r\n", OBS_LINE.substr(0, 80), "\r\n"}),
         "obs80",
         2,
         {"K07Tf8A"}},
        // A record with the designation in columns 1 to 5 only: the mark must not shift the columns.
        {"bom_first_column.obs",
         cat({BOM, "0067P         C2007 10 09.22345 01 23 45.68 +12 34 56.1\r\n"}),
         "obs80",
         1,
         {"0067P"}},
    };
    const ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name + ": " + c.content);
        const auto path = dir.write(c.file_name, c.content);
        const auto [designations, report] = read_designations_with_report(path);
        EXPECT_EQ(report.format_key, c.format_key);
        EXPECT_EQ(report.rows_read, c.rows_read);
        EXPECT_EQ(designations, c.designations);
        EXPECT_EQ(report.rejected_count, 0u);
        expect_report_follows_from_candidates(path);
        fs::remove(path);
    }
}

TEST(ImportBytesTest, UndecodableBytesOutsideDocumentsBecomeReplacementCharacters) {
    struct Case {
        std::string file_name;
        std::string content;
        std::string_view format_key;
        std::string rejected;
    };
    const Case cases[] = {
        {"bad.txt",
         "K07Tf8A\nCer\xFF"
         "es\n",
         "text", cat({"Cer", REPLACEMENT, "es"})},
        {"bad",
         "K07Tf8A\nCer\xFF"
         "es\n",
         "text", cat({"Cer", REPLACEMENT, "es"})},
        {"truncated_at_end.txt", "K07Tf8A\nCeres\xE2\x82", "text", cat({"Ceres", REPLACEMENT})},
        {"bad.csv",
         "K07Tf8A\nCer\xFF"
         "es\n",
         "table", cat({"Cer", REPLACEMENT, "es"})},
        // One replacement character is one column: the date still starts in column 16.
        {"bad.obs",
         "     K07Tf8A  C2007 10 09.12345 01 23 45.67 +12 34 56.7\n     K07T\xFF"
         "8A  C2007 10 09.12345 01 23 45.67\n",
         "obs80", cat({"K07T", REPLACEMENT, "8A"})},
    };
    const ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name);
        const auto path = dir.write(c.file_name, c.content);
        const auto [designations, report] = read_designations_with_report(path);
        EXPECT_EQ(report.format_key, c.format_key);
        EXPECT_EQ(designations, Texts{"K07Tf8A"});
        EXPECT_EQ(report.rejected_examples, Texts{c.rejected});
        expect_report_follows_from_candidates(path);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Failures

TEST(ImportFailureTest, DocumentsThatCannotBeReadFail) {
    struct Case {
        std::string file_name;
        std::string content;
        ImportError::Kind kind;
    };
    const Case cases[] = {
        {"bad_utf8.json", "[\"K07Tf8A\", \"\xFF\"]", ImportError::Kind::invalid_utf8},
        {"empty.json", "", ImportError::Kind::invalid_json},
        {"blank.json", " \n", ImportError::Kind::invalid_json},
        {"two_documents.json", "[\"K07Tf8A\"] [\"1491\"]", ImportError::Kind::invalid_json},
        {"empty.xml", "", ImportError::Kind::invalid_xml},
        {"unclosed.xml", "<ades><permID>1491</permID>", ImportError::Kind::invalid_xml},
    };
    const ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name);
        const auto path = dir.write(c.file_name, c.content);
        try {
            (void)read_designations_with_report(path);
            ADD_FAILURE() << "no ImportError";
        } catch (const ImportError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(fs::path(error.file()).filename().string(), c.file_name);
        }
        EXPECT_THROW((void)read_candidates_for_report(path), ImportError);
        EXPECT_THROW((void)read_designations(path), ImportError);
    }
}

TEST(ImportFailureTest, UndecodableJsonNamesTheByteOffset) {
    const ScratchDir dir;
    const auto path = dir.write("bad_utf8.json", "[\"K07Tf8A\", \"\xFF\"]");
    try {
        (void)read_designations_with_report(path);
        FAIL() << "no ImportError";
    } catch (const ImportError& error) {
        EXPECT_EQ(error.kind(), ImportError::Kind::invalid_utf8);
        EXPECT_EQ(error.offset(), 13u);
    }
}

TEST(ImportFailureTest, JsonFileHoldingATableIsMalformedJson) {
    const auto path = FIXTURES / "import_table.json";
    try {
        (void)read_designations_with_report(path);
        FAIL() << "no ImportError";
    } catch (const ImportError& error) {
        EXPECT_EQ(error.kind(), ImportError::Kind::invalid_json);
    }
}

TEST(ImportReportTest, JsonIntegerOfThousandsOfDigitsIsOneRejectedCandidate) {
    const ScratchDir dir;
    std::string digits = "1";
    for (int i = 0; i < 4999; ++i)
        digits += static_cast<char>('0' + i % 10);
    const auto path = dir.write("long_integer.json", R"([{"permID": )" + digits + R"(}, "2007 TA418"])");
    const auto [designations, report] = read_designations_with_report(path);
    EXPECT_EQ(designations, Texts{"2007 TA418"});
    EXPECT_EQ(report.rows_read, 2u);
    EXPECT_EQ(report.candidates_found, 2u);
    EXPECT_EQ(report.recognized_count, 1u);
    EXPECT_EQ(report.rejected_count, 1u);
    EXPECT_EQ(report.duplicates_removed, 0u);
}

// The memory for distinct candidates has a ceiling; every reader that keeps them stops there with an ImportError
// naming the file, whichever public function it was reached through. The ceiling is lowered for the test, so that
// a small file reaches it.
TEST(ImportFailureTest, EveryReaderStopsAtItsCandidateCeiling) {
    const ScratchDir dir;
    std::string lines, json = "[", xml = "<ades>";
    for (int i = 0; i < 200; ++i) {
        const std::string candidate = "2007 TA" + std::to_string(100 + i);
        lines += candidate + "\n";
        json += (i > 0 ? ", \"" : "\"") + candidate + "\"";
        xml += "<provID>" + candidate + "</provID>";
    }
    std::string obs80;
    for (int i = 0; i < 200; ++i)
        obs80 += "     K07T" + std::to_string(10 + i % 90) + std::string(1, static_cast<char>('A' + i / 90)) +
                 "  C2007 10 09.12345 01 23 45.67 +12 34 56.7          18.5 V      G96\n";
    const auto text = dir.write("list.txt", lines);
    const auto obs = dir.write("archive.obs", obs80);
    const auto obs_as_text = dir.write("archive.txt", obs80);
    const auto table = dir.write("table.csv", "provID\n" + lines);
    const auto document = dir.write("list.json", json + "]");
    const auto xml_document = dir.write("list.xml", xml + "</ades>");
    using Read = std::function<void(const fs::path&)>;
    const Read pipeline = [](const fs::path& p) { (void)read_designations_with_report(p); };
    const Read candidates = [](const fs::path& p) { (void)read_candidates_for_report(p); };
    struct Case {
        const char* name;
        Read read;
        fs::path path;
    };
    const Case cases[] = {
        {"pipeline, text", pipeline, text},
        {"pipeline, obs80", pipeline, obs},
        {"pipeline, obs80 lines in a text", pipeline, obs_as_text},
        {"pipeline, table", pipeline, table},
        {"pipeline, json", pipeline, document},
        {"pipeline, xml", pipeline, xml_document},
        {"read_designations", [](const fs::path& p) { (void)read_designations(p); }, text},
        {"candidates for the report, obs80 lines in a text", candidates, obs_as_text},
        {"candidates for the report, obs80", candidates, obs},
        {"read_text_candidates", [](const fs::path& p) { (void)read_text_candidates(p); }, obs_as_text},
        {"read_text_designations", [](const fs::path& p) { (void)read_text_designations(p); }, obs_as_text},
        {"read_obs80_candidates", [](const fs::path& p) { (void)read_obs80_candidates(p); }, obs},
        {"read_obs80_designations", [](const fs::path& p) { (void)read_obs80_designations(p); }, obs},
    };
    const detail::DistinctBytesCeiling ceiling(1024);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read(c.path);
            ADD_FAILURE() << "no ImportError";
        } catch (const ImportError& error) {
            EXPECT_EQ(error.kind(), ImportError::Kind::too_large);
            EXPECT_EQ(error.file(), c.path.string());
        } catch (const std::exception& error) {
            ADD_FAILURE() << "another exception: " << error.what();
        } catch (...) {
            ADD_FAILURE() << "an exception outside std::exception";
        }
    }
}

TEST(ImportFailureTest, MissingFileIsAFileSystemError) {
    const ScratchDir dir;
    for (const std::string name :
         {"missing.txt", "missing.json", "missing.xml", "missing.obs", "missing.csv", "missing"}) {
        SCOPED_TRACE(name);
        const auto path = dir.path() / name;
        EXPECT_THROW((void)read_designations_with_report(path), fs::filesystem_error);
        EXPECT_THROW((void)read_candidates_for_report(path), fs::filesystem_error);
        EXPECT_THROW((void)read_designations(path), fs::filesystem_error);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Real files written by others. Each test states what was worked out by hand from the file and the reading rules;
// single designations were checked with `orvel-cli --convert`.

#define SKIP_UNLESS_PRESENT(path)                                                                     \
    do {                                                                                              \
        if (!fs::is_regular_file(path)) GTEST_SKIP() << "real-world example file absent: " << (path); \
    } while (false)

struct RealFile {
    fs::path path;
    Texts designations;
    ImportReport report;
};

RealFile import_real(const fs::path& path) {
    auto [designations, report] = read_designations_with_report(path);
    return {path, std::move(designations), std::move(report)};
}

// OBS80 records under ".mpc", an extension the import does not know: judged by content. No line holds a
// delimiter, so there is no table header; many lines are observations, so the format is "obs80", and all 55 lines
// are non-blank rows, each giving one candidate. Records give their designation columns: the number in columns 1
// to 5 where there is one (also beside a provisional designation, as in A5896K00SI7G, 0020DJ13S010, m3390T3S5059
// and J001SG10J010, or with a program code, an asterisk or fragment letters, as in "00001 %C", "00019J02U00G*",
// "0141P h 9C" and "0073P bc"), otherwise the provisional designation (CJ96X040 with the program code 3 before
// its note). Taken whole and rejected are the two tracklet ids AB1023 and AB10234, the satellite SG10J010 and the
// two K01QW2W records whose date holds a letter. So 55 candidates: 31 designations, 19 repeats, 5 rejected.
// (Before records were read by their columns, 18 of these lines were taken whole.)
TEST(RealFileTest, AdesMasterOldTestMpc) {
    const auto path = SHARED_DATA / "ades-master" / "attic_old_tests_mpc_tests_test.mpc";
    SKIP_UNLESS_PRESENT(path);
    const auto real = import_real(path);
    EXPECT_EQ(real.report, (ImportReport{
                               "attic_old_tests_mpc_tests_test.mpc",
                               "obs80",
                               55,
                               55,
                               31,
                               19,
                               5,
                               {"SG10J010 C2006 05 06.00281 18 19 25.53 +32 03 49.6 c56788246",
                                "AB1023 C2006 05 06.00281 18 19 25.53 +32 03 49.6 c56788246",
                                "AB10234 C2006 05 06.00281 18 19 25.53 +32 03 49.6 c56788246"},
                           }));
    EXPECT_EQ(real.designations,
              (Texts{"00001",    "00005", "A5896",    "08359",    "08459",    "m3390",    "DJ93F02w", "PK09Y020",
                     "XJ79O020", "0009P", "0018D",    "0020D",    "0217P",    "0084P",    "0141P",    "0073P",
                     "J001S",    "07968", "CJ96X040", "00003",    "00007",    "00009",    "00019",    "~0000",
                     "~000z",    "~AZaz", "~zzzz",    "DJ93F020", "DJ93F02a", "DJ93F02b", "DJ93F02c"}));
    expect_report_follows_from_candidates(path);
}

// The ADES XML made from the file above. 54 permID, provID and trkSub elements hold text, in document order.
// Unpacked forms are recognised, among them "Jupiter 1"; rejected are the survey designation "5059 T-3" (the
// provID of 483390, not the minor planet 5059), "P/2001 MD7", "141P-B", "141P-H", "73P-BC", "S/1610 J 1" (twice),
// "A/1996 N2" and the tracklet ids AB1023 and AB10234. Repeats: 1 and "Jupiter 1" three times each, 3 twice, 7
// three times, 9 twice, "D/1993 F2" three times: 10 duplicates.
TEST(RealFileTest, AdesMasterOldTestMpcAsXml) {
    const auto path = SHARED_DATA / "ades-master" / "attic_old_tests_mpc_tests_results_test.mpc.xml";
    SKIP_UNLESS_PRESENT(path);
    const auto real = import_real(path);
    EXPECT_EQ(real.report, (ImportReport{"attic_old_tests_mpc_tests_results_test.mpc.xml",
                                         "xml",
                                         54,
                                         54,
                                         34,
                                         10,
                                         9,
                                         {"5059 T-3", "P/2001 MD7", "141P-B"}}));
    EXPECT_EQ(real.designations,
              (Texts{"1",           "5",         "105896",    "2000 SG187",  "8359",        "8459",       "483390",
                     "D/1993 F2-W", "P/2009 Y2", "X/1979 O2", "9P",          "18D",         "20D",        "D/1913 S1",
                     "217P",        "84P",       "P/1985 M1", "P/1994 P1-B", "Jupiter 1",   "7968",       "C/1996 X4",
                     "3",           "7",         "9",         "19",          "1902 UG",     "620000",     "620061",
                     "3140113",     "15396335",  "D/1993 F2", "D/1993 F2-A", "D/1993 F2-B", "D/1993 F2-C"}));
    expect_report_follows_from_candidates(path);
}

// ADES XML with satellite permIDs: 37 permID elements, no provID or trkSub; the many <name> elements of the
// context are not collected. Each permID is recognised: "(45) 1" as the number 45 with a name, "1", and "Jupiter
// 1" to "Saturn 794" as satellites; all distinct.
TEST(RealFileTest, AdesMasterGoodSatellitesXml) {
    const auto path = SHARED_DATA / "ades-master" / "attic_old_tests_xml_validxml_permID_goodsatellites.xml";
    SKIP_UNLESS_PRESENT(path);
    const auto real = import_real(path);
    EXPECT_EQ(real.report,
              (ImportReport{"attic_old_tests_xml_validxml_permID_goodsatellites.xml", "xml", 37, 37, 37, 0, 0, {}}));
    ASSERT_EQ(real.designations.size(), 37u);
    EXPECT_EQ(Texts(real.designations.begin(), real.designations.begin() + 4),
              (Texts{"(45) 1", "Jupiter 1", "Jupiter 2", "Jupiter 3"}));
    EXPECT_EQ(real.designations[33], "1");
    EXPECT_EQ(real.designations.back(), "Saturn 794");
    expect_report_follows_from_candidates(path);
}

// ADES PSV under ".psv": a table. 24 comment lines ("#" and "!") precede the header, whose padded cell "provID"
// makes it an ADES table with delimiter "|"; seven data rows. Of the provIDs, "P/1885 S1", "P/1994 P1-B" and
// "C/1996 J1-A" are comet designations; "C/1999 AA", "P/1998 QP54", "P/1997 BA6" and "P/1931 AN" carry a
// minor-planet style ending and are rejected.
TEST(RealFileTest, AdesMasterGoodCometProvIdPsv) {
    const auto path = SHARED_DATA / "ades-master" / "attic_old_tests_psv_validpsv_provID_goodcometprovid.xml.psv";
    SKIP_UNLESS_PRESENT(path);
    const auto real = import_real(path);
    EXPECT_EQ(real.report, (ImportReport{"attic_old_tests_psv_validpsv_provID_goodcometprovid.xml.psv",
                                         "ades_table",
                                         7,
                                         7,
                                         3,
                                         0,
                                         4,
                                         {"C/1999 AA", "P/1998 QP54", "P/1997 BA6"}}));
    EXPECT_EQ(real.designations, (Texts{"P/1885 S1", "P/1994 P1-B", "C/1996 J1-A"}));
    EXPECT_EQ(real.report.summary(mpc_io::Language::en),
              "ADES table detected: 7 rows/records read, 7 candidates found, 3 designations recognized, 0 duplicates "
              "removed, 4 candidates rejected (for example C/1999 AA, P/1998 QP54, P/1997 BA6).");
    expect_report_follows_from_candidates(path);
}

// A real ADES PSV submission: 17 comment lines, the header permID|provID|trkSub|..., two rows with an empty
// permID and "2023 MQ5" padded under provID.
TEST(RealFileTest, AdesMaster2023Mq5Psv) {
    const auto path = SHARED_DATA / "ades-master" / "tests_input_2023MQ5.psv";
    SKIP_UNLESS_PRESENT(path);
    const auto real = import_real(path);
    EXPECT_EQ(real.report, (ImportReport{"tests_input_2023MQ5.psv", "ades_table", 2, 2, 1, 1, 0, {}}));
    EXPECT_EQ(real.designations, Texts{"2023 MQ5"});
    expect_report_follows_from_candidates(path);
}

// ADES XML: four provID elements (2022 KW three times, then 2015 LQ20); nothing else is collected.
TEST(RealFileTest, AdesMasterObsXml) {
    const auto path = SHARED_DATA / "ades-master" / "tests_input_obs.xml";
    SKIP_UNLESS_PRESENT(path);
    const auto real = import_real(path);
    EXPECT_EQ(real.report, (ImportReport{"tests_input_obs.xml", "xml", 4, 4, 2, 2, 0, {}}));
    EXPECT_EQ(real.designations, (Texts{"2022 KW", "2015 LQ20"}));
    expect_report_follows_from_candidates(path);
}

// ADES as JSON, read as its XML form is read. The document is {"ades": {"@version": "2022", "obsBlock":
// {"obsContext": {...}, "obsData": {"occultation": [four records]}}}}; each record holds permID "319" and no other
// member of a collected name (mode, stn "275", sys, ctr, pos1-3, obsTime, ...). So: 4 candidates, each a row, one
// designation, 3 repeats. The observatory (mpcCode "275"), the version attribute ("2022"), the submitter, the 8
// measurers, the 31 observers and the telescope give nothing.
TEST(RealFileTest, AdesMaster319Json) {
    const auto path = SHARED_DATA / "ades-master" / "tests_input_319.json";
    SKIP_UNLESS_PRESENT(path);
    const auto real = import_real(path);
    EXPECT_EQ(real.report, (ImportReport{"tests_input_319.json", "json", 4, 4, 1, 3, 0, {}}));
    EXPECT_EQ(real.designations, Texts{"319"});
    EXPECT_EQ(real.report.summary(mpc_io::Language::de),
              "JSON erkannt: 4 Zeilen/Datensätze gelesen, 4 Kandidaten gefunden, 1 Bezeichnungen erkannt, 3 Dubletten "
              "entfernt, 0 Kandidaten verworfen.");
    EXPECT_EQ(real.report.summary(mpc_io::Language::en),
              "JSON detected: 4 rows/records read, 4 candidates found, 1 designations recognized, 3 duplicates "
              "removed, 0 candidates rejected.");
    expect_report_follows_from_candidates(path);
}

// One tracklet as OBS80 under ".obs". Each of the three records has "K16S99K" in columns 6 to 12 and the
// program code "1" in column 14 before the note "C": the records are read by their columns, so all three give
// K16S99K (before program codes were read, the digit before the note kept every line from counting).
TEST(RealFileTest, Digest2SampleObs) {
    const auto path = SHARED_DATA / "mpc-public-digest2" / "sample.obs";
    SKIP_UNLESS_PRESENT(path);
    const auto real = import_real(path);
    EXPECT_EQ(real.report, (ImportReport{"sample.obs", "obs80", 3, 3, 1, 2, 0, {}}));
    EXPECT_EQ(real.designations, Texts{"K16S99K"});
    expect_report_follows_from_candidates(path);
}

// The same tracklet as ADES XML: three observations with provID "2016 SK99" and trkSub "C8QY322" (obsID and trkID
// are not collected): six candidates, one designation, two repeats, the tracklet id rejected.
TEST(RealFileTest, Digest2SampleXml) {
    const auto path = SHARED_DATA / "mpc-public-digest2" / "sample.xml";
    SKIP_UNLESS_PRESENT(path);
    const auto real = import_real(path);
    EXPECT_EQ(real.report, (ImportReport{"sample.xml", "xml", 6, 6, 1, 2, 1, {"C8QY322"}}));
    EXPECT_EQ(real.designations, Texts{"2016 SK99"});
    expect_report_follows_from_candidates(path);
}

// 64 observation records (the last without a line end), ten objects: 23662, 65558 and 99516 (ambiguous five-digit
// numbers), J6666, L7488 (nine records), M9358, A0421, S1795 (eight), i9130, and K21V32W in columns 6 to 12 (five
// records). Every line gives its designation by the first token.
TEST(RealFileTest, Digest2ThreeHourTracklets) {
    const auto path = SHARED_DATA / "mpc-public-digest2" / "three-hr-tracklets.obs";
    SKIP_UNLESS_PRESENT(path);
    const auto real = import_real(path);
    EXPECT_EQ(real.report, (ImportReport{"three-hr-tracklets.obs", "obs80", 64, 64, 10, 54, 0, {}}));
    EXPECT_EQ(real.designations,
              (Texts{"23662", "65558", "99516", "J6666", "L7488", "M9358", "A0421", "S1795", "i9130", "K21V32W"}));
    expect_report_follows_from_candidates(path);
}

// --- The rejected candidates of a full report, and progress ----------------------------------------------------

TEST(DetailedImportTest, RejectedCandidatesCarryTheirLineWhereTheReaderTellsIt) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<RejectedCandidate> rejected;
    };
    const std::vector<Case> cases = {
        // LF, CR LF and a lone CR each end a line; a repeat is listed once, at its first line.
        {"text.txt", "K07Tf8A\nCeres\n\nK07Tf8A\r\nVesta\rCeres\n", {{"Ceres", 2}, {"Vesta", 5}}},
        {"bom.txt", cat({BOM, "1491\nCeres\n"}), {{"Ceres", 2}}},
        {"table.psv", "permID|provID|trkSub\n|2007 TA418|\n# comment\n||ABC1861\n", {{"ABC1861", 4}}},
        {"observations.xml", "<ades>\n<optical>\n<trkSub>ABC1861</trkSub>\n</optical>\n</ades>\n", {{"ABC1861", 3}}},
        {"list.json", R"(["Ceres", "1491"])", {{"Ceres", 0}}},  // the JSON walk does not tell lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.write(c.name, c.bytes);
        const DetailedImport detailed = read_designations_in_detail(path);
        EXPECT_EQ(detailed.rejected, c.rejected);
        const ImportResult plain = read_designations_with_report(path);
        EXPECT_EQ(detailed.imported.report, plain.report);
        EXPECT_EQ(detailed.imported.designations, plain.designations);
    }
}

TEST(DetailedImportTest, KeepsTheFirstThousandRejectedAndCountsTheRest) {
    ScratchDir dir;
    std::string text = "1491\n";
    for (int i = 1; i <= 1003; ++i)
        text += "Rejected-" + std::to_string(i) + "\n";
    const DetailedImport detailed = read_designations_in_detail(dir.write("many.txt", text));
    EXPECT_EQ(detailed.imported.report.rejected_count, 1003U);
    EXPECT_EQ(detailed.imported.report.rejected_examples, Texts({"Rejected-1", "Rejected-2", "Rejected-3"}));
    ASSERT_EQ(detailed.rejected.size(), REJECTED_KEPT);
    EXPECT_EQ(detailed.rejected.front(), (RejectedCandidate{"Rejected-1", 2}));
    EXPECT_EQ(detailed.rejected.back(), (RejectedCandidate{"Rejected-1000", 1001}));
}

TEST(DetailedImportTest, ProgressRisesToTheFileSizeAndFalseCancels) {
    ScratchDir dir;
    std::string text;
    for (int i = 1; i <= 50'000; ++i)
        text += std::to_string(i) + "\n";
    for (const char* name : {"numbers.txt", "numbers.csv"}) {
        SCOPED_TRACE(name);
        const auto path = dir.write(name, text);
        using Call = std::pair<std::uint64_t, std::uint64_t>;  // bytes done, bytes in all
        std::vector<Call> calls;
        const ImportRequest counting{.progress = [&calls](std::uint64_t done, std::uint64_t total) {
            calls.emplace_back(done, total);
            return true;
        }};
        const ImportResult imported = read_designations_with_report(path, counting);
        EXPECT_EQ(imported.report, read_designations_with_report(path).report);
        ASSERT_GE(calls.size(), 3U);  // the open, some on the way, the end
        EXPECT_EQ(calls.front(), Call(0, text.size()));
        EXPECT_EQ(calls.back(), Call(text.size(), text.size()));
        EXPECT_TRUE(std::ranges::is_sorted(calls));
        EXPECT_GT(calls[calls.size() / 2].first, 0U);

        for (const std::size_t stop_at : {std::size_t{1}, std::size_t{3}}) {
            std::size_t seen = 0;
            const ImportRequest stopping{.progress = [&](std::uint64_t, std::uint64_t) { return ++seen < stop_at; }};
            EXPECT_THROW((void)read_designations_with_report(path, stopping), ImportCancelled);
            EXPECT_EQ(seen, stop_at);
        }
    }
}

// Rows of the MPC's orbit catalogue under ".DAT": judged by content. The commas of the prose header split into
// no header name and no line looks like an observation, so it is plain text: 49 non-blank lines of 62, each a
// candidate whole. The six rows whose first column is a five-digit number read as that number followed by a
// name and are recognised whole; the rows beginning A1429, ~02pM, packed provisional designations or the
// underscore form, and all prose lines are rejected.
// The MPC's orbit catalogue, judged by the layout of its rows: 43 header lines down to the dashed line, then
// three blocks of rows: 8 numbered objects, 7 unnumbered ones and 2 recent one-opposition ones (J42R00H with the
// epoch J4299 of 1942). Each row gives columns 1 to 7. The extended provisional designations _EH0000 and _PO00fh
// are no designations under the default rules.
TEST(RealFileTest, SmirikMpcorbSample) {
    const auto path = SHARED_DATA / "smirik-resonances" / "MPCORB_sample.DAT";
    SKIP_UNLESS_PRESENT(path);
    const auto real = import_real(path);
    EXPECT_EQ(real.report, (ImportReport{"MPCORB_sample.DAT", "mpcorb", 17, 17, 15, 0, 2, {"_EH0000", "_PO00fh"}}));
    EXPECT_EQ(real.designations, (Texts{"00001", "00002", "00004", "00010", "00463", "90377", "A1429", "~02pM",
                                        "J95Y03Y", "K01N13D", "K08T03C", "K12Td6G", "K22L01X", "J42R00H", "K21A00Q"}));
    EXPECT_EQ(real.report.summary(mpc_io::Language::en),
              "MPCORB detected: 17 rows/records read, 17 candidates found, 15 designations recognized, 0 duplicates "
              "removed, 2 candidates rejected (for example _EH0000, _PO00fh).");
    EXPECT_EQ(real.report.format_name(mpc_io::Language::de), "MPCORB");
    expect_report_follows_from_candidates(path);
}

}  // namespace
}  // namespace mpc_io
