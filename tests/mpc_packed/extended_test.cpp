// The extended rule set: each form in both directions with the MPC's own examples, its boundaries, the texts
// that stay errors, the forced modes, round trips, and the promise that only errors ever change.
#include "mpc_packed/extended.hpp"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "expect.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {

namespace {

constexpr RuleSet EXTENDED = RuleSet::extended;

Shown conversion(std::string_view input, std::string_view output, Term direction, Term object_type, Term input_form,
                 Term output_form, const Said& message = MSG_SUCCESS) {
    return result(input, output, direction, object_type, input_form, output_form, STATUS_OK, message, {NOTE_EXTENDED});
}

// One designation of an extended form: its packed and unpacked text, its object type and the input form that
// unpacking reports.
struct Form {
    std::string_view packed;
    std::string_view unpacked;
    Term object_type;
    Term packed_form = FORM_PACKED;
};

// The MPC's examples of each form, and the ends of its ranges.
const Form FORMS[] = {
    // Provisional designations past cycle 619.
    {"_PD0000", "2025 DA620", TYPE_PROVISIONAL_MINOR},
    {"_QD000N", "2026 DY620", TYPE_PROVISIONAL_MINOR},
    {"_RD0aEM", "2027 DZ6190", TYPE_PROVISIONAL_MINOR},
    {"_SEZZZZ", "2028 EA339749", TYPE_PROVISIONAL_MINOR},
    {"_TFzzzz", "2029 FL591673", TYPE_PROVISIONAL_MINOR},
    {"_QC0000", "2026 CA620", TYPE_PROVISIONAL_MINOR},
    {"_0A0000", "2000 AA620", TYPE_PROVISIONAL_MINOR},
    {"_zY0000", "2061 YA620", TYPE_PROVISIONAL_MINOR},
    // Comet-style provisional designations of minor planets, standard and extended.
    {"PK23B00A", "P/2023 BA", TYPE_COMET},
    {"CK24C03Z", "C/2024 CZ3", TYPE_COMET},
    {"AK25Dz9Z", "A/2025 DZ619", TYPE_COMET},
    {"P_PD0000", "P/2025 DA620", TYPE_COMET},
    {"C_QD000N", "C/2026 DY620", TYPE_COMET},
    // Comet type letters A and I.
    {"AK17U010", "A/2017 U1", TYPE_COMET},
    {"IK17U010", "I/2017 U1", TYPE_COMET},
    {"AK17U01b", "A/2017 U1-B", TYPE_COMET},
    // Numbered interstellar objects.
    {"0001I", "1I", TYPE_NUMBERED_INTERSTELLAR, FORM_PACKED_COMET_NUMBER},
    {"0999I", "999I", TYPE_NUMBERED_INTERSTELLAR, FORM_PACKED_COMET_NUMBER},
    // Numbered comets with their provisional designation.
    {"0001PJ86F010", "1P/1986 F1", TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
    {"0029PJ93F010", "29P/1993 F1", TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
    {"0001IK17U010", "1I/2017 U1", TYPE_NUMBERED_INTERSTELLAR, FORM_PACKED_COMET_NUMBER},
    {"0073PJ95S01c", "73P/1995 S1-C", TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
    {"0001PG82Q010", "1P/1682 Q1", TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
    {"0217PK01M07D", "217P/2001 MD7", TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
    {"0300P_QC0000", "300P/2026 CA620", TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
    // Survey designations.
    {"PLS2040", "2040 P-L", TYPE_PROVISIONAL_MINOR},
    {"T1S3138", "3138 T-1", TYPE_PROVISIONAL_MINOR},
    {"T2S1010", "1010 T-2", TYPE_PROVISIONAL_MINOR},
    {"T3S4101", "4101 T-3", TYPE_PROVISIONAL_MINOR},
    {"PLS6344", "6344 P-L", TYPE_PROVISIONAL_MINOR},
    {"PLS0001", "1 P-L", TYPE_PROVISIONAL_MINOR},
    {"T1S2199", "2199 T-1", TYPE_PROVISIONAL_MINOR},
    {"T2S1800", "1800 T-2", TYPE_PROVISIONAL_MINOR},
    {"T3S2101", "2101 T-3", TYPE_PROVISIONAL_MINOR},
    // Fragments of numbered comets, one or two letters.
    {"0073Pb", "73P-B", TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
    {"0141Ph", "141P-H", TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
    {"0073Pbc", "73P-BC", TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
    {"9999Dz", "9999D-Z", TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
    // Two-letter fragments of provisional comets, with and without a type letter, and after a comet's number.
    {"PJ30J01aa", "P/1930 J1-AA", TYPE_COMET},
    {"PJ30J01az", "P/1930 J1-AZ", TYPE_COMET},
    {"CK23S01ab", "C/2023 S1-AB", TYPE_COMET},
    {"CH50M01ab", "C/1750 M1-AB", TYPE_COMET},
    {"J30J01aa", "1930 J1-AA", TYPE_COMET},
    {"I30J01aa", "1830 J1-AA", TYPE_COMET},
    {"0073PJ95S01bc", "73P/1995 S1-BC", TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
    // Comets of the years 1 to 999.
    {"C240V010", "C/240 V1", TYPE_COMET},
    {"C837F010", "C/837 F1", TYPE_COMET},
    {"C574A010", "C/574 A1", TYPE_COMET},
    {"X001A000", "X/1 A0", TYPE_COMET},
    {"P999Yz9b", "P/999 Y619-B", TYPE_COMET},
    {"I066A01cd", "I/66 A1-CD", TYPE_COMET},
    // Pluto's provisional satellites.
    {"SK05P010", "S/2005 P 1", TYPE_SATELLITE, FORM_PACKED_SATELLITE},
    {"SK11P040", "S/2011 P 4", TYPE_SATELLITE, FORM_PACKED_SATELLITE},
    // Provisional satellite designations.
    {"SK19S220", "S/2019 S 22", TYPE_SATELLITE, FORM_PACKED_SATELLITE},
    {"SK03J020", "S/2003 J 2", TYPE_SATELLITE, FORM_PACKED_SATELLITE},
    {"SK21U010", "S/2021 U 1", TYPE_SATELLITE, FORM_PACKED_SATELLITE},
    {"SK21Nz90", "S/2021 N 619", TYPE_SATELLITE, FORM_PACKED_SATELLITE},
    {"SG10J010", "S/1610 J 1", TYPE_SATELLITE, FORM_PACKED_SATELLITE},
    // Comets before 1800.
    {"CH50M010", "C/1750 M1", TYPE_COMET},
    {"CH99Y010", "C/1799 Y1", TYPE_COMET},
    {"PA00A000", "P/1000 A0", TYPE_COMET},
};

// Forms the extended rules read but never write: each packs to `packed`, which unpacks to `unpacked`.
struct InputForm {
    std::string_view input;
    std::string_view packed;
    std::string_view unpacked;
    Term object_type;
};
const InputForm INPUT_FORMS[] = {
    // Old-style designations before 1925, "A" standing for the "1" of the year.
    {"A908 CJ", "J08C00J", "1908 CJ", TYPE_PROVISIONAL_MINOR},
    {"A873 OA", "I73O00A", "1873 OA", TYPE_PROVISIONAL_MINOR},
    {"A801 AA", "I01A00A", "1801 AA", TYPE_PROVISIONAL_MINOR},
    {"A924 YZ", "J24Y00Z", "1924 YZ", TYPE_PROVISIONAL_MINOR},
    {"a908  cj", "J08C00J", "1908 CJ", TYPE_PROVISIONAL_MINOR},
    // Comet designations with the comet's name.
    {"1P/Halley", "0001P", "1P", TYPE_NUMBERED_COMET},
    {"9P/Tempel 1", "0009P", "9P", TYPE_NUMBERED_COMET},
    {"2I/Borisov", "0002I", "2I", TYPE_NUMBERED_INTERSTELLAR},
    {"1p / halley", "0001P", "1P", TYPE_NUMBERED_COMET},
    {"C/1995 O1 (Hale-Bopp)", "CJ95O010", "C/1995 O1", TYPE_COMET},
    {"P/1994 N2 (McNaught-Hartley)", "PJ94N020", "P/1994 N2", TYPE_COMET},
    {"C/2001 A2-A (LINEAR)", "CK01A02a", "C/2001 A2-A", TYPE_COMET},
    {"C/1995 O1  (Hale (Bopp))", "CJ95O010", "C/1995 O1", TYPE_COMET},
    {"67P (Churyumov-Gerasimenko)", "0067P", "67P", TYPE_NUMBERED_COMET},
    {"73P-B (Schwassmann-Wachmann)", "0073Pb", "73P-B", TYPE_NUMBERED_COMET},
    {"1P/1986 F1 (Halley)", "0001PJ86F010", "1P/1986 F1", TYPE_NUMBERED_COMET},
    {"C/240 V1 (Great Comet)", "C240V010", "C/240 V1", TYPE_COMET},
    {"P/1930 J1-AA (Schwassmann-Wachmann)", "PJ30J01aa", "P/1930 J1-AA", TYPE_COMET},
};

TEST(ExtendedFormsTest, AutoModeConvertsBothDirectionsWithTheNote) {
    for (const Form& f : FORMS) {
        SCOPED_TRACE(std::string(f.packed) + " / " + std::string(f.unpacked));
        // The standard rules refuse both texts ...
        EXPECT_FALSE(convert_auto(f.packed).ok());
        EXPECT_FALSE(convert_auto(f.unpacked).ok());
        // ... the extended rules convert them, each to the other.
        EXPECT_EQ(convert_auto(f.packed, EXTENDED),
                  conversion(f.packed, f.unpacked, DIRECTION_UNPACK, f.object_type, f.packed_form, FORM_UNPACKED));
        EXPECT_EQ(convert_auto(f.unpacked, EXTENDED),
                  conversion(f.unpacked, f.packed, DIRECTION_PACK, f.object_type, FORM_UNPACKED, FORM_PACKED));
    }
}

TEST(ExtendedFormsTest, SidesAloneAndRoundTrips) {
    for (const Form& f : FORMS) {
        SCOPED_TRACE(std::string(f.packed) + " / " + std::string(f.unpacked));
        const auto packed = pack_extended(f.unpacked);
        ASSERT_TRUE(packed) << packed.error().message();
        EXPECT_EQ(packed->output_text, f.packed);
        const auto back = unpack_extended(packed->output_text);
        ASSERT_TRUE(back) << back.error().message();
        EXPECT_EQ(back->output_text, f.unpacked);
        // Each side takes only its own direction.
        EXPECT_FALSE(pack_extended(f.packed));
        EXPECT_FALSE(unpack_extended(f.unpacked));
    }
}

// Unpacked texts are read like the standard ones: letters in any case, white space normalised, blanks around "/".
TEST(ExtendedFormsTest, UnpackedSpellings) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"2025 da620", "_PD0000"},
        {"2025   DA620", "_PD0000"},
        {"2025 DA0620", "_PD0000"},
        {"p / 2023 ba", "PK23B00A"},
        {"a/2017 u1-b", "AK17U01b"},
        {"1i", "0001I"},
        {"1p / 1986 f1", "0001PJ86F010"},
        {"2040 p-l", "PLS2040"},
        {"s / 2019 s 22", "SK19S220"},
        {"S/2019  S   22", "SK19S220"},
        {"S/2019 S 022", "SK19S220"},
        {"c/1750 m1", "CH50M010"},
        {" 1I ", "0001I"},
    };
    for (const auto& [input, packed] : cases) {
        SCOPED_TRACE(std::string(input));
        const ConversionResult r = convert_auto(input, EXTENDED);
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.output_text, packed);
        EXPECT_EQ(r.input_text, trim(input));
    }
}

// Boundaries and forms left open: every one of these stays the standard error, byte for byte.
TEST(ExtendedFormsTest, ErrorsStayTheStandardError) {
    const std::string_view inputs[] = {
        // Provisional designations: years outside 2000 to 2061, letter I, sequences beyond zzzz.
        "1999 CA620",
        "2062 CA620",
        "2026 CI620",
        "2029 FM591673",
        "2029 FA591674",
        "2026 CA6200000000000000000",
        "_QI0000",
        "_QZ0000",
        "_QC000",
        "_QC00000",
        "_QC-000",
        "_QC000!",
        "_~C0000",
        // Comets: type letters outside CPDXAI, century letters beyond H for minor planets, fragments of three
        // letters or in capitals, sequences beyond 619, a type letter missing before 1800 or before a year of
        // fewer than four digits, a leading zero or the year 0.
        "B/2017 U1",
        "BK17U010",
        "H50M010",
        "C/0999 A1",
        "CZ50M010",
        "C/2023 S1-ABC",
        "CK23S01abc",
        "CK23S01aB",
        "CK23S01Ab",
        "A/2017 U620",
        "HK17U010",
        "H50M01ab",
        "C/0240 V1",
        "C/024 V1",
        "C/0 A1",
        "C000A010",
        "C24V010",
        "C2400V010",
        "C/240V1",
        "240V010",
        // Fragments of numbered comets: number 0 or 10000, a leading zero, three letters, capitals, the letter I.
        "0000Pb",
        "0P-B",
        "073P-B",
        "10000P-B",
        "73P-ABC",
        "0073Pabc",
        "0073PB",
        "0073P-b",
        "73P-",
        "73P-1",
        "73PB",
        "73I-B",
        "0073Ib",
        // Old-style designations: years outside 1800 to 1924, a number after the letters, the half-month letter
        // I, other first letters.
        "A799 AA",
        "A925 AA",
        "A908 IA",
        "A908 CJ1",
        "A908 C",
        "A908CJ",
        "A1908 CJ",
        "B908 CJ",
        // Comets with a name: no name, a name beginning with a digit, a designation that is no comet's.
        "1P/",
        "1P/ ",
        "1P/1986",
        "1P/2001 MI620",
        "01P/Halley",
        "1X/Halley",
        "C/1995 O1 ()",
        "C/1995 O1 ( )",
        "C/1995 O1 (Hale-Bopp",
        "(Hale-Bopp)",
        "2007 TA418 (Foo)",
        "Jupiter XIII (Leda)",
        "C/2023 S620 (Foo)",
        // Numbered forms: number 0, 10000, leading zero, the wrong letter.
        "0000I",
        "0I",
        "01I",
        "10000I",
        "0000PJ86F010",
        "01P/1986 F1",
        "1X/1986 F1",
        "0001XJ86F010",
        "1P/1986 F620",
        "1P/999 F1",
        "1P/2001 MI620",
        "0217PK01M07",
        // Surveys: number 0, 10000, other names, packed forms off by one character.
        "0 P-L",
        "PLS0000",
        "PLS20400",
        "2040 P-4",
        "T4S2040",
        "2040 T-4",
        "PLT2040",
        "plS2040",
        // Satellites: number 0 and 620, planets without provisional satellite designations, year range.
        "S/2019 S 0",
        "S/2019 S 620",
        "S/2019 E 1",
        "SK19E010",
        "S/2005 P 0",
        "SK05P000",
        "SK19S000",
        "SK19S221",
        "S/0999 J 1",
        "S/2200 J 1",
        "SM99J010",
        "SK19S22a",
        // Nothing of the kind.
        "ABC1861",
        "_",
        "I",
        "S/",
        "P-L",
    };
    using Mode = ConversionResult (*)(std::string_view, RuleSet);
    for (const Mode convert : {Mode(convert_auto), Mode(convert_force_pack), Mode(convert_force_unpack)}) {
        for (const std::string_view input : inputs) {
            SCOPED_TRACE(std::string(input));
            const ConversionResult standard = convert(input, RuleSet::standard);
            EXPECT_EQ(standard.status, STATUS_ERROR);
            EXPECT_EQ(convert(input, EXTENDED), standard);
        }
    }
}

// What the standard rules convert stays theirs, even where an extended form reads the text otherwise.
TEST(ExtendedFormsTest, StandardConversionsWin) {
    const std::string_view inputs[] = {
        "10000 P-L",   // the number 10000 with a name: no survey has five-digit numbers
        "(3138) T-1",  // a number in parentheses with a name
        "433 Eros",   "1799 AA1", "67 P",      "2025 DZ619", "K25Dz9Z", "C/2023 S3", "CK23S030",
        "1800 AA",    "I00A00A",  "0067P",     "67P",        "12345",   "1994 P1-B", "J94P01b",
        "1908 CJ",    "J08C00J",  "C/2023 S0", "2007 TI5",   "N002S",   "P 5",       "1234P",
        "1750 M1-AB",  // the number 1750 with a name
    };
    for (const std::string_view input : inputs) {
        SCOPED_TRACE(std::string(input));
        EXPECT_TRUE(convert_auto(input).ok());
        EXPECT_EQ(convert_auto(input, EXTENDED), convert_auto(input));
        EXPECT_EQ(convert_force_pack(input, EXTENDED), convert_force_pack(input));
        EXPECT_EQ(convert_force_unpack(input, EXTENDED), convert_force_unpack(input));
    }
    // Old-style designations are an input form: their packed form unpacks to the designation of its year.
    EXPECT_EQ(convert_auto("J08C00J", EXTENDED).output_text, "1908 CJ");
    // At cycle 619 the standard form is the only packed form, and the extended form begins at 620.
    EXPECT_EQ(convert_auto("2025 DZ619", EXTENDED).output_text, "K25Dz9Z");
    EXPECT_EQ(convert_auto("2025 DA620", EXTENDED).output_text, "_PD0000");
    // From 1000 on the numbered forms read the same both ways, and auto mode unpacks, as for 1234P.
    EXPECT_EQ(convert_auto("9999I", EXTENDED),
              conversion("9999I", "9999I", DIRECTION_UNPACK, TYPE_NUMBERED_INTERSTELLAR, FORM_PACKED_COMET_NUMBER,
                         FORM_UNPACKED));
    EXPECT_EQ(convert_force_pack("9999I", EXTENDED).output_text, "9999I");
    EXPECT_EQ(convert_force_pack("9999I", EXTENDED).message, MSG_SUCCESS);
    // Century letter I is a standard comet; H is an extended one, and never a minor planet.
    EXPECT_EQ(convert_auto("CI00A010", EXTENDED), convert_auto("CI00A010"));
    EXPECT_EQ(convert_auto("CH99A010", EXTENDED).output_text, "C/1799 A1");
    EXPECT_FALSE(convert_auto("H99A01A", EXTENDED).ok());
}

TEST(ExtendedFormsTest, ForcedModesTakeOneSideAndReportTheOtherAsAlready) {
    EXPECT_EQ(convert_force_pack("2025 DA620", EXTENDED),
              conversion("2025 DA620", "_PD0000", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR, FORM_UNPACKED, FORM_PACKED));
    EXPECT_EQ(
        convert_force_unpack("_PD0000", EXTENDED),
        conversion("_PD0000", "2025 DA620", DIRECTION_UNPACK, TYPE_PROVISIONAL_MINOR, FORM_PACKED, FORM_UNPACKED));
    // The other side gives the text back unchanged, carrying the untrimmed input as the standard modes do.
    EXPECT_EQ(convert_force_pack(" _PD0000 ", EXTENDED),
              conversion(" _PD0000 ", "_PD0000", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR, FORM_PACKED, FORM_PACKED,
                         MSG_ALREADY_PACKED));
    EXPECT_EQ(convert_force_unpack("1I", EXTENDED), conversion("1I", "1I", DIRECTION_UNPACK, TYPE_NUMBERED_INTERSTELLAR,
                                                               FORM_UNPACKED, FORM_UNPACKED, MSG_ALREADY_UNPACKED));
}

// Every form in the two forced modes: each text is converted by its own side and given back unchanged by the
// other.
TEST(ExtendedFormsTest, ForcedModesOnEveryForm) {
    for (const Form& f : FORMS) {
        SCOPED_TRACE(std::string(f.packed) + " / " + std::string(f.unpacked));
        EXPECT_EQ(convert_force_pack(f.unpacked, EXTENDED),
                  conversion(f.unpacked, f.packed, DIRECTION_PACK, f.object_type, FORM_UNPACKED, FORM_PACKED));
        EXPECT_EQ(convert_force_unpack(f.packed, EXTENDED),
                  conversion(f.packed, f.unpacked, DIRECTION_UNPACK, f.object_type, f.packed_form, FORM_UNPACKED));
        EXPECT_EQ(convert_force_pack(f.packed, EXTENDED), conversion(f.packed, f.packed, DIRECTION_PACK, f.object_type,
                                                                     FORM_PACKED, FORM_PACKED, MSG_ALREADY_PACKED));
        EXPECT_EQ(convert_force_unpack(f.unpacked, EXTENDED),
                  conversion(f.unpacked, f.unpacked, DIRECTION_UNPACK, f.object_type, FORM_UNPACKED, FORM_UNPACKED,
                             MSG_ALREADY_UNPACKED));
    }
}

TEST(ExtendedFormsTest, InputFormsPackInEveryModeAndUnpackWithoutTheirExtras) {
    for (const InputForm& f : INPUT_FORMS) {
        SCOPED_TRACE(std::string(f.input));
        for (const RuleSet rules : {RuleSet::standard, EXTENDED}) {
            EXPECT_EQ(convert_auto(f.input, rules).status, rules == EXTENDED ? STATUS_OK : STATUS_ERROR);
        }
        const std::string trimmed(trim(f.input));
        const Shown packed = conversion(trimmed, f.packed, DIRECTION_PACK, f.object_type, FORM_UNPACKED, FORM_PACKED);
        EXPECT_EQ(convert_auto(f.input, EXTENDED), packed);
        EXPECT_EQ(convert_force_pack(f.input, EXTENDED), packed);
        EXPECT_EQ(convert_force_unpack(f.input, EXTENDED),
                  conversion(f.input, trimmed, DIRECTION_UNPACK, f.object_type, FORM_UNPACKED, FORM_UNPACKED,
                             MSG_ALREADY_UNPACKED));
        // The packed form comes back without the name or the old style, as it does without the rules wherever
        // those know the form.
        const ConversionResult back = convert_auto(f.packed, EXTENDED);
        EXPECT_EQ(back.output_text, f.unpacked);
        EXPECT_EQ(back.object_type, f.object_type);
        if (convert_auto(f.packed).ok()) {
            EXPECT_EQ(back, convert_auto(f.packed));
        }
    }
}

// The four surveys at the ends of their ranges and of the years that the number-with-a-name rule leaves out.
TEST(ExtendedSurveyTest, EveryModeConvertsTheNumbersOneTo9999) {
    for (const auto& [code, name] : {std::pair{"PL", "P-L"}, {"T1", "T-1"}, {"T2", "T-2"}, {"T3", "T-3"}}) {
        for (const int number : {1, 999, 1799, 1800, 2199, 2200, 9999}) {
            const std::string unpacked = std::to_string(number) + " " + name;
            std::string packed = std::to_string(number);
            packed = std::string(code) + "S" + std::string(4 - packed.size(), '0') + packed;
            SCOPED_TRACE(unpacked + " / " + packed);
            const auto as_pack =
                conversion(unpacked, packed, DIRECTION_PACK, TYPE_PROVISIONAL_MINOR, FORM_UNPACKED, FORM_PACKED);
            const auto as_unpack =
                conversion(packed, unpacked, DIRECTION_UNPACK, TYPE_PROVISIONAL_MINOR, FORM_PACKED, FORM_UNPACKED);
            EXPECT_EQ(convert_auto(unpacked, EXTENDED), as_pack);
            EXPECT_EQ(convert_force_pack(unpacked, EXTENDED), as_pack);
            EXPECT_EQ(convert_auto(packed, EXTENDED), as_unpack);
            EXPECT_EQ(convert_force_unpack(packed, EXTENDED), as_unpack);
            EXPECT_EQ(convert_force_pack(packed, EXTENDED).message, MSG_ALREADY_PACKED);
            EXPECT_EQ(convert_force_unpack(unpacked, EXTENDED).message, MSG_ALREADY_UNPACKED);
        }
        // 0 and 10000 are no survey numbers: the standard results stand, under both rule sets.
        for (const std::string& input : {std::string("0 ") + name, std::string("10000 ") + name,
                                         std::string(code) + "S0000", std::string(code) + "S10000"}) {
            SCOPED_TRACE(input);
            EXPECT_EQ(convert_auto(input, EXTENDED), convert_auto(input));
            EXPECT_EQ(convert_force_pack(input, EXTENDED), convert_force_pack(input));
            EXPECT_EQ(convert_force_unpack(input, EXTENDED), convert_force_unpack(input));
        }
        EXPECT_EQ(convert_auto(std::string("10000 ") + name).output_text, "10000");
        EXPECT_EQ(convert_auto(std::string(code) + "S0000").status, STATUS_ERROR);
    }
}

TEST(ExtendedSurveyTest, EverySurveyDesignationRoundTrips) {
    for (const std::string_view name : {"P-L", "T-1", "T-2", "T-3"}) {
        for (int number = 1; number <= 9999; ++number) {
            const std::string unpacked = std::to_string(number) + " " + std::string(name);
            const ConversionResult packed = convert_auto(unpacked, EXTENDED);
            const ConversionResult back = convert_auto(packed.output_text, EXTENDED);
            ASSERT_EQ(back.output_text, unpacked) << "packed " << packed.output_text;
            ASSERT_EQ(back.direction, DIRECTION_UNPACK);
            ASSERT_FALSE(convert_auto(unpacked).ok()) << unpacked;
        }
    }
}

TEST(ExtendedFormsTest, StandardRulesAreTheFunctionsWithoutRules) {
    for (const std::string_view input : {"K07Tf8A", "2025 DA620", "_PD0000", "ABC1861", "", "12345"}) {
        SCOPED_TRACE(std::string(input));
        EXPECT_EQ(convert_auto(input, RuleSet::standard), convert_auto(input));
        EXPECT_EQ(convert_force_pack(input, RuleSet::standard), convert_force_pack(input));
        EXPECT_EQ(convert_force_unpack(input, RuleSet::standard), convert_force_unpack(input));
    }
    const std::vector<std::string> lines = {"1I", "", "K07Tf8A", "1I"};
    const auto standard = convert_many(lines, RuleSet::standard);
    EXPECT_EQ(standard, convert_many(lines));
    const auto extended = convert_many(lines, EXTENDED);
    ASSERT_EQ(extended.size(), 3U);
    EXPECT_EQ(extended[0].output_text, "0001I");
    EXPECT_EQ(extended[1], standard[1]);
    EXPECT_EQ(extended[2].output_text, "0001I");
}

TEST(ExtendedProvisionalTest, PackingGivesClearReasons) {
    struct Case {
        std::int64_t year;
        std::string_view half, second;
        std::int64_t cycle;
        std::string_view packed, error;
    };
    constexpr std::string_view YEAR = "Jahr muss für die erweiterte provisorische Form zwischen 2000 und 2061 liegen.";
    constexpr std::string_view BEYOND =
        "Zyklus und zweiter Buchstabe gehen über zzzz hinaus (größte Bezeichnung: Zyklus 591673 mit L).";
    const Case cases[] = {
        {2025, "D", "A", 620, "_PD0000", ""},
        {2025, "d", "y", 620, "_PD000N", ""},
        {2029, "F", "L", 591673, "_TFzzzz", ""},
        {2000, "A", "A", 620, "_0A0000", ""},
        {2061, "Y", "Z", 620, "_zY000O", ""},
        {1999, "A", "A", 620, "", YEAR},
        {2062, "A", "A", 620, "", YEAR},
        {2029, "F", "M", 591673, "", BEYOND},
        {2029, "F", "A", 591674, "", BEYOND},
        {2025, "D", "A", 619, "", "Die erweiterte provisorische Form beginnt bei Zyklus 620."},
        {2025, "D", "I", 620, "", "Der zweite Buchstabe der erweiterten Form muss A bis Z ohne I sein."},
        {2025, "D", "AB", 620, "", "Der zweite Buchstabe der erweiterten Form muss A bis Z ohne I sein."},
        {2025, "I", "A", 620, "", "Ungültiger Halbmonatsbuchstabe."},
        {2025, "Z", "A", 620, "", "Ungültiger Halbmonatsbuchstabe."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + " " + std::string(c.half) + std::string(c.second) +
                     std::to_string(c.cycle));
        expect_outcome(pack_extended_provisional(c.year, c.half, c.second, c.cycle), std::string(c.packed), c.error);
    }
    // The pack side names the reason of the form it recognised.
    EXPECT_EQ(error_of(pack_extended("2062 CA620")), YEAR);
    EXPECT_EQ(error_of(pack_extended("2029 FA591674")), BEYOND);
    EXPECT_EQ(error_of(pack_extended("ABC1861")), "Eingabe ist keine erweiterte ungepackte MPC-Bezeichnung.");
    EXPECT_EQ(error_of(unpack_extended("ABC1861")), "Eingabe ist keine erweiterte packed designation.");
    EXPECT_EQ(error_of(unpack_extended(" ")), "Leere Eingabe.");

    expect_outcome(unpack_extended_provisional(" _RD0aEM "), UnpackedDesignation{"2027 DZ6190", {}}, "");
    EXPECT_EQ(error_of(unpack_extended_provisional("K25Dz9Z")), "Keine gepackte erweiterte provisorische Bezeichnung.");
}

// Inputs near the designation forms: the examples, their characters changed, dropped and doubled, and random
// texts over the alphabet the forms use.
std::vector<std::string> generated_inputs() {
    // The examples of every family, numbers with a name and texts one edit away from the survey, fragment and
    // named forms; then the forms of the tables.
    std::vector<std::string> seeds = {
        "K07Tf8A",  "2007 TA418", "C/2023 S3",  "CK23S030",  "0067P",   "67P",       "J013S",         "Jupiter XIII",
        "12345",    "00001",      "(433) Eros", "1994 P1-B", "J94P01b", "10000 P-L", "(3138) T-1",    "433 Eros",
        "1799 AA1", "67 P",       "3138 TX1",   "0141P h",   "73P-H",   "J94P01bc",  "1P/1986 F1-AB", "A908 CJ (Foo)"};
    for (const Form& f : FORMS) {
        seeds.emplace_back(f.packed);
        seeds.emplace_back(f.unpacked);
    }
    for (const InputForm& f : INPUT_FORMS)
        seeds.emplace_back(f.input);
    constexpr std::string_view ALPHABET = "0123456789ACDIJKLPSTUXYZaz_~/- ()";
    std::mt19937 random(20260711);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::vector<std::string> inputs = seeds;
    for (const std::string& seed : seeds) {
        for (int i = 0; i < 150; ++i) {
            std::string text = seed;
            for (int edits = 1 + static_cast<int>(pick(2)); edits > 0 && !text.empty(); --edits) {
                const std::size_t at = pick(text.size());
                switch (pick(4)) {
                    case 0:
                        text[at] = ALPHABET[pick(ALPHABET.size())];
                        break;
                    case 1:
                        text.erase(at, 1);
                        break;
                    case 2:
                        text.insert(at, 1, ALPHABET[pick(ALPHABET.size())]);
                        break;
                    default:
                        text.insert(at, 1, text[at]);
                        break;
                }
            }
            inputs.push_back(std::move(text));
        }
    }
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (std::size_t n = 1 + pick(12); n > 0; --n)
            text.push_back(ALPHABET[pick(ALPHABET.size())]);
        inputs.push_back(std::move(text));
    }
    return inputs;
}

TEST(ExtendedPropertyTest, OnlyErrorsChangeAndOnlyIntoConversionsWithTheNote) {
    using Mode = ConversionResult (*)(std::string_view, RuleSet);
    struct ModeCase {
        std::string_view name;
        Mode mode;
        Mode back;  // the mode that converts the result back
    };
    const ModeCase modes[] = {{"auto", convert_auto, convert_auto},
                              {"pack", convert_force_pack, convert_force_unpack},
                              {"unpack", convert_force_unpack, convert_force_pack}};
    const std::vector<std::string> inputs = generated_inputs();
    // The same inputs feed the comparison of the WebAssembly package with orvel-cli (tests/web).
    if (const char* path = std::getenv("ORVEL_GENERATED_INPUTS")) {
        std::ofstream out(path, std::ios::binary);
        for (const std::string& input : inputs)
            out << input << '\n';
        ASSERT_TRUE(out.flush()) << path;
    }
    std::size_t changed = 0;
    for (const auto& [name, mode, back_mode] : modes) {
        for (const std::string& input : inputs) {
            const ConversionResult standard = mode(input, RuleSet::standard);
            const ConversionResult extended = mode(input, EXTENDED);
            if (extended == standard) continue;
            ++changed;
            SCOPED_TRACE(std::string(name) + " \"" + input + "\"");
            ASSERT_EQ(standard.status, STATUS_ERROR);
            ASSERT_EQ(extended.status, STATUS_OK);
            ASSERT_EQ(extended.notes.size(), 1U);
            EXPECT_EQ(extended.notes[0], NOTE_EXTENDED);
            EXPECT_FALSE(extended.output_text.empty());
            // A conversion under the extended rules converts back to its input.
            if (extended.output_text != trim(input)) {
                EXPECT_TRUE(back_mode(extended.output_text, EXTENDED).ok());
            }
        }
    }
    // The generated inputs reach the extended forms often enough to mean something.
    EXPECT_GT(changed, 1000U);
}

}  // namespace
}  // namespace mpc_packed
