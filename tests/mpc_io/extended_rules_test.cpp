// The extended rule set above the codec: recognition, the batch in its three modes, the English table, and the
// import of every kind of file holding designations of the extended forms.
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../common/imports.hpp"
#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {

[[maybe_unused]] static void PrintTo(const ImportReport& report, std::ostream* out) {
    *out << "{" << report.source_name << ", " << report.format_key << ", rows " << report.rows_read << ", candidates "
         << report.candidates_found << ", recognized " << report.recognized_count << ", duplicates "
         << report.duplicates_removed << ", rejected " << report.rejected_count << " {";
    for (const auto& example : report.rejected_examples)
        *out << " \"" << example << "\"";
    *out << " }}";
}

namespace {

using namespace orvel_test::imports;

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

const fs::path FIXTURES{ORVEL_FIXTURES_DIR};
const fs::path SHARED_DATA{ORVEL_SHARED_DATA_DIR};
constexpr RuleSet EXTENDED = RuleSet::extended;

TEST(ExtendedRecognitionTest, OnlyTheExtendedRulesRecogniseTheNewForms) {
    for (const std::string_view text : {"_QC0000", "2026  CA620", "1I", "1P/1986 F1", "PLS2040", "S/2019 S 22"}) {
        SCOPED_TRACE(std::string(text));
        EXPECT_FALSE(is_recognized_designation(text));
        EXPECT_TRUE(is_recognized_designation(text, EXTENDED));
    }
    for (const std::string_view text : {"K07Tf8A", "12345"})
        EXPECT_TRUE(is_recognized_designation(text, EXTENDED));
    for (const std::string_view text : {"", " ", "ABC1861", "2062 CA620"})
        EXPECT_FALSE(is_recognized_designation(text, EXTENDED));
    const Texts items = {"1I", "K07Tf8A", " 1I ", "ABC1861"};
    EXPECT_EQ(recognized_designations(items), Texts{"K07Tf8A"});
    EXPECT_EQ(recognized_designations(items, EXTENDED), (Texts{"1I", "K07Tf8A"}));
}

TEST(ExtendedBatchTest, ModesFollowTheRules) {
    // Without the rules the converters are the codec's own functions, as before.
    EXPECT_EQ(converter_for({Mode::auto_, RuleSet::standard}), converter_for({Mode::auto_}));
    const Texts values = {"2026 CA620", "_QC0000", "K07Tf8A", "2026 CA620"};
    struct Case {
        Mode mode;
        Texts outputs;
        Texts messages;
    };
    const Case cases[] = {
        {Mode::auto_, {"_QC0000", "2026 CA620", "2007 TA418"}, {"Umwandlung erfolgreich.", "Umwandlung erfolgreich."}},
        {Mode::pack,
         {"_QC0000", "_QC0000", "K07Tf8A"},
         {"Umwandlung erfolgreich.", "Eingabe war bereits packed; unverändert ausgegeben."}},
        {Mode::unpack,
         {"2026 CA620", "2026 CA620", "2007 TA418"},
         {"Eingabe war bereits ungepackt; unverändert ausgegeben.", "Umwandlung erfolgreich."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(mpc_packed::mode_name(c.mode));
        const auto standard = convert_designations(values, {c.mode});
        const auto extended = convert_designations(values, {c.mode, EXTENDED});
        ASSERT_EQ(extended.size(), 3U);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(extended[i].output_text, c.outputs[i]);
        EXPECT_EQ(extended[0].message_text(), c.messages[0]);
        EXPECT_EQ(extended[1].message_text(), c.messages[1]);
        // The standard conversion of the third value is untouched; the first two were errors.
        EXPECT_EQ(extended[2], standard[2]);
        EXPECT_FALSE(standard[0].ok() || standard[1].ok());
    }
}

TEST(ExtendedBatchTest, EnglishRowsTranslateTheNoteAndTheNewType) {
    const auto results = convert_designations(Texts{"1I", "1P/1986 F1"}, {Mode::auto_, EXTENDED});
    const auto rows = display_rows(results, mpc_io::Language::en);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(row_value(rows[0], "Output"), "0001I");
    EXPECT_EQ(row_value(rows[0], "Object type"), "numbered interstellar object");
    EXPECT_EQ(row_value(rows[0], "Note"), "Conversion successful. | Extended MPC form.");
    EXPECT_EQ(row_value(rows[1], "Object type"), "numbered periodic comet");
    const auto german = display_rows(results, mpc_io::Language::de);
    EXPECT_EQ(row_value(german[0], "Objektart"), "nummeriertes interstellares Objekt");
    EXPECT_EQ(row_value(german[0], "Hinweis"), "Umwandlung erfolgreich. | Erweiterte MPC-Form.");
}

// A survey designation without the rules: an error whose reason names the form and the remedy, in the reader's
// language; with the rules, the survey's packed form.
TEST(ExtendedBatchTest, SurveyDesignationsNeedTheRulesAndSayWhy) {
    const auto standard = convert_designations(Texts{"3138 T-1"}, {Mode::auto_});
    ASSERT_EQ(standard.size(), 1U);
    const auto german = display_rows(standard, Language::de);
    EXPECT_EQ(row_value(german[0], "Status"), "error");
    EXPECT_EQ(row_value(german[0], "Ausgabe"), "");
    EXPECT_EQ(row_value(german[0], "Hinweis"),
              "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
              "Unpacked-Prüfung: Eingabe ist eine Durchmusterungsbezeichnung (P-L, T-1, T-2, T-3), keine "
              "Kleinplanetennummer mit Namen; die erweiterten MPC-Formen wandeln sie um.. | Nicht als gültige MPC "
              "packed designation behandeln.");
    const auto english = display_rows(standard, Language::en);
    EXPECT_EQ(row_value(english[0], "Note"),
              "Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. unpacked check: "
              "Input is a survey designation (P-L, T-1, T-2, T-3), not a minor-planet number with a name; the "
              "extended MPC forms convert it.. | Do not treat as a valid MPC packed designation.");
    EXPECT_FALSE(is_recognized_designation("3138 T-1"));
    EXPECT_TRUE(is_recognized_designation("3138 T-1", EXTENDED));
    const auto extended = convert_designations(Texts{"3138 T-1", "T1S3138"}, {Mode::auto_, EXTENDED});
    const auto rows = display_rows(extended, Language::en);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(row_value(rows[0], "Output"), "T1S3138");
    EXPECT_EQ(row_value(rows[1], "Output"), "3138 T-1");
    EXPECT_EQ(row_value(rows[0], "Object type"), "provisional minor planet");
}

// Each kind of file holding designations of the extended forms: the report without the rules, and with them.
TEST(ExtendedImportTest, FilesAreRecognisedWithTheRulesAndRejectedWithout) {
    struct Case {
        std::string_view file;
        ImportReport standard;
        Texts standard_designations;
        ImportReport extended;
        Texts extended_designations;
    };
    const Case cases[] = {
        // The row of "1I" gives its permID; "2026 CA620" comes twice; "2062 CA620" and the tracklet stay
        // rejected.
        {"import_extended_ades.psv",
         {"import_extended_ades.psv", "ades_table", 10, 10, 1, 0, 8, {"2026 CA620", "_PD0000", "1I"}},
         {"2007 TA418"},
         {"import_extended_ades.psv", "ades_table", 10, 10, 7, 1, 2, {"2062 CA620", "P10vY9r"}},
         {"2026 CA620", "_PD0000", "1I", "C/2024 CZ3", "2040 P-L", "S/2019 S 22", "2007 TA418"}},
        // The comment line is a row but no candidate.
        {"import_extended_list.txt",
         {"import_extended_list.txt", "text", 11, 10, 1, 0, 9, {"1P/1986 F1", "0001PJ86F010", "_QC0000"}},
         {"K07Tf8A"},
         {"import_extended_list.txt", "text", 11, 10, 9, 0, 1, {"ABC1861"}},
         {"1P/1986 F1", "0001PJ86F010", "_QC0000", "2026 CA620", "PLS2040", "SK19S220", "A/2017 U1", "K07Tf8A", "1I"}},
        {"import_extended.json",
         {"import_extended.json", "json", 4, 4, 1, 0, 3, {"_QC0000", "1I", "2062 CA620"}},
         {"Jupiter XIII"},
         {"import_extended.json", "json", 4, 4, 3, 0, 1, {"2062 CA620"}},
         {"_QC0000", "1I", "Jupiter XIII"}},
        // 80-column records: an extended provisional designation in columns 6 to 12 (once with the discovery
        // asterisk), the twelve-character form of a numbered comet with its provisional designation in columns 1
        // to 12, and comet-style designations in columns 5 to 12. The standard rules read the number or the
        // provisional columns of the last three.
        {"import_extended_records.obs",
         {"import_extended_records.obs", "obs80", 7, 6, 4, 0, 1, {"_QC0000"}},
         {"0001P", "K23B00A", "K19S220", "00001"},
         {"import_extended_records.obs", "obs80", 7, 6, 5, 1, 0, {}},
         {"_QC0000", "0001PJ86F010", "PK23B00A", "SK19S220", "00001"}},
        {"import_extended_ades.xml",
         {"import_extended_ades.xml", "xml", 5, 5, 1, 0, 4, {"2026 CA620", "0001I", "AK17U010"}},
         {"K07Tf8A"},
         {"import_extended_ades.xml", "xml", 5, 5, 4, 0, 1, {"ABC1861"}},
         {"2026 CA620", "0001I", "AK17U010", "K07Tf8A"}},
        // Records of numbered comets' fragments: the letters in column 12, in columns 11 and 12 and in column 11
        // alone, each after blank columns 6 to 10. Without the rules each record gives the comet's number; with
        // them the fragment, except for the comet 0000P, which is none, and for the record whose columns 6 to 10
        // are not blank. The first two records are the same fragment; the record without letters is the comet.
        {"import_comet_fragment_records.obs",
         {"import_comet_fragment_records.obs", "obs80", 7, 7, 2, 4, 1, {"0000P"}},
         {"0141P", "0073P"},
         {"import_comet_fragment_records.obs", "obs80", 7, 7, 4, 2, 1, {"0000P"}},
         {"0141Ph", "0073Pbc", "0073Pb", "0073P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto standard = read_designations_with_report(FIXTURES / c.file);
        EXPECT_EQ(standard.report, c.standard);
        EXPECT_EQ(standard.designations, c.standard_designations);
        // The default options are the standard rules.
        EXPECT_EQ(read_designations_with_report(FIXTURES / c.file,
                                                {.conversion = {.rules = RuleSet::standard}, .progress = {}})
                      .report,
                  c.standard);
        const auto extended =
            read_designations_with_report(FIXTURES / c.file, {.conversion = {.rules = EXTENDED}, .progress = {}});
        EXPECT_EQ(extended.report, c.extended);
        EXPECT_EQ(extended.designations, c.extended_designations);
        EXPECT_EQ(read_designations(FIXTURES / c.file, {.conversion = {.rules = EXTENDED}, .progress = {}}),
                  c.extended_designations);
    }
}

// The plain-text reader reads records by the same columns as the observation reader; a line it does not
// recognise is its candidate whole.
TEST(ExtendedImportTest, TextReaderReadsFragmentRecordsByTheirColumns) {
    const fs::path file = FIXTURES / "import_comet_fragment_records.obs";
    const Texts rejected = {"0000P h C2006 05 06.00281 18 19 25.53 +32 03 49.6 c56788246"};
    const auto standard = read_designations_with_report(file, ReadAs::text, {});
    EXPECT_EQ(standard.report, (ImportReport{"import_comet_fragment_records.obs", "obs80", 7, 7, 2, 4, 1, rejected}));
    EXPECT_EQ(standard.designations, (Texts{"0141P", "0073P"}));
    const auto extended =
        read_designations_with_report(file, ReadAs::text, {.conversion = {.rules = EXTENDED}, .progress = {}});
    EXPECT_EQ(extended.report, (ImportReport{"import_comet_fragment_records.obs", "obs80", 7, 7, 4, 2, 1, rejected}));
    EXPECT_EQ(extended.designations, (Texts{"0141Ph", "0073Pbc", "0073Pb", "0073P"}));
    const auto results = convert_designations(extended.designations, {Mode::auto_, EXTENDED});
    ASSERT_EQ(results.size(), 4U);
    EXPECT_EQ(results[0].output_text, "141P-H");
    EXPECT_EQ(results[1].output_text, "73P-BC");
    EXPECT_EQ(results[2].output_text, "73P-B");
}

#define SKIP_UNLESS_PRESENT(path)                                                                     \
    do {                                                                                              \
        if (!fs::is_regular_file(path)) GTEST_SKIP() << "real-world example file absent: " << (path); \
    } while (false)

// The MPC's test records, judged by content and read by the plain-text reader's routes, with the rules (the
// standard reading is the import's own real-file test): the twelve-column forms of numbered comets with their
// provisional designation (0020DJ13S010, 0217PK01M07D, 0084PJ85M010, 0141PJ94P01b) are taken whole instead of
// their numbers, the fragment records "0141P      h" and "0073P     bc" give 0141Ph and 0073Pbc, and the
// satellite SG10J010 is recognised: 33 designations. The second record of 0141P is no longer a repeat of the
// number, so 18 repeats; rejected stay the two tracklets and the two records with a letter in their date.
TEST(ExtendedRealFileTest, AdesMasterOldTestMpc) {
    const auto path = SHARED_DATA / "ades-master" / "attic_old_tests_mpc_tests_test.mpc";
    SKIP_UNLESS_PRESENT(path);
    const auto [designations, report] =
        read_designations_with_report(path, {.conversion = {.rules = EXTENDED}, .progress = {}});
    EXPECT_EQ(report, (ImportReport{"attic_old_tests_mpc_tests_test.mpc",
                                    "obs80",
                                    55,
                                    55,
                                    33,
                                    18,
                                    4,
                                    {"AB1023 C2006 05 06.00281 18 19 25.53 +32 03 49.6 c56788246",
                                     "AB10234 C2006 05 06.00281 18 19 25.53 +32 03 49.6 c56788246",
                                     "K01QW2W 6C2001a08 24.26181 20 32 43.45 -18 57 52.1 24.0 R e0366568"}}));
    EXPECT_EQ(designations,
              (Texts{"00001",        "00005",    "A5896",    "08359",    "08459",        "m3390",        "DJ93F02w",
                     "PK09Y020",     "XJ79O020", "0009P",    "0018D",    "0020DJ13S010", "0217PK01M07D", "0084PJ85M010",
                     "0141PJ94P01b", "0141Ph",   "0073Pbc",  "J001S",    "SG10J010",     "07968",        "CJ96X040",
                     "00003",        "00007",    "00009",    "00019",    "~0000",        "~000z",        "~AZaz",
                     "~zzzz",        "DJ93F020", "DJ93F02a", "DJ93F02b", "DJ93F02c"}));
}

// The ADES XML made from those records, with the rules: besides the standard designations the survey designation
// 5059 T-3, the cometified P/2001 MD7 and A/1996 N2, the satellite S/1610 J 1 (its second element a repeat) and
// the fragments 141P-B, 141P-H and 73P-BC are recognised: 41 designations, 11 repeats, and only the two tracklets
// rejected. The fragments pack to what the records hold.
TEST(ExtendedRealFileTest, AdesMasterOldTestMpcAsXml) {
    const auto path = SHARED_DATA / "ades-master" / "attic_old_tests_mpc_tests_results_test.mpc.xml";
    SKIP_UNLESS_PRESENT(path);
    const auto [designations, report] =
        read_designations_with_report(path, {.conversion = {.rules = EXTENDED}, .progress = {}});
    EXPECT_EQ(report,
              (ImportReport{
                  "attic_old_tests_mpc_tests_results_test.mpc.xml", "xml", 54, 54, 41, 11, 2, {"AB1023", "AB10234"}}));
    EXPECT_EQ(designations, (Texts{"1",          "5",         "105896",      "2000 SG187",  "8359",       "8459",
                                   "483390",     "5059 T-3",  "D/1993 F2-W", "P/2009 Y2",   "X/1979 O2",  "9P",
                                   "18D",        "20D",       "D/1913 S1",   "217P",        "P/2001 MD7", "84P",
                                   "P/1985 M1",  "141P-B",    "P/1994 P1-B", "141P-H",      "73P-BC",     "Jupiter 1",
                                   "S/1610 J 1", "7968",      "A/1996 N2",   "C/1996 X4",   "3",          "7",
                                   "9",          "19",        "1902 UG",     "620000",      "620061",     "3140113",
                                   "15396335",   "D/1993 F2", "D/1993 F2-A", "D/1993 F2-B", "D/1993 F2-C"}));
    const auto results = convert_designations(Texts{"141P-B", "141P-H", "73P-BC", "5059 T-3"}, {Mode::auto_, EXTENDED});
    ASSERT_EQ(results.size(), 4U);
    EXPECT_EQ(results[0].output_text, "0141Pb");
    EXPECT_EQ(results[1].output_text, "0141Ph");
    EXPECT_EQ(results[2].output_text, "0073Pbc");
    EXPECT_EQ(results[3].output_text, "T3S5059");
}

}  // namespace
}  // namespace mpc_io
