// Provisional minor-planet designations ("2007 TA418", packed "K07Tf8A"), with the century code and the
// two-character sequence code that the comet designations share.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "expect.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {

// Checks provisional designations from the parts up: the year code, the two-character sequence
// code, the packer, unpacker and parser built around them, and at last whole texts through
// convert_auto. The direct calls show the exact reason for a refusal, while the automatic mode is
// expected to give only its general message. PrintTo makes GoogleTest show ProvisionalParts as
// readable text when a parser row fails. GoogleTest finds it through the namespace of its
// argument, so it has to stay outside the unnamed namespace.
[[maybe_unused]] static void PrintTo(const ProvisionalParts& p, std::ostream* os) {
    *os << p.year << " half-month '" << p.half_month << "' second '" << p.second_letter << "' sequence " << p.sequence;
}

namespace {

// Expected both from year_to_code and from pack_provisional_minor, so the packer must report a bad
// year in the same words.
constexpr std::string_view YEAR_RANGE = "Jahr muss zwischen 1800 und 2199 liegen.";
// The upper limit follows from the code: the highest first character "z" is 61 and the highest
// last digit is 9, which gives 61 * 10 + 9 = 619.
constexpr std::string_view SEQUENCE_RANGE = "Laufende Nummer muss im Bereich 0 bis 619 liegen.";
// Answers a wrong length or a last character that is no decimal digit. "~8" has the right shape,
// so there the base-62 message about the first character is expected instead.
constexpr std::string_view BAD_SEQUENCE_CODE = "Gepackte laufende Nummer muss aus Base62-Zeichen und Ziffer bestehen.";
constexpr std::string_view BAD_HALF_MONTH = "Ungültiger Halbmonatsbuchstabe.";
constexpr std::string_view BAD_SECOND_LETTER = "Ungültiger zweiter Buchstabe.";
// The unpacker gives this one message for every text it refuses, whichever character is at fault.
// The packer, which gets its parts separately, names the bad part.
constexpr std::string_view NOT_PACKED_PROVISIONAL = "Keine gepackte provisorische Kleinplanetenbezeichnung.";
constexpr std::string_view NOT_UNPACKED_PROVISIONAL = "Keine ungepackte provisorische Kleinplanetenbezeichnung.";

// The letter is the base-62 digit for the century and the last two digits of the year follow: 2007
// has century 20, "K", and gives "K07". The rows for 1799 and 2200 lie just outside the four
// centuries, and -2007 shows that the sign is not dropped.
TEST(CenturyCodeTest, YearToCode) {
    struct Case {
        std::int64_t year;
        std::string_view code;
        std::string_view error;
    };
    const Case cases[] = {
        {1800, "I00", ""}, {1899, "I99", ""},      {1900, "J00", ""},      {2007, "K07", ""},   {2100, "L00", ""},
        {2199, "L99", ""}, {1799, "", YEAR_RANGE}, {2200, "", YEAR_RANGE}, {0, "", YEAR_RANGE}, {-2007, "", YEAR_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        expect_outcome(year_to_code(c.year), std::string(c.code), c.error);
    }
}

// The inverse takes the letter and the two digits separately. "H" and "M" are the neighbours of
// the valid letters "I" to "L" and have to be refused, although both are base-62 digits.
TEST(CenturyCodeTest, CodeToYear) {
    struct Case {
        char32_t letter;
        std::string_view digits;
        int year;
        std::string_view error;
    };
    const Case cases[] = {
        {U'I', "00", 1800, ""},
        {U'J', "94", 1994, ""},
        {U'K', "07", 2007, ""},
        {U'L', "99", 2199, ""},
        {U'M', "07", 0, "Unbekannter Jahrescode."},
        {U'H', "07", 0, "Unbekannter Jahrescode."},
        {U'k', "07", 0, "Unbekannter Jahrescode."},  // century letters are capitals only
    };
    for (const Case& c : cases) {
        // The letters in this table are plain ASCII, so the cast to char loses nothing and the
        // trace shows the letter itself.
        SCOPED_TRACE(static_cast<char>(c.letter));
        expect_outcome(code_to_year(c.letter, c.digits), c.year, c.error);
    }
}

// The first character counts the tens in base 62 and the second is the decimal unit: 418 is 41
// tens and 8, and 41 is "f", so "f8". Below 100 the code looks like an ordinary two-digit number.
TEST(SequenceCodeTest, Pack) {
    struct Case {
        std::int64_t number;
        std::string_view code;
        std::string_view error;
    };
    const Case cases[] = {
        {0, "00", ""},   {9, "09", ""},   {99, "99", ""},  {100, "A0", ""},           {359, "Z9", ""},
        {360, "a0", ""}, {418, "f8", ""}, {619, "z9", ""}, {620, "", SEQUENCE_RANGE}, {-1, "", SEQUENCE_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        expect_outcome(pack_two_digit_sequence(c.number), std::string(c.code), c.error);
    }
}

// The tens come first here too, so "I5" is 18 * 10 + 5 = 185. A letter is allowed only in front,
// which is why "fA" fails although "A" is a base-62 digit.
TEST(SequenceCodeTest, Unpack) {
    struct Case {
        std::string_view code;
        int number;
        std::string_view error;
    };
    const Case cases[] = {
        {"00", 0, ""},
        {"f8", 418, ""},
        {"I5", 185, ""},  // "I" is an ordinary base-62 digit here
        {"z9", 619, ""},
        {"f", 0, BAD_SEQUENCE_CODE},
        {"f8x", 0, BAD_SEQUENCE_CODE},
        {"fA", 0, BAD_SEQUENCE_CODE},
        {"", 0, BAD_SEQUENCE_CODE},
        {"~8", 0, "Unbekanntes Base62-Zeichen: '~'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        expect_outcome(unpack_two_digit_sequence(c.code), c.number, c.error);
    }
}

TEST(SequenceCodeTest, RoundTripOverTheWholeRange) {
    // The range has only 620 values, so the test goes through all of them instead of picking
    // samples.
    for (std::int64_t n = 0; n <= 619; ++n) {
        SCOPED_TRACE(n);
        const Expected<std::string> code = pack_two_digit_sequence(n);
        // Stops the test on a failure, since the next line reads the code.
        ASSERT_TRUE(code) << code.error().message();
        expect_outcome(unpack_two_digit_sequence(*code), static_cast<int>(n), "");
    }
}

TEST(ProvisionalTest, Pack) {
    // The letters are passed as text, not as single characters, so that empty and two-letter
    // arguments can be tested as well.
    struct Case {
        std::int64_t year;
        std::string_view half_month;
        std::string_view second_letter;
        std::int64_t sequence;
        std::string_view packed;
        std::string_view error;
    };
    // In the packed form the sequence code stands between the two letters: 2007, "T", "A", 418
    // becomes "K07", "T", "f8", "A". Small letters are raised to capitals. "I" and "Z" are refused
    // as half-month letters but accepted as second letters. The last rows break several parts at
    // once to fix which message wins.
    const Case cases[] = {
        {2007, "T", "A", 418, "K07Tf8A", ""},
        {2007, "t", "a", 418, "K07Tf8A", ""},
        {2020, "R", "X", 118, "K20RB8X", ""},
        {2007, "T", "A", 0, "K07T00A", ""},
        {2007, "T", "I", 5, "K07T05I", ""},  // "I" and "Z" are valid second letters
        {2007, "T", "Z", 0, "K07T00Z", ""},
        {1800, "A", "A", 0, "I00A00A", ""},
        {2199, "Y", "Z", 619, "L99Yz9Z", ""},
        {2007, "I", "A", 1, "", BAD_HALF_MONTH},
        {2007, "Z", "A", 1, "", BAD_HALF_MONTH},
        {2007, "i", "A", 1, "", BAD_HALF_MONTH},
        {2007, "", "A", 1, "", BAD_HALF_MONTH},
        {2007, "TA", "A", 1, "", BAD_HALF_MONTH},
        {2007, "T", "", 1, "", BAD_SECOND_LETTER},
        {2007, "T", "AB", 1, "", BAD_SECOND_LETTER},
        {2007, "T", "1", 1, "", BAD_SECOND_LETTER},
        {1799, "T", "A", 1, "", YEAR_RANGE},
        {2200, "T", "A", 1, "", YEAR_RANGE},
        {2007, "T", "A", 620, "", SEQUENCE_RANGE},
        // The letters are tested before the year, and the year before the sequence number.
        {1799, "I", "1", 620, "", BAD_HALF_MONTH},
        {1799, "T", "1", 620, "", BAD_SECOND_LETTER},
        {1799, "T", "A", 620, "", YEAR_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + " " + std::string(c.half_month) + std::string(c.second_letter) +
                     std::to_string(c.sequence));
        // The packer returns an owning string, so the expected view is converted to the same type.
        expect_outcome(pack_provisional_minor(c.year, c.half_month, c.second_letter, c.sequence), std::string(c.packed),
                       c.error);
    }
}

// The reverse of the packer, except that white space around the text is accepted and letters must
// already be capitals. The failing rows change one position of a valid form at a time, or its
// length.
TEST(ProvisionalTest, Unpack) {
    struct Case {
        std::string_view packed;
        std::string_view unpacked;
        std::string_view error;
    };
    const Case cases[] = {
        {"K07Tf8A", "2007 TA418", ""},
        {"K20RB8X", "2020 RX118", ""},
        {"K07T00A", "2007 TA", ""},  // sequence 0 is left out
        {"K07T05A", "2007 TA5", ""},
        {"K07TI5A", "2007 TA185", ""},
        {"I00A00A", "1800 AA", ""},
        {"L99Yz9Z", "2199 YZ619", ""},
        {" K07Tf8A\t", "2007 TA418", ""},
        {"k07Tf8A", "", NOT_PACKED_PROVISIONAL},  // century and half-month letters are capitals
        {"K07tf8A", "", NOT_PACKED_PROVISIONAL},
        {"K07Tf8a", "", NOT_PACKED_PROVISIONAL},  // a small last letter makes a comet
        {"K07T000", "", NOT_PACKED_PROVISIONAL},
        {"K07If8A", "", NOT_PACKED_PROVISIONAL},
        {"K07Zf8A", "", NOT_PACKED_PROVISIONAL},
        {"M07Tf8A", "", NOT_PACKED_PROVISIONAL},
        {"K07T~8A", "", NOT_PACKED_PROVISIONAL},
        {"K07Tf8AA", "", NOT_PACKED_PROVISIONAL},
        {"K07Tf8", "", NOT_PACKED_PROVISIONAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        const Expected<UnpackedDesignation> got = unpack_provisional_minor(c.packed);
        EXPECT_EQ(error_of(got), c.error);
        // Reads the result only if the call succeeded and the row expects it to. A mismatch
        // between the two shows up in the message comparison above.
        if (got && c.error.empty()) {
            EXPECT_EQ(got->text, c.unpacked);
            // Unlike five plain digits, this form cannot be mistaken for an unpacked text, so no
            // note about ambiguity may appear.
            EXPECT_TRUE(got->notes.empty());
        }
    }
}

// The parser splits the text without changing the letters or checking the upper limit of the
// sequence number. It does insist on a year from 1800 to 2199, a valid half-month letter, white
// space after the year and no more than three sequence digits. Without sequence digits the number
// is 0.
TEST(ProvisionalTest, ParseUnpacked) {
    struct Case {
        std::string_view text;
        ProvisionalParts parts;
        std::string_view error;
    };
    const Case cases[] = {
        {"2007 TA418", {2007, 'T', 'A', 418}, ""},
        {"2007 ta418", {2007, 't', 'a', 418}, ""},  // letters as typed
        {" 2007 \t TA418 ", {2007, 'T', 'A', 418}, ""},
        {"2007 TA", {2007, 'T', 'A', 0}, ""},
        {"2007 TA05", {2007, 'T', 'A', 5}, ""},
        {"2007 TA999", {2007, 'T', 'A', 999}, ""},  // the range is the packer's business
        {"1800 AA", {1800, 'A', 'A', 0}, ""},
        {"2199 YZ619", {2199, 'Y', 'Z', 619}, ""},
        {"2007TA418", {}, NOT_UNPACKED_PROVISIONAL},
        {"2007 TA1234", {}, NOT_UNPACKED_PROVISIONAL},
        {"2007 IA1", {}, NOT_UNPACKED_PROVISIONAL},
        {"2007 ZA1", {}, NOT_UNPACKED_PROVISIONAL},
        {"1799 AA1", {}, NOT_UNPACKED_PROVISIONAL},
        {"2200 AA1", {}, NOT_UNPACKED_PROVISIONAL},
        {"2007 T1", {}, NOT_UNPACKED_PROVISIONAL},
        {"2007 T", {}, NOT_UNPACKED_PROVISIONAL},
        {"207 TA1", {}, NOT_UNPACKED_PROVISIONAL},
        {"2007 TA1 B", {}, NOT_UNPACKED_PROVISIONAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_outcome(parse_unpacked_provisional_minor(c.text), c.parts, c.error);
    }
}

TEST(ProvisionalTest, AutoConversions) {
    // The object type belongs to the row here, because small changes to a text turn it into a
    // numbered minor planet or a comet.
    struct Case {
        std::string_view input;
        std::string_view output;
        std::string_view direction;
        std::string_view object_type;
    };
    // Several spellings lead to the same packed text: "2007 TA", "2007 TA0" and "2007 TA000" all
    // give "K07T00A", which unpacks to "2007 TA". Only the spelling without zeros therefore
    // survives a round trip.
    const Case cases[] = {
        {"2007 TA418", "K07Tf8A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR},
        {"K07Tf8A", "2007 TA418", DIRECTION_UNPACK, TYPE_PROVISIONAL_MINOR},
        {"K20RB8X", "2020 RX118", DIRECTION_UNPACK, TYPE_PROVISIONAL_MINOR},
        {"2007 TA", "K07T00A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR},
        {"2007 TA0", "K07T00A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR},
        {"2007 TA000", "K07T00A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR},
        {"K07T00A", "2007 TA", DIRECTION_UNPACK, TYPE_PROVISIONAL_MINOR},
        {"2007 TA05", "K07T05A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR},
        {"2007 TA619", "K07Tz9A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR},
        {"2007 ta418", "K07Tf8A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR},
        {"2007 TI5", "K07T05I", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR},
        {"2007 TZ", "K07T00Z", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR},
        {"1800 AA", "I00A00A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR},
        {"2199 YZ619", "L99Yz9Z", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR},
        {"K07TI5A", "2007 TA185", DIRECTION_UNPACK, TYPE_PROVISIONAL_MINOR},
        // Outside the years 1800 to 2199 the leading number is a permanent number with a name.
        {"1799 AA1", "01799", DIRECTION_PACK, TYPE_NUMBERED_MINOR},
        {"2200 AA1", "02200", DIRECTION_PACK, TYPE_NUMBERED_MINOR},
        // The last character decides between comet and minor planet.
        {"K07Tf8a", "2007 T418-A", DIRECTION_UNPACK, TYPE_COMET},
        {"K07T000", "2007 T0", DIRECTION_UNPACK, TYPE_COMET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ConversionResult r = convert_auto(c.input);
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.output_text, c.output);
        EXPECT_EQ(r.direction, c.direction);
        EXPECT_EQ(r.object_type, c.object_type);
    }
}

// Texts that no row converts end with the final message of each chain; the reasons of the provisional rows
// (a sequence number above 619, a bad letter) stay hidden.
TEST(ProvisionalTest, AutoFailures) {
    // Written out in full, including the two full stops in a row that arise because each reason
    // already ends with one.
    const std::string final_failure =
        "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
        "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung..";
    // Each input fails at a different point: a sequence number above 619 or with four digits, a
    // half-month letter "I" or "Z", missing white space, or small letters in a packed text. All of
    // them must give the same message.
    for (const std::string_view input :
         {"2007 TA620", "2007 TA1234", "2007 IA1", "2007 ZA1", "2007TA418", "k07Tf8A", "K07tf8A", "K07If8A"}) {
        SCOPED_TRACE(input);
        const ConversionResult r = convert_auto(input);
        EXPECT_EQ(r.status, STATUS_ERROR);
        EXPECT_EQ(r.message_text(), final_failure);
    }
}

// The parser accepts any run of white space after the year, but the result has to report the input
// with both blanks, not a tidied copy.
TEST(ProvisionalTest, InnerWhiteSpaceIsKeptInTheInputText) {
    const ConversionResult r = convert_auto("2007  TA418");
    EXPECT_EQ(r.output_text, "K07Tf8A");
    EXPECT_EQ(r.input_text, "2007  TA418");
}

// Every year code, half-month letter and sequence block survives the way there and back.
TEST(ProvisionalTest, RoundTrip) {
    // The years touch all four century letters and include the first and last year of the whole
    // range.
    for (const int year : {1800, 1899, 1900, 2007, 2099, 2100, 2199}) {
        for (const char half_month : HALF_MONTHS) {
            for (const char second : {'A', 'I', 'Z'}) {
                // The values lie where the first character of the code changes its kind: 99 to 100
                // goes from "9" to "A", and 359 to 360 from "Z" to "a". 0 and 619 are the ends of
                // the range.
                for (const int sequence : {0, 1, 99, 100, 359, 360, 619}) {
                    std::string unpacked = std::to_string(year) + ' ' + half_month + second;
                    // A sequence number of 0 must be left out, because unpacking does not write
                    // it. With "2007 TA0" as the start, the way back would give "2007 TA" and the
                    // last comparison would fail.
                    if (sequence != 0) unpacked += std::to_string(sequence);
                    SCOPED_TRACE(unpacked);
                    const ConversionResult packed = convert_auto(unpacked);
                    // Stops the whole test at the first failure, so that the empty output of a
                    // failed conversion is not fed back in below.
                    ASSERT_EQ(packed.status, STATUS_OK) << packed.message_text();
                    EXPECT_EQ(packed.object_type, TYPE_PROVISIONAL_MINOR);
                    // Three characters for the year, one for each letter and two for the sequence
                    // give seven, whatever the size of the sequence number.
                    EXPECT_EQ(packed.output_text.size(), 7u);
                    const ConversionResult back = convert_auto(packed.output_text);
                    EXPECT_EQ(back.object_type, TYPE_PROVISIONAL_MINOR);
                    // The original text has to come back exactly, which works because it was built
                    // with one blank, capital letters and no leading zeros.
                    EXPECT_EQ(back.output_text, unpacked);
                }
            }
        }
    }
}

}  // namespace
}  // namespace mpc_packed
