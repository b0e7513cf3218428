// Base-62 digits and permanent minor-planet numbers: the building blocks, and the number rows of both chains as
// seen through the auto mode.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "expect.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {
namespace {

// Checks number conversion in layers: single base-62 digits, fixed-width encoding and free-length
// decoding, pack_minor_number and unpack_minor_number, and finally whole inputs through
// convert_auto and the two forced modes. Nearly every test walks a table whose rows pair an input
// with the expected result and the expected message, where an empty message stands for success.
// The German texts below are compared in full, so rewording one in the library means changing it
// here as well. The tests share no state, only these constants and the two helpers that build
// longer messages.
constexpr std::string_view NOT_PACKED = "Eingabe ist keine bekannte packed designation.";
// The unpacked check ends with this when no reading fits, for example for "(433)Eros", where no
// white space follows the parenthesis. NOT_PACKED plays the same part for the packed check.
constexpr std::string_view NOT_PACKABLE = "Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.";
// Covers 0 and negative values, and also a long run of zeros in an input text, because digits
// count by value and not by length.
constexpr std::string_view STARTS_AT_ONE = "Kleinplanetennummern beginnen bei 1.";
// Answers a wrong shape, such as a bad length or a letter in the wrong place. "00000" has the
// right shape but the value 0, and gets a message of its own that quotes the input.
constexpr std::string_view NOT_PACKED_NUMBER = "Keine gepackte permanente Kleinplanetennummer.";

// The message of a failed call; empty when the call succeeded.
std::string too_large(std::string_view digits) {
    // The digits come in as text because some inputs have forty of them and fit no integer type.
    // Callers pass them without leading zeros, as the message is expected to show them:
    // "(000123456789)" is reported as 123456789.
    return "Nummer " + std::string(digits) + " ist größer als der vierstellige Tilde-Base62-Bereich.";
}

// Builds the message convert_auto gives when both checks fail, with the packed reason ahead of the
// unpacked one.
std::string auto_failure(std::string_view packed_reason, std::string_view unpacked_reason) {
    // The reasons go in unchanged. Those used here bring their own full stop and the frame adds
    // another, so the expected text has two in a row; trimming one of them makes the comparisons
    // fail.
    return "Nicht sicher umwandelbar. Packed-Prüfung: " + std::string(packed_reason) +
           ". Unpacked-Prüfung: " + std::string(unpacked_reason) + ".";
}

TEST(Base62Test, EveryDigitAndItsValueConvertBothWays) {
    // The position in BASE62 is the digit's value, so one loop covers the whole alphabet in both
    // directions. Reordering the string would keep this test green; the fixed rows of the next two
    // tests are what pin the order.
    for (std::size_t i = 0; i < BASE62.size(); ++i) {
        SCOPED_TRACE(BASE62.substr(i, 1));
        expect_outcome(base62_value(static_cast<char32_t>(BASE62[i])), static_cast<int>(i), "");
        expect_outcome(base62_char(static_cast<std::int64_t>(i)), BASE62[i], "");
    }
}

TEST(Base62Test, ValueOfCharacter) {
    // The character is a whole code point, not a byte, so that letters and digits outside ASCII
    // can be tested as single characters.
    struct Case {
        char32_t c;
        int value;
        std::string_view error;
    };
    const Case cases[] = {
        {U'0', 0, ""},
        {U'9', 9, ""},
        {U'A', 10, ""},
        {U'C', 12, ""},  // case matters: "C" and "c" are different digits
        {U'c', 38, ""},
        {U'Z', 35, ""},
        {U'a', 36, ""},
        {U'z', 61, ""},
        {U'~', 0, "Unbekanntes Base62-Zeichen: '~'"},
        {U' ', 0, "Unbekanntes Base62-Zeichen: ' '"},
        {U'\u00E4', 0, "Unbekanntes Base62-Zeichen: '\u00E4'"},
        // A decimal digit of another script is still no base-62 digit.
        {U'\u0661', 0, "Unbekanntes Base62-Zeichen: '\u0661'"},
    };
    for (const Case& c : cases) {
        // The trace shows the code point as a number, 126 for '~', which stays readable for the
        // characters outside ASCII too.
        SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
        expect_outcome(base62_value(c.c), c.value, c.error);
    }
}

TEST(Base62Test, CharacterOfValue) {
    // The value is a signed 64-bit number, so the rows can step over both ends of the valid range
    // 0 to 61.
    struct Case {
        std::int64_t value;
        char c;
        std::string_view error;
    };
    const Case cases[] = {
        {0, '0', ""},
        {12, 'C', ""},
        {38, 'c', ""},
        {61, 'z', ""},
        {-1, 0, "Base62-Wert außerhalb des Bereichs: -1"},
        {62, 0, "Base62-Wert außerhalb des Bereichs: 62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        expect_outcome(base62_char(c.value), c.c, c.error);
    }
}

TEST(Base62Test, EncodeFixedWidth) {
    constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
    // The width is an exact number of digits: shorter results are filled with zeros on the left,
    // and longer ones are an error instead of being cut. 3844 is 62 squared, so it reads "100" and
    // becomes "0100" at width 4. The limits follow from the powers: 62^4 - 1 = 14776335 is the
    // last value for four digits. At width 0 only the value 0 fits, as empty text. A negative
    // value gets its own message whatever the width.
    struct Case {
        std::int64_t value;
        int width;
        std::string_view text;
        std::string_view error;
    };
    const Case cases[] = {
        {3844, 4, "0100", ""},
        {180000, 4, "0kpE", ""},
        {14776335, 4, "zzzz", ""},
        {0, 4, "0000", ""},
        {0, 0, "", ""},
        {61, 1, "z", ""},
        {1, 20, "00000000000000000001", ""},
        // 62^11 is beyond 64 bits, so every int64 value fits in eleven digits.
        {int64_max, 11, "AzL8n0Y58m7", ""},
        {839299365868340223, 10, "zzzzzzzzzz", ""},
        {14776336, 4, "", "Wert 14776336 passt nicht in 4 Base62-Stellen."},
        {62, 1, "", "Wert 62 passt nicht in 1 Base62-Stellen."},
        {1, 0, "", "Wert 1 passt nicht in 0 Base62-Stellen."},
        {-1, 4, "", "Negative Werte können nicht Base62-kodiert werden."},
        {-1, 0, "", "Negative Werte können nicht Base62-kodiert werden."},
    };
    for (const Case& c : cases) {
        // Value and width are both named, because the same value appears with different widths.
        SCOPED_TRACE(std::to_string(c.value) + " width " + std::to_string(c.width));
        expect_outcome(encode_base62_fixed(c.value, c.width), std::string(c.text), c.error);
    }
}

TEST(Base62Test, Decode) {
    // The result is unsigned and 64 bits wide, so the eleven-digit row can reach the top of that
    // type, beyond the int64 values the encoder test uses. Empty text decodes to 0, which mirrors
    // encoding 0 at width 0.
    struct Case {
        std::string_view digits;
        std::uint64_t value;
        std::string_view error;
    };
    const Case cases[] = {
        {"zz", 3843, ""},
        {"0100", 3844, ""},
        {"0kpE", 180000, ""},
        {"zzzz", 14776335, ""},
        {"", 0, ""},
        {"00000000000000000001", 1, ""},  // no length limit: leading zeros count for nothing
        {"LygHa16AHYF", std::numeric_limits<std::uint64_t>::max(), ""},
        {"~", 0, "Unbekanntes Base62-Zeichen: '~'"},
        {"1-2~", 0, "Unbekanntes Base62-Zeichen: '-'"},  // the first bad character is named
        {"ab c", 0, "Unbekanntes Base62-Zeichen: ' '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        expect_outcome(decode_base62(c.digits), c.value, c.error);
    }
}

TEST(MinorNumberTest, Pack) {
    // The error is an owning string here, unlike in the tables above: too_large returns a
    // temporary, and a view of it would dangle as soon as the row was built.
    struct Case {
        std::int64_t number;
        std::string_view packed;
        std::string error;
    };
    // The rows stand on both sides of each change of form. Up to 99999 the number is padded to
    // five digits. Up to 619999 the first character holds the ten-thousands: 123456 gives 12, "C",
    // and then "3456". From 620000 on, a tilde precedes four base-62 digits of the number minus
    // 620000: 800000 leaves 180000, "0kpE". The last number is therefore 620000 + 14776335 =
    // 15396335. The smallest and largest int64 values have to end in a message as well.
    const Case cases[] = {
        {1, "00001", ""},
        {1491, "01491", ""},
        {99999, "99999", ""},
        {100000, "A0000", ""},
        {123456, "C3456", ""},
        {359999, "Z9999", ""},
        {360000, "a0000", ""},
        {383456, "c3456", ""},
        {619999, "z9999", ""},
        {620000, "~0000", ""},
        {623844, "~0100", ""},
        {800000, "~0kpE", ""},
        {1500000, "~3gvY", ""},
        {15396335, "~zzzz", ""},
        {0, "", std::string(STARTS_AT_ONE)},
        {-1, "", std::string(STARTS_AT_ONE)},
        {std::numeric_limits<std::int64_t>::min(), "", std::string(STARTS_AT_ONE)},
        {15396336, "", too_large("15396336")},
        {std::numeric_limits<std::int64_t>::max(), "", too_large("9223372036854775807")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        expect_outcome(pack_minor_number(c.number), std::string(c.packed), c.error);
    }
}

TEST(MinorNumberTest, Unpack) {
    // A row is ambiguous when its text is five decimal digits without a leading zero, since
    // "12345" is then both the packed and the plain form of the same number.
    struct Case {
        std::string_view packed;
        std::int64_t number;
        bool ambiguous;
        std::string_view error;
    };
    const Case cases[] = {
        {"00001", 1, false, ""},  // begins with "0", so it cannot be read as the unpacked number
        {"01491", 1491, false, ""},
        {"10000", 10000, true, ""},
        {"12345", 12345, true, ""},
        {"99999", 99999, true, ""},
        {"A0000", 100000, false, ""},
        {"C3456", 123456, false, ""},
        {"Z9999", 359999, false, ""},
        {"a0000", 360000, false, ""},
        {"c3456", 383456, false, ""},
        {"z9999", 619999, false, ""},
        {"~0000", 620000, false, ""},
        {"~0100", 623844, false, ""},
        {"~0kpE", 800000, false, ""},
        {"~3gvY", 1500000, false, ""},
        {"~zzzz", 15396335, false, ""},
        {" 00433\t", 433, false, ""},
        {"00000", 0, false, "00000 ist keine gültige permanente Kleinplanetennummer."},
        {"1491", 0, false, NOT_PACKED_NUMBER},
        {"000001", 0, false, NOT_PACKED_NUMBER},
        {"AA000", 0, false, NOT_PACKED_NUMBER},
        {"~000", 0, false, NOT_PACKED_NUMBER},
        {"~00000", 0, false, NOT_PACKED_NUMBER},
        {"~0-00", 0, false, NOT_PACKED_NUMBER},
        {"", 0, false, NOT_PACKED_NUMBER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        // Status and notes keep the defaults of the struct unless the row is ambiguous, so a plain
        // row also checks that no note was added.
        UnpackedMinorNumber want;
        want.number = c.number;
        if (c.ambiguous) {
            want.status = STATUS_AMBIGUOUS;
            want.notes.push_back(NOTE_AMBIGUOUS_NUMBER);
        }
        const Expected<UnpackedMinorNumber> got = unpack_minor_number(c.packed);
        EXPECT_EQ(error_of(got), c.error);
        // The result may be read only after a successful call. If success and failure are mixed
        // up, the comparison of the messages above has already reported it.
        if (got && c.error.empty()) {
            EXPECT_EQ(got->number, want.number);
            EXPECT_EQ(got->status, want.status);
            EXPECT_TRUE(got->notes == want.notes) << "notes: " << got->notes.size();
        }
    }
}

// Packing and unpacking undo each other across the whole range, in all three packed forms.
TEST(MinorNumberTest, RoundTripAcrossTheRange) {
    // Pairs on both sides of each carry. 109999 and 110000 change the leading letter from "A" to
    // "B". In the tilde form the offsets 61 and 62, 3843 and 3844, 238327 and 238328 are where one
    // more base-62 digit comes into use: 620061 is "~000z" and 620062 is "~0010".
    std::vector<std::int64_t> numbers = {1,      9,      99999,  100000, 109999,          110000,
                                         359999, 360000, 619999, 620000, 620061,          620062,
                                         623843, 623844, 858327, 858328, MAX_MINOR_NUMBER};
    // The step is a prime, so it shares no factor with 10 or 62 and the low digits keep changing
    // in every form. Starting from 1 also keeps 0 out, which cannot be packed.
    for (std::int64_t n = 1; n <= MAX_MINOR_NUMBER; n += 9973)
        numbers.push_back(n);
    for (const std::int64_t n : numbers) {
        SCOPED_TRACE(n);
        const Expected<std::string> packed = pack_minor_number(n);
        // Has to stop the test on failure, because the next lines read the packed text.
        ASSERT_TRUE(packed) << packed.error().message();
        EXPECT_EQ(packed->size(), 5u);
        const Expected<UnpackedMinorNumber> unpacked = unpack_minor_number(*packed);
        ASSERT_TRUE(unpacked) << unpacked.error().message();
        EXPECT_EQ(unpacked->number, n);
    }
}

// The number rows of both chains, through the auto mode.
TEST(MinorNumberTest, AutoConversions) {
    // The object type is not part of a row, since every input here has to come out as a numbered
    // minor planet.
    struct Case {
        std::string_view input;
        std::string_view output;
        std::string_view direction;
        std::string_view status;
    };
    // Five digits alone are read as packed, so "12345" is an ambiguous unpacking. With a name
    // behind them they can only be a plain number, so "12345 Foo" is packed with status OK. "2000"
    // and "(2000) Herschel" pass, while the bare "2000 Herschel" is among the failures of the next
    // test.
    const Case cases[] = {
        {"00001", "1", DIRECTION_UNPACK, STATUS_OK},
        {"12345", "12345", DIRECTION_UNPACK, STATUS_AMBIGUOUS},
        {"99999", "99999", DIRECTION_UNPACK, STATUS_AMBIGUOUS},
        {"1491", "01491", DIRECTION_PACK, STATUS_OK},  // four digits are no packed form
        {"100000", "A0000", DIRECTION_PACK, STATUS_OK},
        {"A0000", "100000", DIRECTION_UNPACK, STATUS_OK},
        {"C3456", "123456", DIRECTION_UNPACK, STATUS_OK},
        {"c3456", "383456", DIRECTION_UNPACK, STATUS_OK},
        {"619999", "z9999", DIRECTION_PACK, STATUS_OK},
        {"z9999", "619999", DIRECTION_UNPACK, STATUS_OK},
        {"620000", "~0000", DIRECTION_PACK, STATUS_OK},
        {"~0000", "620000", DIRECTION_UNPACK, STATUS_OK},
        {"~0100", "623844", DIRECTION_UNPACK, STATUS_OK},
        {"800000", "~0kpE", DIRECTION_PACK, STATUS_OK},
        {"~0kpE", "800000", DIRECTION_UNPACK, STATUS_OK},
        {"1500000", "~3gvY", DIRECTION_PACK, STATUS_OK},
        {"~3gvY", "1500000", DIRECTION_UNPACK, STATUS_OK},
        {"15396335", "~zzzz", DIRECTION_PACK, STATUS_OK},
        {"~zzzz", "15396335", DIRECTION_UNPACK, STATUS_OK},
        // Names after the number.
        {"(433) Eros", "00433", DIRECTION_PACK, STATUS_OK},
        {"433 Eros", "00433", DIRECTION_PACK, STATUS_OK},
        {"(433)", "00433", DIRECTION_PACK, STATUS_OK},
        {"(433)\tEros", "00433", DIRECTION_PACK, STATUS_OK},
        {"67 P", "00067", DIRECTION_PACK, STATUS_OK},
        {"12345 Foo", "12345", DIRECTION_PACK, STATUS_OK},
        // Numbers that look like years are refused only when a name follows without parentheses.
        {"2000", "02000", DIRECTION_PACK, STATUS_OK},
        {"(2000)", "02000", DIRECTION_PACK, STATUS_OK},
        {"(2000) Herschel", "02000", DIRECTION_PACK, STATUS_OK},
        {"1799 AA1", "01799", DIRECTION_PACK, STATUS_OK},
        {"2200 AA1", "02200", DIRECTION_PACK, STATUS_OK},
        // Digit runs of any length are read by value.
        {"(000123)", "00123", DIRECTION_PACK, STATUS_OK},
        {"0000000000000000000000000000000000000001", "00001", DIRECTION_PACK, STATUS_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ConversionResult r = convert_auto(c.input);
        EXPECT_EQ(r.output_text, c.output);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.direction, c.direction);
        EXPECT_EQ(r.object_type, TYPE_NUMBERED_MINOR);
        // Message and notes follow from the status: an ambiguous result still has an output, but
        // comes with its own message and exactly one note.
        EXPECT_EQ(r.message, c.status == STATUS_AMBIGUOUS ? MSG_AMBIGUOUS : MSG_SUCCESS);
        EXPECT_EQ(r.notes.size(), c.status == STATUS_AMBIGUOUS ? 1u : 0u);
    }
}

TEST(MinorNumberTest, AutoFailures) {
    // Far beyond 64 bits. The message still has to quote all forty digits, so a number that is too
    // large cannot be reported from a converted integer.
    const std::string forty_digits = "1234567890123456789012345678901234567890";
    struct Case {
        std::string input;
        std::string packed_reason;
        std::string unpacked_reason;
    };
    // "00000" has the packed shape and so gets a specific packed reason, while "0" falls through
    // to the general one. The rows with 1800, 2199 and "02000" show that a leading number from
    // 1800 to 2199 counts as a year by its value, even with a zero in front.
    const Case cases[] = {
        {"00000", "00000 ist keine gültige permanente Kleinplanetennummer.", std::string(STARTS_AT_ONE)},
        {"0", std::string(NOT_PACKED), std::string(STARTS_AT_ONE)},
        {"(0)", std::string(NOT_PACKED), std::string(STARTS_AT_ONE)},
        {"0 Foo", std::string(NOT_PACKED), std::string(STARTS_AT_ONE)},
        {"(0000000000000000000000000000000000000000)", std::string(NOT_PACKED), std::string(STARTS_AT_ONE)},
        {"15396336", std::string(NOT_PACKED), too_large("15396336")},
        {"(000123456789)", std::string(NOT_PACKED), too_large("123456789")},
        {"(" + forty_digits + ")", std::string(NOT_PACKED), too_large(forty_digits)},
        {"(0000" + forty_digits + ")", std::string(NOT_PACKED), too_large(forty_digits)},
        {forty_digits, std::string(NOT_PACKED), too_large(forty_digits)},
        {forty_digits + " Foo", std::string(NOT_PACKED), too_large(forty_digits)},
        // 2^64 + 1, and 2^64 + 2000 with a name: a value cut to 64 bits would read as 1 and as the year 2000.
        {"18446744073709551617", std::string(NOT_PACKED), too_large("18446744073709551617")},
        {"18446744073709553616 Herschel", std::string(NOT_PACKED), too_large("18446744073709553616")},
        {"(433)Eros", std::string(NOT_PACKED), std::string(NOT_PACKABLE)},
        {"2000 Herschel", std::string(NOT_PACKED), std::string(NOT_PACKABLE)},
        {"02000 Herschel", std::string(NOT_PACKED), std::string(NOT_PACKABLE)},
        {"1800 X", std::string(NOT_PACKED), std::string(NOT_PACKABLE)},
        {"2199 X", std::string(NOT_PACKED), std::string(NOT_PACKABLE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ConversionResult r = convert_auto(c.input);
        EXPECT_EQ(r.status, STATUS_ERROR);
        EXPECT_EQ(r.message_text(), auto_failure(c.packed_reason, c.unpacked_reason));
        // A failed conversion must not leave a partial result in the output.
        EXPECT_EQ(r.output_text, "");
    }
}

// A survey designation ("3138 T-1") reads like a number with a name, but the number is the one within the
// survey, not the minor planet's: every mode refuses it and says what it is.
TEST(MinorNumberTest, SurveyDesignationsAreNoNumbersWithAName) {
    // Taken from the message table instead of being spelled out, so these checks cover where the
    // reason appears and not its wording.
    const std::string survey(mpc_messages::text(Language::de, Reason::survey_designation));
    // Runs one input through the automatic mode, both forced modes and pack_unpacked. The trace
    // lasts until the lambda returns, so a failure in any of these calls names the input.
    const auto refused_in_every_mode = [&](const std::string& input) {
        SCOPED_TRACE(input);
        const ConversionResult automatic = convert_auto(input);
        EXPECT_EQ(automatic.status, STATUS_ERROR);
        EXPECT_EQ(automatic.output_text, "");
        EXPECT_EQ(automatic.message_text(), auto_failure(NOT_PACKED, survey));
        // A forced mode puts the reason of the requested direction first: packing starts with the
        // unpacked check, unpacking with the packed one. The order of the two parts is therefore
        // reversed between these expectations.
        EXPECT_EQ(convert_force_pack(input).message_text(), "Nicht sicher packbar. Unpacked-Prüfung: " + survey +
                                                                ". Packed-Prüfung: " + std::string(NOT_PACKED) + ".");
        EXPECT_EQ(convert_force_unpack(input).message_text(),
                  "Nicht sicher entpackbar. Packed-Prüfung: " + std::string(NOT_PACKED) +
                      ". Unpacked-Prüfung: " + survey + ".");
        // The direct call returns the bare reason, without the frame text of the conversion modes.
        EXPECT_EQ(error_of(pack_unpacked(input)), survey);
    };
    // The numbers include both sides of the year limits, because a number from 1800 to 2199 with a
    // name is refused for another reason. The survey reason has to win on either side. 9999 is the
    // largest number with four digits.
    for (const std::string_view name : {"P-L", "T-1", "T-2", "T-3"}) {
        for (const int number : {1, 999, 1799, 1800, 2199, 2200, 9999})
            refused_in_every_mode(std::to_string(number) + " " + std::string(name));
    }
    // Written as the other readings of a number with a name are: any case, any white space, digits of any script,
    // leading zeros up to four digits.
    for (const std::string_view input : {"3138 t-1", "6344 p-l", "3138\tT-1", "3138   T-1", " 3138\u00A0T-1 ",
                                         "0001 P-L", "\u0663\u0661\u0663\u0668 T-1"})
        refused_in_every_mode(std::string(input));
    // Everything else after a number stays a name, and 0 and five digits are no survey numbers.
    struct Kept {
        std::string_view input, output;
    };
    // Each row misses the survey form by one feature: a fifth digit, parentheses, an unknown
    // survey number, trailing text or a missing hyphen. "00001 P-L" shows that digits are counted
    // as written, although the value is only 1.
    for (const auto& [input, output] :
         {Kept{"10000 P-L", "10000"}, Kept{"(3138) T-1", "03138"}, Kept{"3138 T-4", "03138"},
          Kept{"3138 T-1 X", "03138"}, Kept{"3138 T1", "03138"}, Kept{"3138 P-L-1", "03138"},
          Kept{"00001 P-L", "00001"}, Kept{"433 Eros", "00433"}}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(convert_auto(input).output_text, output);
    }
    // 0 does not count as a survey number, so the input is treated as a number with a name and
    // fails because numbers start at 1.
    EXPECT_EQ(convert_auto("0 P-L").message_text(), auto_failure(NOT_PACKED, STARTS_AT_ONE));
}

}  // namespace
}  // namespace mpc_packed
