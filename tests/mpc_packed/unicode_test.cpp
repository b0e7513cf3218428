// The Unicode text helpers (white space, decimal digits, trimming, UTF-8 repair) and conversions of texts that use
// digits of other scripts or white space beyond ASCII.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "mpc_packed/codec.hpp"

namespace mpc_packed {
namespace {

// The zero of every run of ten decimal digits, as generated from the Unicode database.
constexpr char32_t DIGIT_ZEROS[] = {
#include "mpc_packed/unicode_digits.inc"
};

std::string code_point_name(char32_t c) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string digits;
    for (std::uint32_t v = static_cast<std::uint32_t>(c); v != 0 || digits.size() < 4; v >>= 4) {
        digits.insert(digits.begin(), hex[v & 0xF]);
    }
    return "U+" + digits;
}

std::string auto_failure(std::string_view packed_reason, std::string_view unpacked_reason) {
    return "Nicht sicher umwandelbar. Packed-Prüfung: " + std::string(packed_reason) +
           ". Unpacked-Prüfung: " + std::string(unpacked_reason) + ".";
}

TEST(WhiteSpaceTest, ExactlyTheTwentyNineCharacters) {
    constexpr char32_t white[] = {
        0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x001C, 0x001D, 0x001E, 0x001F, 0x0020,
        0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
        0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
    };
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool want = std::find(std::begin(white), std::end(white), c) != std::end(white);
        if (is_white_space(c) != want) ADD_FAILURE() << code_point_name(c) << " should be white space: " << want;
    }
    // Characters often taken for white space that are not.
    for (const char32_t c : {U'\u200B', U'\u180E', U'\uFEFF', U'\u2060', U'\u00AD'}) {
        EXPECT_FALSE(is_white_space(c)) << code_point_name(c);
    }
    EXPECT_FALSE(is_white_space(0x110000));
}

TEST(DigitTest, ValuesOfDigitsAndNonDigits) {
    struct Case {
        char32_t c;
        int value;
    };
    const Case cases[] = {
        {U'0', 0},    {U'9', 9},      {U'/', -1},     {U':', -1},   {U'a', -1},
        {0x0660, 0},  {0x0661, 1},    {0x0669, 9},    {0x066A, -1}, {0x06F4, 4},  // Arabic-Indic
        {0x0966, 0},  {0x096F, 9},    {0x0BE6, 0},    {0x0E59, 9},                // Devanagari, Tamil, Thai
        {0xFF0F, -1}, {0xFF10, 0},    {0xFF19, 9},    {0xFF1A, -1},               // fullwidth
        {0x1D7CE, 0}, {0x1D7D7, 9},   {0x1D7D8, 0},   {0x1D7FF, 9},               // mathematical
        {0x1FBF0, 0}, {0x1FBF9, 9},                                               // segmented
        {0x00B2, -1}, {0x00B9, -1},   {0x2070, -1},   {0x2460, -1},               // super- and circled
        {0x2160, -1}, {0x3007, -1},   {0x1369, -1},   {0x00BD, -1},               // letter and other numbers
        {0xD800, -1}, {0x10FFFF, -1}, {0x110000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(code_point_name(c.c));
        EXPECT_EQ(digit_value(c.c), c.value);
    }
}

// The generated table must list, in ascending order, zeros that each start ten digits; and no code point outside
// these runs is a digit.
TEST(DigitTest, GeneratedTableMatchesDigitValue) {
    ASSERT_TRUE(std::is_sorted(std::begin(DIGIT_ZEROS), std::end(DIGIT_ZEROS)));
    ASSERT_EQ(std::adjacent_find(std::begin(DIGIT_ZEROS), std::end(DIGIT_ZEROS),
                                 [](char32_t a, char32_t b) { return b - a < 10; }),
              std::end(DIGIT_ZEROS));
    for (const char32_t zero : {0x0030, 0x0660, 0x06F0, 0x0966, 0xFF10, 0x1D7CE, 0x1FBF0}) {
        EXPECT_TRUE(std::binary_search(std::begin(DIGIT_ZEROS), std::end(DIGIT_ZEROS), static_cast<char32_t>(zero)))
            << code_point_name(zero);
    }
    for (const char32_t zero : DIGIT_ZEROS) {
        for (int value = 0; value <= 9; ++value) {
            const char32_t c = zero + static_cast<char32_t>(value);
            EXPECT_EQ(digit_value(c), value) << code_point_name(c);
        }
    }
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const auto after = std::upper_bound(std::begin(DIGIT_ZEROS), std::end(DIGIT_ZEROS), c);
        const bool in_run = after != std::begin(DIGIT_ZEROS) && c - *std::prev(after) < 10;
        if (!in_run && digit_value(c) != -1) ADD_FAILURE() << code_point_name(c) << " is no decimal digit";
    }
}

TEST(TrimTest, RemovesWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
        std::string_view normalized;
    };
    const Case cases[] = {
        {"abc", "abc", "abc"},
        {"  a  b  ", "a  b", "a b"},
        {"\t\r\na\v\fb\x1C\x1F", "a\v\fb", "a b"},
        {"\u00A0a\u3000b\u2028", "a\u3000b", "a b"},
        {"\u0085a \u2000\u200A\u202F\u205F b\u1680", "a \u2000\u200A\u202F\u205F b", "a b"},
        {"\u200Ba\u00A0b\uFEFF", "\u200Ba\u00A0b\uFEFF", "\u200Ba b\uFEFF"},  // U+200B and U+FEFF stay
        {"a\u180Eb", "a\u180Eb", "a\u180Eb"},
        {"", "", ""},
        {" \u3000\t", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trim(c.text), c.trimmed);
        EXPECT_EQ(normalize_white_space(c.text), c.normalized);
    }
}

TEST(TrimTest, ReturnsAViewIntoTheText) {
    const std::string text = "\u00A0 1491 \u3000";
    const std::string_view trimmed = trim(text);
    EXPECT_EQ(trimmed, "1491");
    EXPECT_EQ(trimmed.data(), text.data() + 3);
}

// Ill-formed UTF-8 becomes one U+FFFD per maximal subpart: the longest start of a well-formed sequence, or a single
// byte when no well-formed sequence starts there.
TEST(Utf8Test, RepairAndValidity) {
    const std::string fffd = "\uFFFD";
    struct Case {
        std::string bytes;
        std::string repaired;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"", ""},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\u00E4\u20AC\U0001F600\uFFFD", "\u00E4\u20AC\U0001F600\uFFFD"},
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},          // U+D7FF, the last code point before the surrogates
        {"\xEE\x80\x80", "\xEE\x80\x80"},          // U+E000, the first after them
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},          // U+FFFF is well-formed
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        {"\xC3", fffd},
        {"\xC3(", fffd + "("},
        {"\xF0\x9F\x98", fffd},
        {"\xF0\x9F\x98"
         "A",
         fffd + "A"},
        {"\xE2\x82", fffd},
        {"\xE2\x82\xE2\x82\xAC", fffd + "\u20AC"},
        {"\xED\xA0\x80", fffd + fffd + fffd},  // a surrogate
        {"\xC0\xAF", fffd + fffd},             // an overlong form
        {"\xC1\xBF", fffd + fffd},
        {"\xE0\x80\xAF", fffd + fffd + fffd},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\xF5\x80", fffd + fffd},
        {"\xFF", fffd},
        {"\x80", fffd},
        {"\xBF\xBF", fffd + fffd},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(to_valid_utf8(c.bytes), c.repaired);
        EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.repaired);
    }
}

TEST(Utf8Test, AppendEncodesCodePoints) {
    std::string out = "x";
    for (const char32_t c : {U'A', U'\u00E4', U'\u20AC', U'\U0001F600', U'\U0010FFFF'})
        append_utf8(out, c);
    EXPECT_EQ(out, "xA\u00E4\u20AC\U0001F600\U0010FFFF");
}

// Digits of any script count by their value and are written back as ASCII; white space beyond ASCII trims and
// separates. Literal characters of the patterns (the century digits, the base-62 class) stay ASCII.
TEST(UnicodeConversionTest, AutoConversions) {
    struct Case {
        std::string_view input;
        std::string_view output;
        std::string_view status;
    };
    const Case cases[] = {
        {"\u0661\u0664\u0669\u0661", "01491", STATUS_OK},                  // Arabic-Indic 1491
        {"\uFF11\uFF14\uFF19\uFF11", "01491", STATUS_OK},                  // fullwidth
        {"\U0001D7CF\U0001D7D2\U0001D7D7\U0001D7CF", "01491", STATUS_OK},  // mathematical bold
        {"1\u0664\u09EF1", "01491", STATUS_OK},                            // mixed scripts
        {"\u0660\u0661\u0664\u0669\u0661", "1491", STATUS_OK},             // a leading zero by value
        {"\u0660\u0660\u0660\u0660\u0661", "1", STATUS_OK},
        {"\u0661\u0662\u0663\u0664\u0665", "12345", STATUS_AMBIGUOUS},
        {"A\u0660\u0660\u0660\u0660", "100000", STATUS_OK},
        {"(\u0664\u0663\u0663) Eros", "00433", STATUS_OK},
        {"433\u00A0Eros", "00433", STATUS_OK},
        {"(433)\u2003Eros", "00433", STATUS_OK},
        {"\u00A01491\u00A0", "01491", STATUS_OK},
        {"2007\u3000TA418", "K07Tf8A", STATUS_OK},
        {"2007 TA\u0664\u0661\u0668", "K07Tf8A", STATUS_OK},
        {"K\u0660\u0667Tf\u0668A", "2007 TA418", STATUS_OK},
        {"C/20\u0662\u0663 S\u0663", "CK23S030", STATUS_OK},
        {"\u0660\u0660\u0666\u0667P", "67P", STATUS_OK},
        {"\u0666\u0667P", "0067P", STATUS_OK},
        {"J\u0660\u0661\u0663S", "Jupiter XIII", STATUS_OK},
        {"Jupiter\u2009\u0661\u0663", "J013S", STATUS_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ConversionResult r = convert_auto(c.input);
        EXPECT_EQ(r.status, c.status) << r.message_text();
        EXPECT_EQ(r.output_text, c.output);
    }
}

TEST(UnicodeConversionTest, AutoFailures) {
    constexpr std::string_view not_packed = "Eingabe ist keine bekannte packed designation.";
    constexpr std::string_view not_packable = "Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.";
    struct Case {
        std::string_view input;
        std::string packed_reason;
        std::string unpacked_reason;
    };
    const Case cases[] = {
        {"\u0660\u0660\u0660\u0660\u0660", "00000 ist keine gültige permanente Kleinplanetennummer.",
         "Kleinplanetennummern beginnen bei 1."},
        // Numbers in messages are written with ASCII digits.
        {"(\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667"
         "\u0668\u0669\u0660)",
         std::string(not_packed), "Nummer 12345678901234567890 ist größer als der vierstellige Tilde-Base62-Bereich."},
        // A zero comet number or satellite number is zero in any script.
        {"\u0660\u0660\u0660\u0660P", std::string(not_packed), std::string(not_packable)},
        {"J\u0660\u0660\u0660S", std::string(not_packed), std::string(not_packable)},
        // A comet number may not begin with a zero of any script either.
        {"\u0660\u0666\u0667P", std::string(not_packed), std::string(not_packable)},
        // The century digits and the base-62 digits are ASCII characters.
        {"C/\u0662\u0660\u0662\u0663 S3", std::string(not_packed), std::string(not_packable)},
        {"\u0662\u0660\u0660\u0667 TA418", std::string(not_packed), std::string(not_packable)},
        {"~\u0660kpE", std::string(not_packed), std::string(not_packable)},
        // Superscript digits are no decimal digits; U+200B is no white space.
        {"\u00B9\u2074\u2079\u00B9", std::string(not_packed), std::string(not_packable)},
        {"1491\u200B", std::string(not_packed), std::string(not_packable)},
        {"2007\u200BTA418", std::string(not_packed), std::string(not_packable)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ConversionResult r = convert_auto(c.input);
        EXPECT_EQ(r.status, STATUS_ERROR);
        EXPECT_EQ(r.message_text(), auto_failure(c.packed_reason, c.unpacked_reason));
        EXPECT_EQ(r.input_text, c.input);
    }
}

TEST(UnicodeConversionTest, WhiteSpaceBeyondAsciiIsTrimmedFromTheInputText) {
    EXPECT_EQ(convert_auto("\u00A01491\u3000").input_text, "1491");
    const ConversionResult empty = convert_auto("\u00A0\u2029");
    EXPECT_EQ(empty.message, MSG_EMPTY);
    EXPECT_EQ(empty.input_text, "\u00A0\u2029");
}

}  // namespace
}  // namespace mpc_packed
