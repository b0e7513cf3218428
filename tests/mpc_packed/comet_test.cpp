// Comet designations: numbered periodic comets ("67P", packed "0067P") and provisional comet designations with
// optional type and fragment letters ("C/2023 S3", packed "CK23S030"; "1994 P1-B", packed "J94P01b").
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "expect.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {

// Runs table-driven checks on the comet side of the codec, from the single packers, unpackers and
// parser up to whole conversions through convert_auto. Each table row holds an input with its
// expected value or exact error text, and a loop feeds the rows to the function under test, mostly
// through expect_outcome. The later tests check which chain convert_auto settles on, what it
// reports when both chains refuse, and that packing followed by unpacking restores the text. The
// printer here stays outside the unnamed namespace so that GoogleTest can find it by
// argument-dependent lookup when a CometParts comparison fails.
[[maybe_unused]] static void PrintTo(const CometParts& p, std::ostream* os) {
    // Absent letters are 0; show them as "-".
    const auto letter = [](char c) { return c == 0 ? '-' : c; };
    *os << "type " << letter(p.type_letter) << ' ' << p.year << " half-month " << letter(p.half_month) << " sequence "
        << p.sequence << " fragment " << letter(p.fragment);
}

namespace {

// These messages are compared in full, so rewording one in the codec fails the rows here. Quoting
// the exact text also proves that a row was refused for the intended reason and not by some
// earlier test.
constexpr std::string_view COMET_NUMBER_RANGE = "Nummerierte Kometen müssen im Bereich 1 bis 9999 liegen.";
constexpr std::string_view COMET_NUMBER_LETTER = "Nummerierte periodische Kometen verwenden P oder D.";
constexpr std::string_view NOT_PACKED_NUMBERED = "Kein gepackter nummerierter periodischer Komet.";
// Kept apart from the general "not packed" message because 0000P has the right shape, four digits
// and a capital letter, and fails only on its value.
constexpr std::string_view ZERO_COMET = "0000P/0000D ist keine gültige Kometennummer.";
constexpr std::string_view BAD_HALF_MONTH = "Ungültiger Halbmonatsbuchstabe für Kometen.";
// The upper end follows from the two-character sequence field: its first character counts tens as
// 0-9, A-Z, a-z, so z is 61 and z9 gives 61 * 10 + 9 = 619.
constexpr std::string_view SEQUENCE_RANGE = "Kometen-Laufnummer muss im Bereich 0 bis 619 liegen.";
constexpr std::string_view BAD_FRAGMENT = "Kometenfragment muss ein Buchstabe sein.";
constexpr std::string_view BAD_TYPE = "Kometentyp muss C, P, D oder X sein.";
constexpr std::string_view YEAR_RANGE = "Jahr muss zwischen 1800 und 2199 liegen.";
constexpr std::string_view NOT_PACKED_COMET = "Keine gepackte Kometenbezeichnung.";
constexpr std::string_view NOT_UNPACKED_COMET = "Keine ungepackte Kometenbezeichnung.";

// The number is padded with zeros to four digits, which is why 9999 is the last one that fits. The
// letter may be typed in either case but comes out as a capital.
TEST(NumberedCometTest, Pack) {
    // An empty error marks a row that must succeed. In error rows the packed text stays empty and
    // is never compared.
    struct Case {
        std::int64_t number;
        std::string_view letter;
        std::string_view packed;
        std::string_view error;
    };
    const Case cases[] = {
        {67, "P", "0067P", ""},
        {67, "p", "0067P", ""},
        {1, "D", "0001D", ""},
        {9999, "P", "9999P", ""},
        {0, "P", "", COMET_NUMBER_RANGE},
        {10000, "P", "", COMET_NUMBER_RANGE},
        {67, "C", "", COMET_NUMBER_LETTER},
        {67, "", "", COMET_NUMBER_LETTER},
        {67, "PD", "", COMET_NUMBER_LETTER},
        {0, "C", "", COMET_NUMBER_RANGE},  // the number is tested first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + std::string(c.letter));
        expect_outcome(pack_numbered_comet(c.number, c.letter), std::string(c.packed), c.error);
    }
}

// Unpacking strips the padding zeros and outer blanks, but otherwise demands exactly four digits
// and a capital P or D.
TEST(NumberedCometTest, Unpack) {
    struct Case {
        std::string_view packed;
        std::string_view unpacked;
        std::string_view error;
    };
    // The refused rows step around the fixed width: 67P and 067P are too short and 00067P is too
    // long, although all of them name the same number.
    const Case cases[] = {
        {"0067P", "67P", ""},
        {"0001D", "1D", ""},
        {"1234P", "1234P", ""},
        {" 0067P ", "67P", ""},
        {"0000P", "", ZERO_COMET},
        {"0000D", "", ZERO_COMET},
        {"0067p", "", NOT_PACKED_NUMBERED},  // case-sensitive, unlike the packing side
        {"067P", "", NOT_PACKED_NUMBERED},
        {"00067P", "", NOT_PACKED_NUMBERED},
        {"0067C", "", NOT_PACKED_NUMBERED},
        {"67P", "", NOT_PACKED_NUMBERED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        expect_outcome(unpack_numbered_comet(c.packed), std::string(c.unpacked), c.error);
    }
}

TEST(CometDesignationTest, Pack) {
    // The fields follow the argument order of pack_comet_designation, where the type comes last
    // although it is written first in the designation.
    struct Case {
        std::int64_t year;
        std::string_view half_month;
        std::int64_t sequence;
        std::string_view fragment;
        std::string_view type;
        std::string_view packed;
        std::string_view error;
    };
    // The first row traces the layout: type C, century K for 20, year 23, half-month S, sequence 3
    // as 03, and a final 0 for no fragment. A fragment letter takes the place of that 0 in lower
    // case, and an empty type simply leaves out the first character.
    const Case cases[] = {
        {2023, "S", 3, "", "C", "CK23S030", ""},
        {2023, "S", 3, "", "", "K23S030", ""},
        {1994, "P", 1, "B", "", "J94P01b", ""},
        {1993, "F", 2, "A", "D", "DJ93F02a", ""},
        {2023, "s", 3, "b", "c", "CK23S03b", ""},
        {2023, "S", 3, " B ", "C", "CK23S03b", ""},  // the fragment is trimmed
        {2023, "S", 0, "", "C", "CK23S000", ""},
        {2023, "S", 619, "", "C", "CK23Sz90", ""},
        {1995, "O", 1, "", "C", "CJ95O010", ""},
        {2023, "A", 1, "", "X", "XK23A010", ""},
        {1800, "A", 1, "", "P", "PI00A010", ""},
        {2199, "Y", 1, "", "", "L99Y010", ""},
        {2023, "I", 3, "", "C", "", BAD_HALF_MONTH},
        {2023, "Z", 3, "", "C", "", BAD_HALF_MONTH},
        {2023, "", 3, "", "C", "", BAD_HALF_MONTH},
        {2023, "ST", 3, "", "C", "", BAD_HALF_MONTH},
        {2023, "S", 620, "", "C", "", SEQUENCE_RANGE},
        {2023, "S", -1, "", "C", "", SEQUENCE_RANGE},
        {2023, "S", 3, "1", "C", "", BAD_FRAGMENT},
        {2023, "S", 3, "ab", "C", "", BAD_FRAGMENT},
        {2023, "S", 3, "", "A", "", BAD_TYPE},
        {2023, "S", 3, "", "CP", "", BAD_TYPE},
        {1799, "S", 3, "", "C", "", YEAR_RANGE},
        {2200, "S", 3, "", "", "", YEAR_RANGE},
        // The tests run in a fixed order: half-month, sequence, fragment, type, year.
        {1799, "I", 620, "1", "A", "", BAD_HALF_MONTH},
        {1799, "S", 620, "1", "A", "", SEQUENCE_RANGE},
        {1799, "S", 3, "1", "A", "", BAD_FRAGMENT},
        {1799, "S", 3, "a", "A", "", BAD_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + std::to_string(c.year) + " " + std::string(c.half_month) +
                     std::to_string(c.sequence) + "-" + std::string(c.fragment));
        expect_outcome(pack_comet_designation(c.year, c.half_month, c.sequence, c.fragment, c.type),
                       std::string(c.packed), c.error);
    }
}

// Leaving out both trailing arguments must act like passing empty texts: no type character in
// front, and 0 in the fragment position.
TEST(CometDesignationTest, PackDefaultsToNoFragmentAndNoType) {
    expect_outcome(pack_comet_designation(2023, "S", 3), std::string("K23S030"), "");
}

TEST(CometDesignationTest, Unpack) {
    struct Case {
        std::string_view packed;
        std::string_view unpacked;
        std::string_view error;
    };
    // K07Tf8a shows the letter digits at work: f is 41, so f8 is 41 * 10 + 8 = 418, and the last a
    // is fragment A. The refused rows change the case of one letter, use the skipped half-month I,
    // or are one character too short or too long.
    const Case cases[] = {
        {"CK23S030", "C/2023 S3", ""},
        {"K23S030", "2023 S3", ""},
        {"J94P01b", "1994 P1-B", ""},
        {"PK23S03a", "P/2023 S3-A", ""},
        {"DJ93F02a", "D/1993 F2-A", ""},
        {"CK23S000", "C/2023 S0", ""},  // sequence 0 is written
        {"CK23Sz90", "C/2023 S619", ""},
        {"XK23A010", "X/2023 A1", ""},
        {"K07Tf8a", "2007 T418-A", ""},
        {"K07T000", "2007 T0", ""},
        {" CK23S030 ", "C/2023 S3", ""},
        {"CK23S03A", "", NOT_PACKED_COMET},  // the fragment is a small letter in packed form
        {"K07Tf8A", "", NOT_PACKED_COMET},
        {"AK23S030", "", NOT_PACKED_COMET},
        {"cK23S030", "", NOT_PACKED_COMET},
        {"Ck23S030", "", NOT_PACKED_COMET},
        {"CK23I030", "", NOT_PACKED_COMET},
        {"CK23s030", "", NOT_PACKED_COMET},
        {"CK23S03", "", NOT_PACKED_COMET},
        {"CK23S0300", "", NOT_PACKED_COMET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        const Expected<UnpackedDesignation> got = unpack_comet_designation(c.packed);
        EXPECT_EQ(error_of(got), c.error);
        // The value may be read only when the outcome holds one. A row that wrongly succeeds or
        // fails has already been reported by the error comparison above.
        if (got && c.error.empty()) {
            EXPECT_EQ(got->text, c.unpacked);
            // A plain comet designation must unpack without remarks, so an unexpected note fails
            // the row even if the text is right.
            EXPECT_TRUE(got->notes.empty());
        }
    }
}

TEST(CometDesignationTest, ParseUnpacked) {
    struct Case {
        std::string_view text;
        // The initialisers run year, half-month, sequence, fragment, type, with 0 for an absent
        // letter. PrintTo shows the type first, so the order in a failure message differs from the
        // order in the rows.
        CometParts parts;
        std::string_view error;
    };
    // Blanks are accepted around the slash, but not around the hyphen, and the one between year
    // and half-month is required. The sequence takes at most three digits, so S005 reads as 5 and
    // S1234 is refused. Years outside 1800 to 2199 are refused already here, unlike a sequence of
    // 620.
    const Case cases[] = {
        {"C/2023 S3", {2023, 'S', 3, 0, 'C'}, ""},
        {"2023 S3", {2023, 'S', 3, 0, 0}, ""},
        {"1994 P1-B", {1994, 'P', 1, 'B', 0}, ""},
        {"D/1993 F2-A", {1993, 'F', 2, 'A', 'D'}, ""},
        {"c / 2023 s3-b", {2023, 's', 3, 'b', 'c'}, ""},  // letters as typed
        {"C/ 2023 S3-b", {2023, 'S', 3, 'b', 'C'}, ""},
        {" C/2023\t\tS3 ", {2023, 'S', 3, 0, 'C'}, ""},
        {"C/2023 S0", {2023, 'S', 0, 0, 'C'}, ""},
        {"C/2023 S005", {2023, 'S', 5, 0, 'C'}, ""},
        {"C/2023 S620", {2023, 'S', 620, 0, 'C'}, ""},  // the range is the packer's business
        {"C/2023S3", {}, NOT_UNPACKED_COMET},
        {"1994 P1 - B", {}, NOT_UNPACKED_COMET},
        {"1994 P1-", {}, NOT_UNPACKED_COMET},
        {"1994 P1-BC", {}, NOT_UNPACKED_COMET},
        {"A/2017 U1", {}, NOT_UNPACKED_COMET},
        {"C/2023 I3", {}, NOT_UNPACKED_COMET},
        {"C/2023 Z3", {}, NOT_UNPACKED_COMET},
        {"C/2023 S", {}, NOT_UNPACKED_COMET},
        {"C/2023 S1234", {}, NOT_UNPACKED_COMET},
        {"C/1799 S3", {}, NOT_UNPACKED_COMET},
        {"C/2200 S3", {}, NOT_UNPACKED_COMET},
        {"C2023 S3", {}, NOT_UNPACKED_COMET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_outcome(parse_unpacked_comet(c.text), c.parts, c.error);
    }
}

TEST(CometTest, AutoConversions) {
    struct Case {
        std::string_view input;
        std::string_view output;
        std::string_view direction;
        std::string_view object_type;
        std::string_view input_form;
    };
    const Case cases[] = {
        {"67P", "0067P", DIRECTION_PACK, TYPE_NUMBERED_COMET, FORM_UNPACKED},
        {"67p", "0067P", DIRECTION_PACK, TYPE_NUMBERED_COMET, FORM_UNPACKED},
        {"1P", "0001P", DIRECTION_PACK, TYPE_NUMBERED_COMET, FORM_UNPACKED},
        {"9999D", "9999D", DIRECTION_UNPACK, TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
        {"0067P", "67P", DIRECTION_UNPACK, TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
        // Four digits read the same both ways; the unpack chain runs first, and only exact capitals are packed.
        {"1234P", "1234P", DIRECTION_UNPACK, TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
        {"1234p", "1234P", DIRECTION_PACK, TYPE_NUMBERED_COMET, FORM_UNPACKED},
        {"C/2023 S3", "CK23S030", DIRECTION_PACK, TYPE_COMET, FORM_UNPACKED},
        {"CK23S030", "C/2023 S3", DIRECTION_UNPACK, TYPE_COMET, FORM_PACKED},
        {"2023 S3", "K23S030", DIRECTION_PACK, TYPE_COMET, FORM_UNPACKED},
        {"K23S030", "2023 S3", DIRECTION_UNPACK, TYPE_COMET, FORM_PACKED},
        {"C/1995 O1", "CJ95O010", DIRECTION_PACK, TYPE_COMET, FORM_UNPACKED},
        {"X/2023 A1", "XK23A010", DIRECTION_PACK, TYPE_COMET, FORM_UNPACKED},
        {"C/2023 S619", "CK23Sz90", DIRECTION_PACK, TYPE_COMET, FORM_UNPACKED},
        {"1994 P1-B", "J94P01b", DIRECTION_PACK, TYPE_COMET, FORM_UNPACKED},
        {"J94P01b", "1994 P1-B", DIRECTION_UNPACK, TYPE_COMET, FORM_PACKED},
        {"D/1993 F2-A", "DJ93F02a", DIRECTION_PACK, TYPE_COMET, FORM_UNPACKED},
        {"PK23S03a", "P/2023 S3-A", DIRECTION_UNPACK, TYPE_COMET, FORM_PACKED},
        {"c / 2023 s3-b", "CK23S03b", DIRECTION_PACK, TYPE_COMET, FORM_UNPACKED},
        {"C/ 2023 S3-b", "CK23S03b", DIRECTION_PACK, TYPE_COMET, FORM_UNPACKED},
        {"C/2023 S0", "CK23S000", DIRECTION_PACK, TYPE_COMET, FORM_UNPACKED},
        {"CK23S000", "C/2023 S0", DIRECTION_UNPACK, TYPE_COMET, FORM_PACKED},
        {"K07Tf8a", "2007 T418-A", DIRECTION_UNPACK, TYPE_COMET, FORM_PACKED},
        {"K07T000", "2007 T0", DIRECTION_UNPACK, TYPE_COMET, FORM_PACKED},
        // A planet code and a number is a satellite before it could be anything else.
        {"P 5", "P005S", DIRECTION_PACK, TYPE_SATELLITE, FORM_UNPACKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ConversionResult r = convert_auto(c.input);
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.output_text, c.output);
        EXPECT_EQ(r.direction, c.direction);
        EXPECT_EQ(r.object_type, c.object_type);
        EXPECT_EQ(r.input_form, c.input_form);
        EXPECT_EQ(r.message, MSG_SUCCESS);
        EXPECT_TRUE(r.notes.empty());
    }
}

// The comet rows either refuse these texts at their gate or drop their own reasons, so only the final messages of
// the two chains are quoted.
TEST(CometTest, AutoFailures) {
    const std::string final_failure =
        "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
        "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung..";
    for (const std::string_view input :
         {"0067p", "0000P", "0000D", "10000P", "0P", "1P/Halley", "C/2023S3", "1994 P1 - B", "C/2023 S620", "C/2023 I3",
          "A/2017 U1", "CK23S03A", "C/1799 S3"}) {
        SCOPED_TRACE(input);
        const ConversionResult r = convert_auto(input);
        EXPECT_EQ(r.status, STATUS_ERROR);
        EXPECT_EQ(r.message_text(), final_failure);
    }
}

// Every type prefix, century, sequence block and fragment survives the way there and back.
TEST(CometTest, RoundTrip) {
    for (const std::string_view prefix : {"", "C/", "P/", "D/", "X/"}) {
        for (const int year : {1800, 1999, 2023, 2199}) {
            for (const char half_month : {'A', 'H', 'J', 'Y'}) {
                for (const int sequence : {0, 1, 99, 100, 359, 360, 619}) {
                    for (const std::string_view fragment : {"", "-A", "-Z"}) {
                        const std::string unpacked = std::string(prefix) + std::to_string(year) + ' ' + half_month +
                                                     std::to_string(sequence) + std::string(fragment);
                        SCOPED_TRACE(unpacked);
                        const ConversionResult packed = convert_auto(unpacked);
                        ASSERT_EQ(packed.status, STATUS_OK) << packed.message_text();
                        EXPECT_EQ(packed.object_type, TYPE_COMET);
                        EXPECT_EQ(packed.output_text.size(), prefix.empty() ? 7u : 8u);
                        const ConversionResult back = convert_auto(packed.output_text);
                        EXPECT_EQ(back.object_type, TYPE_COMET);
                        EXPECT_EQ(back.output_text, unpacked);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace mpc_packed
