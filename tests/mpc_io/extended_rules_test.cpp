// The extended rule set above the codec: recognition, the batch in its three modes, the English table, and the
// import of every kind of file holding designations of the extended forms.
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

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

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

const fs::path FIXTURES{ORVEL_FIXTURES_DIR};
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
    EXPECT_EQ(converter_for_mode(Mode::auto_, RuleSet::standard), converter_for_mode(Mode::auto_));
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
        const auto standard = convert_designations(values, c.mode);
        const auto extended = convert_designations(values, c.mode, EXTENDED);
        ASSERT_EQ(extended.size(), 3U);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(extended[i].output_text, c.outputs[i]);
        EXPECT_EQ(extended[0].message, c.messages[0]);
        EXPECT_EQ(extended[1].message, c.messages[1]);
        // The standard conversion of the third value is untouched; the first two were errors.
        EXPECT_EQ(extended[2], standard[2]);
        EXPECT_FALSE(standard[0].ok() || standard[1].ok());
    }
}

TEST(ExtendedBatchTest, EnglishRowsTranslateTheNoteAndTheNewType) {
    const auto results = convert_designations(Texts{"1I", "1P/1986 F1"}, Mode::auto_, EXTENDED);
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto standard = read_designations_with_report(FIXTURES / c.file);
        EXPECT_EQ(standard.report, c.standard);
        EXPECT_EQ(standard.designations, c.standard_designations);
        // The default options are the standard rules.
        EXPECT_EQ(read_designations_with_report(FIXTURES / c.file, {.rules = RuleSet::standard, .progress = {}}).report,
                  c.standard);
        const auto extended = read_designations_with_report(FIXTURES / c.file, {.rules = EXTENDED, .progress = {}});
        EXPECT_EQ(extended.report, c.extended);
        EXPECT_EQ(extended.designations, c.extended_designations);
        EXPECT_EQ(read_designations(FIXTURES / c.file, {.rules = EXTENDED, .progress = {}}), c.extended_designations);
    }
}

}  // namespace
}  // namespace mpc_io
