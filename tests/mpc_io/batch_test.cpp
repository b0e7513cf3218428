// Batch conversion and the result table: normal forms, de-duplication, recognition, the converter of a mode, and
// the six-column rows in German and English.
#include <array>
#include <cstddef>
#include <cstdlib>
#include <random>
#include <ranges>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "mpc_io/detail/readers.hpp"
#include "mpc_io/detail/short_text.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io {
namespace {

using mpc_packed::row_value;

// White space beyond ASCII, spelled as UTF-8 bytes.
constexpr std::string_view NBSP = "\xC2\xA0";                   // U+00A0
// In these constants a hex escape takes in every hex digit that follows it, so each ends at its
// own closing quote. Text is joined to them with cat(), because a literal such as "\xA0" run
// straight into "2007" would read the digits as part of the escape.
constexpr std::string_view NEL = "\xC2\x85";                    // U+0085
constexpr std::string_view OGHAM_SPACE = "\xE1\x9A\x80";        // U+1680
constexpr std::string_view THIN_SPACE = "\xE2\x80\x89";         // U+2009
constexpr std::string_view LINE_SEPARATOR = "\xE2\x80\xA8";     // U+2028
constexpr std::string_view NARROW_NBSP = "\xE2\x80\xAF";        // U+202F
constexpr std::string_view MATH_SPACE = "\xE2\x81\x9F";         // U+205F
constexpr std::string_view IDEOGRAPHIC_SPACE = "\xE3\x80\x80";  // U+3000
// Look like white space but are not in the set: they must survive the normal form.
constexpr std::string_view ZERO_WIDTH_SPACE = "\xE2\x80\x8B";           // U+200B
constexpr std::string_view MONGOLIAN_VOWEL_SEPARATOR = "\xE1\xA0\x8E";  // U+180E
constexpr std::string_view BOM = "\xEF\xBB\xBF";                        // U+FEFF

// Appends the parts in order with nothing between them, and an empty list gives an empty string.
// The result owns its bytes, so it may outlive the views it was made from.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts)
        text += part;
    return text;
}

// The three error messages of "ABC1861", a text neither chain accepts.
constexpr std::string_view NOT_PACKED = "Eingabe ist keine bekannte packed designation.";
// Both reasons end in their own full stop, and the message built around them adds another. The
// expected notes below therefore show "..", which is not a typing slip.
constexpr std::string_view NOT_UNPACKED = "Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.";

// Copies the input texts in result order, so one comparison checks count, order and content of a
// batch at once.
std::vector<std::string> input_texts(const std::vector<ConversionResult>& results) {
    std::vector<std::string> texts;
    for (const auto& result : results)
        texts.push_back(result.input_text);
    return texts;
}

// The keys come back in cell order as views, not copies, so use them while the row they were taken
// from is alive.
std::vector<std::string_view> keys_of(const Row& row) {
    std::vector<std::string_view> keys;
    for (const auto& entry : row)
        keys.push_back(entry.key);
    return keys;
}

// Turns a heading list into the type keys_of() returns, so that headings and row keys compare
// element by element, order included.
std::vector<std::string_view> as_vector(const Columns& columns) {
    return {columns.begin(), columns.end()};
}

// ---------------------------------------------------------------------------------------------------------------
// Normal form

TEST(NormalFormTest, CollapsesEveryWhiteSpaceRunAndKeepsCase) {
    struct Case {
        std::string input;
        std::string normal;
    };
    // The rows go from texts left alone, through trimmed ends and ASCII control characters, to
    // white space of two and three bytes. In the row with NEL, the white space at both ends
    // disappears and the two different spaces between "C/2023" and "S3" count as one run, which
    // gives "C/2023 S3". A text of white space alone ends up empty.
    const Case cases[] = {
        {"K07Tf8A", "K07Tf8A"},
        {"k07tF8a", "k07tF8a"},
        {"  2007   TA418  ", "2007 TA418"},
        {"\t2007\n\r\v\fTA418\x1C\x1D\x1E\x1F", "2007 TA418"},
        {cat({IDEOGRAPHIC_SPACE, "2007", IDEOGRAPHIC_SPACE, "TA418", IDEOGRAPHIC_SPACE}), "2007 TA418"},
        {cat({"2007", NBSP, "TA418", NBSP}), "2007 TA418"},
        {cat({NEL, "C/2023", OGHAM_SPACE, THIN_SPACE, "S3", LINE_SEPARATOR}), "C/2023 S3"},
        {cat({"(1)", NARROW_NBSP, MATH_SPACE, " Ceres"}), "(1) Ceres"},
        {cat({"2007", ZERO_WIDTH_SPACE, "TA418"}), cat({"2007", ZERO_WIDTH_SPACE, "TA418"})},
        {cat({MONGOLIAN_VOWEL_SEPARATOR, "1491", BOM}), cat({MONGOLIAN_VOWEL_SEPARATOR, "1491", BOM})},
        {cat({" ", NBSP, "\t", IDEOGRAPHIC_SPACE, " "}), ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // All rows share one expectation line, so the trace is what tells which input failed.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(normalize_designation_text(c.input), c.normal);
    }
}

// The quick look at short texts calls normal only texts whose normal form is the text itself, and it does call the
// designations' usual forms normal. Random texts of 1 to 18 bytes, mostly blanks and letters with now and then a
// byte that is white space, a control or not ASCII, meet every position of a word boundary the look reads at.
TEST(NormalFormTest, QuickLookAgreesWithTheNormalForm) {
    // Lengths run from 1 to 16 bytes. The 16-byte text has its blank at index 7, the last byte of
    // its first eight.
    for (const std::string_view normal : {"1", "K07Tf8A", "2007 TA418", "C/2019 A9", "A B", "ABCDEFG HIJKLMNO", "~!"})
        EXPECT_TRUE(detail::plainly_normal(normal)) << normal;
    // A refusal does not mean that a text is not normal: "Bär" and the 17 letters are their own
    // normal forms, yet the look declines them. "ABCDEFG  IJKLMNO" puts its two blanks at index 7
    // and 8, so the pair straddles the middle of a 16-byte text.
    for (const std::string_view other :
         {"", " A", "A ", "A  B", "ABCDEFG  IJKLMNO", "ABCDEFGH  JKLMNOP", "A\tB", "A\x7F", "Bär", "ABCDEFGHIJKLMNOPQ"})
        EXPECT_FALSE(detail::plainly_normal(other)) << other;
    // The fixed seed makes a failure repeatable with the same standard library. The distributions
    // may draw other numbers with another library, so the texts are not the same everywhere.
    std::mt19937 random(7);
    // Repeating a character raises its share: 2 of the 13 bytes are blanks and 3 are "A". The two
    // bytes of the no-break space are drawn separately, so they turn up mostly as stray halves and
    // now and then as the whole character.
    constexpr std::string_view BYTES = "  AAA9/\t\x1F\x7F\xC2\xA0~";
    std::string scratch;
    for (int i = 0; i < 200000; ++i) {
        // Goes up to 18 so that texts just past 16 bytes are drawn as well. The empty text cannot
        // come up here and is covered by the list above.
        std::string text(std::uniform_int_distribution<std::size_t>(1, 18)(random), 'A');
        for (char& c : text)
            c = BYTES[std::uniform_int_distribution<std::size_t>(0, BYTES.size() - 1)(random)];
        // Just the accepted texts are checked further, since the look may decline a normal text
        // but must not accept one that is not.
        if (detail::plainly_normal(text)) {
            const std::string_view normal = detail::normal_form(text, scratch);
            // Compares addresses, not characters: the normal form has to start at the text's own
            // first byte. A copy written to scratch would fail here even if it read the same.
            ASSERT_EQ(normal.data(), text.data()) << text;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// De-duplication

TEST(UniquePreserveTest, KeepsFirstAppearanceOfEachNormalForm) {
    // Cases carry a name because a list of blank strings would say little in a failure message.
    struct Case {
        std::string_view name;
        std::vector<std::string> items;
        std::vector<std::string> unique;
    };
    // What is compared and what is returned is the normal form, not the item as given. In "order
    // of first appearance", " b" and "a " repeat the first two items once trimmed, so "c" comes
    // third and the result is b, a, c.
    const Case cases[] = {
        {"repeats, one padded", {"K07Tf8A", " K07Tf8A ", "K07Tf8A"}, {"K07Tf8A"}},
        {"inner white space",
         {"2007 TA418", "2007   TA418", cat({"2007", IDEOGRAPHIC_SPACE, "TA418"})},
         {"2007 TA418"}},
        {"case matters", {"K07Tf8A", "k07Tf8A", "K07Tf8A"}, {"K07Tf8A", "k07Tf8A"}},
        {"order of first appearance", {"b", "a", " b", "c", "a "}, {"b", "a", "c"}},
        {"empty and blank dropped", {"", " ", "x", "\t", cat({NBSP, IDEOGRAPHIC_SPACE})}, {"x"}},
        {"only blanks", {"", "  ", "\n"}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unique_preserve(c.items), c.unique);
    }
}

// The items may be views in a fixed array as well as strings in a vector.
TEST(UniquePreserveTest, AcceptsViews) {
    const std::array<std::string_view, 3> items = {" 1491", "00001", "1491 "};
    // "00001" stays as it is: values are told apart by their text, not by the object they name.
    // The parentheses keep the preprocessor from splitting the braced list at its comma into two
    // macro arguments.
    EXPECT_EQ(unique_preserve(items), (std::vector<std::string>{"1491", "00001"}));
}

TEST(UniqueTextsTest, AddReportsWhetherTheTextIsNew) {
    UniqueTexts unique;
    EXPECT_TRUE(unique.add(" K07Tf8A"));
    EXPECT_FALSE(unique.add("K07Tf8A  "));
    // A blank text gets the same answer as a repeat, so false means "not added" and not
    // necessarily "seen before".
    EXPECT_FALSE(unique.add("   "));
    EXPECT_FALSE(unique.add(""));
    // Both ways of adding share one set. The text put in here, already in normal form, is what
    // makes the add() below, with two blanks, a repeat.
    EXPECT_TRUE(unique.add_normalized("2007 TA418"));
    EXPECT_FALSE(unique.add("2007  TA418"));
    EXPECT_EQ(unique.size(), 2U);
    // take() is called on an expiring object and hands over the list, so it comes last and the
    // size is read before it.
    EXPECT_EQ(std::move(unique).take(), (std::vector<std::string>{"K07Tf8A", "2007 TA418"}));
}

// Enough texts to make the seen set grow many times: none may be lost or taken for another on the way.
TEST(UniqueTextsTest, RemembersManyTexts) {
    constexpr int count = 20000;
    UniqueTexts unique;
    // The blank inside each text gives the second loop something to collapse: " 17   x" there has
    // to be found as the "17 x" stored here.
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(unique.add(std::to_string(i) + " x")) << i;
    for (int i = 0; i < count; ++i)
        ASSERT_FALSE(unique.add(" " + std::to_string(i) + "   x")) << i;
    // Besides the count, the order is checked: item i must be the i-th text added, however often
    // the set grew in between.
    const auto items = std::move(unique).take();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(items[static_cast<std::size_t>(i)], std::to_string(i) + " x");
}

// ---------------------------------------------------------------------------------------------------------------
// Recognition

TEST(RecognitionTest, AcceptsWhatTheAutomaticConversionAccepts) {
    struct Case {
        std::string input;
        bool recognized;
    };
    // Recognized is wider than the status "ok", because an ambiguous designation counts too. What
    // is refused here is a text that converts to an error, or one that is empty once trimmed.
    const Case cases[] = {
        {"00001", true},                                    // ok
        {"12345", true},                                    // ambiguous
        {" K07Tf8A\t", true},                               // padded
        {"2007    TA418", true},                            // converts only in its normal form
        {cat({"2007", IDEOGRAPHIC_SPACE, "TA418"}), true},  // the same with U+3000
        {"ABC1861", false},                                 // error
        {"00000", false},                                   // error from a final chain row
        {"", false},
        {cat({" ", NBSP, IDEOGRAPHIC_SPACE}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(is_recognized_designation(c.input), c.recognized);
    }
}

TEST(RecognitionTest, RecognizedDesignationsAreDistinctNormalForms) {
    // Of the eight items, "ABC1861" fails both times and the empty one is dropped. "00001" and
    // "2007 TA418" each come twice in different spacing, which leaves three.
    const std::vector<std::string> items = {"ABC1861", " 00001",      "",        "12345",
                                            "00001 ",  "2007  TA418", "ABC1861", "2007 TA418"};
    EXPECT_EQ(recognized_designations(items), (std::vector<std::string>{"00001", "12345", "2007 TA418"}));
}

// ---------------------------------------------------------------------------------------------------------------
// Batch conversion

TEST(ConverterForModeTest, OnlyExactPackAndUnpackForce) {
    // No converter stands for a name that is no mode.
    struct Case {
        std::string_view mode;
        Converter converter;
    };
    // "packen" and "unpac" guard against matching by prefix, the others against ignoring case or
    // trimming blanks.
    const Case cases[] = {
        {"pack", &mpc_packed::convert_force_pack},
        {"unpack", &mpc_packed::convert_force_unpack},
        {"auto", &mpc_packed::convert_auto},
        {"", nullptr},
        {"Pack", nullptr},
        {"UNPACK", nullptr},
        {" pack", nullptr},
        {"packen", nullptr},
        {"unpac", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const auto mode = mpc_packed::parse_mode(c.mode);
        // parse_mode() may return nothing, so its result is tested before it is dereferenced. The
        // null pointer for an unknown name comes from this line and not from converter_for().
        EXPECT_EQ(mode ? converter_for({*mode}) : nullptr, c.converter);
        if (mode) {
            // For a known mode the name has to lead back to the very text it was parsed from.
            EXPECT_EQ(mpc_packed::mode_name(*mode), c.mode);
        }
    }
}

// One row of the mode table. The input must already be in normal form, because the test expects to
// find it unchanged as the result's input text.
struct ModeCase {
    // Also becomes the last part of the test's name, so it has to be unique in the table and made
    // of letters and digits.
    std::string_view name;
    Mode mode;
    std::string_view input;
    std::string_view output;
    std::string_view status;
    // Compared as a prefix, so error rows can stop before the reasons of the single checks, which
    // NoteCellTest spells out in full.
    std::string_view message_start;
};

// Named in gtest's messages by its row name, not by a dump of its bytes.
void PrintTo(const ModeCase& row, std::ostream* os) {
    *os << row.name;
}

// Needs no state of its own; it exists to give the tests their parameter type.
class ConvertInModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(ConvertInModeTest, UsesTheConverterOfTheMode) {
    const auto& c = GetParam();
    const std::vector<std::string> values = {std::string(c.input)};
    const auto results = convert_designations(values, {c.mode});
    // An assertion that ends the test, since the lines below index the first result and would read
    // past the end of an empty list.
    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].input_text, c.input);
    EXPECT_EQ(results[0].output_text, c.output);
    EXPECT_EQ(results[0].status, c.status);
    EXPECT_TRUE(results[0].message_text().starts_with(c.message_start)) << results[0].message_text();
}

constexpr std::string_view SUCCESS = "Umwandlung erfolgreich.";

// The same text can fare differently by mode: "12345" is ambiguous in the automatic mode but
// plainly ok when packing is asked for. A text already in the wanted form comes back unchanged
// with status ok, and a message of its own tells it from a real conversion. Error rows have an
// empty output.
INSTANTIATE_TEST_SUITE_P(Modes, ConvertInModeTest,
                         testing::Values(ModeCase{"AutoUnpacks", Mode::auto_, "K07Tf8A", "2007 TA418", "ok", SUCCESS},
                                         ModeCase{"AutoPacks", Mode::auto_, "2007 TA418", "K07Tf8A", "ok", SUCCESS},
                                         ModeCase{"PackPacks", Mode::pack, "2007 TA418", "K07Tf8A", "ok", SUCCESS},
                                         ModeCase{"PackKeepsPacked", Mode::pack, "K07Tf8A", "K07Tf8A", "ok",
                                                  "Eingabe war bereits packed; unverändert ausgegeben."},
                                         ModeCase{"UnpackUnpacks", Mode::unpack, "0067P", "67P", "ok", SUCCESS},
                                         ModeCase{"UnpackKeepsUnpacked", Mode::unpack, "67P", "67P", "ok",
                                                  "Eingabe war bereits ungepackt; unverändert ausgegeben."},
                                         ModeCase{"AutoAmbiguous", Mode::auto_, "12345", "12345", "ambiguous",
                                                  "Packed und ungepackt sind hier identisch."},
                                         ModeCase{"PackPlainNumber", Mode::pack, "12345", "12345", "ok", SUCCESS},
                                         ModeCase{"AutoError", Mode::auto_, "ABC1861", "", "error",
                                                  "Nicht sicher umwandelbar. Packed-Prüfung: "},
                                         ModeCase{"PackError", Mode::pack, "ABC1861", "", "error",
                                                  "Nicht sicher packbar. Unpacked-Prüfung: "},
                                         ModeCase{"UnpackError", Mode::unpack, "ABC1861", "", "error",
                                                  "Nicht sicher entpackbar. Packed-Prüfung: "}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(ConvertDesignationsTest, OneResultPerDistinctNormalFormInFirstOrder) {
    // Nine values, of which two are blank and three repeat an earlier one in some spacing, leave
    // four results. The last value has a no-break space and still repeats "2007   TA418".
    const std::vector<std::string> values = {
        " 1491 ", "00001", "", "1491", "2007   TA418", " ABC1861 ", "  ", "00001", cat({"2007", NBSP, "TA418"})};
    const auto results = convert_designations(values);
    // The input text is the normal form, even for the error result, whose converter would keep the blanks.
    EXPECT_EQ(input_texts(results), (std::vector<std::string>{"1491", "00001", "2007 TA418", "ABC1861"}));
    ASSERT_EQ(results.size(), 4U);
    // One automatic batch converts in both directions: the unpacked "1491" is padded to five
    // characters, while the packed "00001" below loses its zeros.
    EXPECT_EQ(results[0].output_text, "01491");
    EXPECT_EQ(results[1].output_text, "1");
    EXPECT_EQ(results[2].output_text, "K07Tf8A");
    EXPECT_EQ(results[3].status, "error");
}

TEST(ConvertDesignationsTest, EmptyAndBlankValuesGiveNoResults) {
    // Blank values are dropped in each mode, so they produce no error rows; an empty list and a
    // list of blanks look the same to the caller.
    for (const Mode mode : {Mode::auto_, Mode::pack, Mode::unpack}) {
        SCOPED_TRACE(mpc_packed::mode_name(mode));
        EXPECT_TRUE(convert_designations(std::vector<std::string>{}, {mode}).empty());
        EXPECT_TRUE(
            convert_designations(std::vector<std::string>{"", " ", "\t\n", std::string(IDEOGRAPHIC_SPACE)}, {mode})
                .empty());
    }
}

// Blank values among many, and values that are normal only once their white space is collapsed, give what the plain
// conversion of one distinct value after another gives: blanks count for nothing wherever they stand, and a repeat
// in another form is no new value.
TEST(ConvertDesignationsTest, LongListsWithBlanksAndUnnormalizedRepeats) {
    std::vector<std::string> values;
    for (int i = 0; i < 100000; ++i) {
        // 7919 has no common factor with 70000, so the first 70000 steps visit every n once in
        // scattered order and the rest are repeats. The product stays below 800 million and fits
        // an int; check that before raising the loop bound.
        const int n = (i * 7919) % 70000;
        // One value in five is empty or just blanks. The two "2007 TA" kinds have 100 different
        // numbers each and the plain numbers 28000, so 28200 results are expected.
        values.push_back(n % 5 == 0   ? std::string(n % 3, ' ')
                         : n % 5 == 1 ? "2007\tTA" + std::to_string(n % 500)
                         : n % 5 == 2 ? "  2007 TA" + std::to_string(n % 500) + std::string(IDEOGRAPHIC_SPACE)
                                      : std::to_string(n));
    }
    // The reference is built the slow way, one converter call per distinct value in order of first
    // appearance. It leans on unique_preserve(), which has tests of its own above.
    std::vector<ConversionResult> expected;
    for (const std::string& normal : unique_preserve(values))
        expected.push_back(converter_for({Mode::auto_})(normal));
    EXPECT_EQ(convert_designations(values), expected);
}

// ---------------------------------------------------------------------------------------------------------------
// Note translation

// A list long enough to be converted on several cores gives the results of one value after another: distinct
// normal forms in order of first appearance, each converted in the mode.
TEST(ConvertDesignationsTest, LongListsKeepFirstAppearanceOnEveryCore) {
    std::vector<std::string> values;
    for (int i = 0; i < 120000; ++i) {
        // The largest product is about 950 million, within a 32-bit int. The step scatters equal
        // values through the list, so repeats do not stand side by side.
        const int n = (i * 7919) % 90000;  // every value comes back a few times
        // The last kind is longer than a short text's room and shares its first 24 bytes with every other.
        values.push_back(n % 4 == 0   ? " " + std::to_string(n) + " "
                         : n % 4 == 1 ? "2007  TA" + std::to_string(n % 600)
                         : n % 4 == 2 ? "x" + std::to_string(n)
                                      : "(433) a long shared name " + std::to_string(n % 5000));
    }
    // The same list runs in each mode. Which values are kept does not depend on the mode, just
    // what becomes of them: 22500 padded numbers, 22500 with "x", 150 provisional forms and 1250
    // long names, 46400 in all.
    for (const Mode mode : {Mode::auto_, Mode::pack, Mode::unpack}) {
        SCOPED_TRACE(mpc_packed::mode_name(mode));
        std::vector<ConversionResult> expected;
        for (const std::string& normal : unique_preserve(values))
            expected.push_back(converter_for({mode})(normal));
        EXPECT_EQ(convert_designations(values, {mode}), expected);
        // Values made on the fly, which the conversion cannot keep views of, give the same.
        EXPECT_EQ(convert_designations(values | std::views::transform([](const std::string& v) { return v; }), {mode}),
                  expected);
        // This entry point gets a list that is already normal and distinct, and must reach the
        // same results as the full path from the raw values.
        EXPECT_EQ(convert_normalized(unique_preserve(values), {mode}), expected);
    }
}

// Values that only their length, their last bytes or a trailing NUL byte tell apart stay apart, and one value
// repeated far beyond a fair share of its bucket keeps its place: among many values, as the plain conversion of one
// distinct value after another gives them.
TEST(ConvertDesignationsTest, LongListsOfAlikeAndOftenRepeatedValues) {
    std::vector<std::string> values;
    for (int i = 0; i < 150000; ++i) {
        const int n = (i * 7919) % 40000;
        // One or two digits, from "0" to "99"; the cases below rely on this for their two lengths.
        const std::string number = std::to_string(n % 100);
        switch (i % 6) {
            case 0:
                // The case is met at i = 0, so the result of this value has to stand first,
                // although 25000 copies of it are spread over the whole list.
                values.push_back("K07Tf8A");  // a sixth of all values
                break;
            case 1:
                // The NUL bytes are added by count, because a string made from a plain literal
                // would stop at the first one. The values are "A" with zero, one or two of them
                // behind it.
                values.push_back(std::string("A") + std::string(static_cast<std::size_t>(n % 3), '\0'));
                break;
            case 2:  // 16 and 17 bytes, the first 16 shared
                // For "5" and "57" the first 16 bytes are the same and just the 17th tells them
                // apart. With a single digit, substr(1) starts at the end of the string, which is
                // allowed and gives an empty string.
                values.push_back(std::string(15, 'B') + number.substr(0, 1) + number.substr(1));
                break;
            case 3:  // 8 and 9 bytes
                // Here the shorter value is a prefix of the longer: seven letters and "5" against
                // seven letters and "57".
                values.push_back(std::string(7, 'C') + number);
                break;
            default:
                // Two of the six cases end here and supply the bulk of the distinct values.
                values.push_back(std::to_string(n));
                break;
        }
    }
    std::vector<ConversionResult> expected;
    for (const std::string& normal : unique_preserve(values))
        expected.push_back(converter_for({Mode::auto_})(normal));
    EXPECT_EQ(convert_designations(values), expected);
    EXPECT_EQ(convert_designations(values | std::views::transform([](const std::string& v) { return v; })), expected);
}

// Long lists converted on several threads at once, some of which find the kept threads busy and start their own,
// and again in a child process, which has none of its parent's threads: each gives what one value after another
// gives, and the child ends.
TEST(ConvertDesignationsTest, LongListsAtOnceAndAfterFork) {
    // 100000 values with 60000 distinct normal forms; a third of the values carry a trailing
    // blank.
    std::vector<std::string> values;
    for (int i = 0; i < 100000; ++i)
        values.push_back(std::to_string((i * 7919) % 60000) + (i % 3 == 0 ? " " : ""));
    std::vector<ConversionResult> expected;
    for (const std::string& normal : unique_preserve(values))
        expected.push_back(converter_for({Mode::auto_})(normal));
    ASSERT_EQ(convert_designations(values), expected);  // the threads are kept from here on

    // An array of bool gives each thread a separate object to write, so the writes do not
    // conflict. A vector<bool> packs its elements into shared words and could not be walked by
    // bool& either.
    std::array<bool, 4> same{};
    std::vector<std::thread> callers;
    // The captured is_same refers to the array element itself, so it stays valid after the loop
    // moves on. The callers share values and expected but just read them.
    for (bool& is_same : same)
        callers.emplace_back([&] { is_same = convert_designations(values) == expected; });
    // Joining makes the threads' writes visible before same is read. It also has to happen before
    // the vector goes, since destroying a thread that was not joined ends the program.
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(same, (std::array<bool, 4>{true, true, true, true}));

    // The child starts with the calling thread alone, although its memory is a copy of the
    // parent's at this moment.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Converts twice, so the child also has to manage a call that follows its own first one.
        // No gtest check is used here: a failure noted in the child's memory would not reach the
        // parent, so the answer travels in the exit code.
        const bool child_same = convert_designations(values) == expected && convert_designations(values) == expected;
        // Leaving by exit also keeps the child from returning into gtest and running the remaining
        // tests a second time.
        std::exit(child_same ? 0 : 1);  // ends the child's own threads on the way out
    }
    int status = 0;
    // Waits until the child has ended, so a child stuck at its exit shows as a test that does not
    // finish.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning just for a child that ended by itself, so this is settled before
    // the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A batch's list reads like the vector it converts to, and copies are equal and of their own.
TEST(ConvertDesignationsTest, ResultListCopiesAndConverts) {
    std::vector<std::string> values;
    // The last 20000 values repeat the first 20000, hence the 50000 results expected below.
    for (int i = 0; i < 70000; ++i)
        values.push_back(std::to_string(i % 50000));
    ResultList list = convert_designations(values);
    ASSERT_EQ(list.size(), 50000U);
    // The copy is made first, because the next line moves the list's contents out and list is not
    // read again.
    ResultList copy = list;
    const std::vector<ConversionResult> moved = std::move(list);
    EXPECT_EQ(copy, moved);
    // Converting the named copy must leave it intact, as the lines below go on reading it.
    EXPECT_EQ(std::vector<ConversionResult>(copy), moved);
    EXPECT_EQ(copy.front(), moved.front());
    EXPECT_EQ(copy.back(), moved.back());
    EXPECT_EQ(copy.span().size(), moved.size());
    // Changes the copy to show that it shares no elements with the results moved out of the
    // original. The next line converts the first value, "0", afresh instead of trusting a stored
    // result.
    copy[0].output_text = "changed";
    EXPECT_EQ(moved[0].output_text, converter_for({})(values[0]).output_text);
    // Assigning an empty list must drop the 50000 results the copy held.
    copy = ResultList();
    EXPECT_TRUE(copy.empty());
}

// The note cell of every kind of message and note, in both languages: English words all but the checks'
// reasons, the message of an empty input and the note on small numbers, which stay German with their double
// full stops.
TEST(NoteCellTest, EveryMessageInBothLanguages) {
    using mpc_packed::RuleSet;
    struct Case {
        mpc_packed::ConversionResult result;
        std::string_view german;
        std::string_view english;
    };
    // The converters are called directly, because a batch would drop the blank input and give no
    // result to look at. "3138 T-1" appears twice: an error under the default rules, a success
    // with an extra note under the extended ones. Its survey reason is the one check reason in
    // this table that the English cell translates. 15396336 is 620000 + 62^4, the first number
    // beyond the tilde form with four base-62 digits.
    const Case cases[] = {
        {mpc_packed::convert_auto("K07Tf8A"), "Umwandlung erfolgreich.", "Conversion successful."},
        {mpc_packed::convert_auto("12345"),
         "Packed und ungepackt sind hier identisch. | Zahl unter 100000: packed und ungepackt sehen identisch aus.",
         "Packed and unpacked are identical here. | Zahl unter 100000: packed und ungepackt sehen identisch aus."},
        {mpc_packed::convert_force_pack("K07Tf8A"), "Eingabe war bereits packed; unverändert ausgegeben.",
         "Input was already packed; returned unchanged."},
        {mpc_packed::convert_force_unpack("2007 TA418"), "Eingabe war bereits ungepackt; unverändert ausgegeben.",
         "Input was already unpacked; returned unchanged."},
        {mpc_packed::convert_auto("ABC1861"),
         "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
         "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | "
         "Nicht als gültige MPC packed designation behandeln.",
         "Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. "
         "unpacked check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | "
         "Do not treat as a valid MPC packed designation."},
        {mpc_packed::convert_force_pack("15396336"),
         "Nicht sicher packbar. Unpacked-Prüfung: Nummer 15396336 ist größer als der vierstellige "
         "Tilde-Base62-Bereich.. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. | "
         "Nicht als gültige MPC packed designation behandeln.",
         "Not safely packable. unpacked check: Nummer 15396336 ist größer als der vierstellige "
         "Tilde-Base62-Bereich.. packed check: Eingabe ist keine bekannte packed designation.. | "
         "Do not treat as a valid MPC packed designation."},
        {mpc_packed::convert_force_unpack("3138 T-1"),
         "Nicht sicher entpackbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
         "Unpacked-Prüfung: Eingabe ist eine Durchmusterungsbezeichnung (P-L, T-1, T-2, T-3), keine "
         "Kleinplanetennummer mit Namen; die erweiterten MPC-Formen wandeln sie um.. | "
         "Nicht als gültige MPC packed designation behandeln.",
         "Not safely unpackable. packed check: Eingabe ist keine bekannte packed designation.. "
         "unpacked check: Input is a survey designation (P-L, T-1, T-2, T-3), not a minor-planet number with a "
         "name; the extended MPC forms convert it.. | Do not treat as a valid MPC packed designation."},
        {mpc_packed::convert_auto("3138 T-1", RuleSet::extended), "Umwandlung erfolgreich. | Erweiterte MPC-Form.",
         "Conversion successful. | Extended MPC form."},
        {mpc_packed::convert_auto(" \t"), "Leere Eingabe.", "Leere Eingabe."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.german);
        // Columns count from 0, so 5 is the sixth, the note. Its cell joins the message and the
        // notes with " | ".
        EXPECT_EQ(cell_text(c.result, 5, mpc_io::Language::de), c.german);
        EXPECT_EQ(cell_text(c.result, 5, mpc_io::Language::en), c.english);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Result table

TEST(OutputColumnsTest, OnlyEnSelectsEnglish) {
    EXPECT_EQ(as_vector(output_columns(mpc_io::Language::en)),
              (std::vector<std::string_view>{"Input", "Status", "Direction", "Object type", "Output", "Note"}));
    // Unknown, empty or differently written language names are no error; they fall back to German.
    // The match is exact, so "EN" and "en " fall back too.
    for (const std::string_view lang : {"de", "fr", "", "EN", "en ", "english"}) {
        SCOPED_TRACE(lang);
        EXPECT_EQ(as_vector(output_columns(mpc_io::parse_language(lang))),
                  (std::vector<std::string_view>{"Eingabe", "Status", "Richtung", "Objektart", "Ausgabe", "Hinweis"}));
    }
}

TEST(DisplayRowsTest, ObjectTypesInBothLanguages) {
    struct Case {
        std::string_view input;
        std::string_view german;
        std::string_view english;
    };
    // Packed and unpacked inputs are mixed, since the type belongs to the object and not to the
    // direction of conversion. An error has no type, and its cell is empty in both languages.
    const Case cases[] = {
        {"00001", "nummerierter Kleinplanet", "numbered minor planet"},
        {"K07Tf8A", "provisorischer Kleinplanet", "provisional minor planet"},
        {"C/2023 S3", "Komet", "comet"},
        {"0067P", "nummerierter periodischer Komet", "numbered periodic comet"},
        {"J013S", "Planetensatellit", "planetary satellite"},
        {"ABC1861", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto results = convert_designations(std::vector<std::string>{std::string(c.input)});
        ASSERT_EQ(results.size(), 1U);
        // The cell is looked up by its heading, and the headings differ by language, so each line
        // uses the name from its own table.
        EXPECT_EQ(row_value(display_rows(results, mpc_io::Language::de).at(0), "Objektart"), c.german);
        EXPECT_EQ(row_value(display_rows(results, mpc_io::Language::en).at(0), "Object type"), c.english);
    }
}

TEST(DisplayRowsTest, EnglishAmbiguousRow) {
    const auto results = convert_designations(std::vector<std::string>{"12345"}, {Mode::auto_});
    const auto rows = display_rows(results, mpc_io::Language::en);
    ASSERT_EQ(rows.size(), 1U);
    // Status and direction keep their codes in the English table. An ambiguous result still has a
    // direction and an output, unlike an error.
    const Row expected = {
        {"Input", "12345"},
        {"Status", "ambiguous"},
        {"Direction", "unpack"},
        {"Object type", "numbered minor planet"},
        {"Output", "12345"},
        {"Note",
         "Packed and unpacked are identical here. | Zahl unter 100000: packed und ungepackt sehen identisch aus."},
    };
    EXPECT_EQ(rows[0], expected);
}

TEST(DisplayRowsTest, EnglishErrorRowInEachMode) {
    // The reasons stand in the order in which the checks are named, with the packed one first in
    // the automatic and the unpack mode. Each reason brings its own full stop and the frame adds
    // one, which gives "designation.. unpacked check:".
    const std::string reasons_packed_first = std::string("packed check: ") + std::string(NOT_PACKED) +
                                             ". unpacked check: " + std::string(NOT_UNPACKED) + ".";
    // Packing names the checks the other way round, starting with the unpacked form.
    const std::string reasons_unpacked_first = std::string("unpacked check: ") + std::string(NOT_UNPACKED) +
                                               ". packed check: " + std::string(NOT_PACKED) + ".";
    constexpr std::string_view tail = " | Do not treat as a valid MPC packed designation.";
    struct Case {
        Mode mode;
        std::string note;
    };
    const Case cases[] = {
        {Mode::auto_, "Not safely convertible. " + reasons_packed_first + std::string(tail)},
        {Mode::pack, "Not safely packable. " + reasons_unpacked_first + std::string(tail)},
        {Mode::unpack, "Not safely unpackable. " + reasons_packed_first + std::string(tail)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(mpc_packed::mode_name(c.mode));
        // The value is padded on purpose: the row must show the normal form "ABC1861" even for an
        // error.
        const auto results = convert_designations(std::vector<std::string>{" ABC1861 "}, {c.mode});
        const auto rows = display_rows(results, mpc_io::Language::en);
        ASSERT_EQ(rows.size(), 1U);
        const Row expected = {
            {"Input", "ABC1861"}, {"Status", "error"}, {"Direction", ""},
            {"Object type", ""},  {"Output", ""},      {"Note", c.note},
        };
        EXPECT_EQ(rows[0], expected);
    }
}

// Results of every kind: converted both ways, ambiguous, already in the wanted form, and errors of all modes.
std::vector<ConversionResult> mixed_results() {
    std::vector<ConversionResult> results;
    // Each mode gets a batch of its own, as one batch keeps a text once. Eight distinct inputs in
    // three modes give 24 results, with the same input standing three times among them.
    for (const Mode mode : {Mode::auto_, Mode::pack, Mode::unpack}) {
        auto batch = convert_designations(
            std::vector<std::string>{"K07Tf8A", "2007 TA418", "12345", "67P", "0067P", "J013S", "ABC1861", "00000"},
            {mode});
        // The batch is discarded at the end of each round, so its results can be moved out instead
        // of copied.
        for (auto& result : batch)
            results.push_back(std::move(result));
    }
    return results;
}

TEST(DisplayRowsTest, GermanRowsAreTheInternalValues) {
    const auto results = mixed_results();
    for (const std::string_view lang : {"de", "fr", "", "EN"}) {
        SCOPED_TRACE(lang);
        const auto rows = display_rows(results, mpc_io::parse_language(lang));
        ASSERT_EQ(rows.size(), results.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE(results[r].input_text);
            const auto internal = mpc_packed::result_to_row(results[r]);
            // Stops the test if the headings differ, because the loop below indexes six cells and
            // needs them to be there.
            ASSERT_EQ(keys_of(rows[r]), as_vector(COLUMNS_DE));
            for (std::size_t i = 0; i < 6; ++i) {
                // Ties the two key lists together by position: display column i has to show the
                // value stored under internal column i.
                EXPECT_EQ(rows[r][i].value, row_value(internal, INTERNAL_COLUMNS[i]));
                // A cell fetched alone must equal the one in the full row, so the two ways of
                // reading a table cannot drift apart.
                EXPECT_EQ(cell_text(results[r], i, mpc_io::parse_language(lang)), rows[r][i].value);
            }
        }
    }
}

TEST(DisplayRowsTest, EnglishRowsTranslateOnlyObjectTypeAndNote) {
    const auto results = mixed_results();
    const auto rows = display_rows(results, mpc_io::Language::en);
    ASSERT_EQ(rows.size(), results.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(results[r].input_text);
        const auto internal = mpc_packed::result_to_row(results[r]);
        ASSERT_EQ(keys_of(rows[r]), as_vector(COLUMNS_EN));
        // The internal row has German keys whatever the display language, hence the different
        // names on the two sides. The object type is left out here because its translation has its
        // own test above.
        EXPECT_EQ(row_value(rows[r], "Input"), row_value(internal, "Eingabe"));
        EXPECT_EQ(row_value(rows[r], "Status"), row_value(internal, "Status"));
        EXPECT_EQ(row_value(rows[r], "Direction"), row_value(internal, "Richtung"));
        EXPECT_EQ(row_value(rows[r], "Output"), row_value(internal, "Ausgabe"));
        EXPECT_EQ(row_value(rows[r], "Note"), mpc_packed::joined_note(results[r], mpc_io::Language::en));
        // Covers all six columns, the translated ones included, for the single-cell path.
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(cell_text(results[r], i, mpc_io::Language::en), rows[r][i].value);
    }
}

TEST(RowsFromResultsTest, GermanIsTheInternalRowEnglishHasSixInternalKeys) {
    const auto results = mixed_results();
    const auto german = rows_from_results(results);
    const auto english = rows_from_results(results, mpc_io::Language::en);
    ASSERT_EQ(german.size(), results.size());
    ASSERT_EQ(english.size(), results.size());
    for (std::size_t r = 0; r < results.size(); ++r) {
        SCOPED_TRACE(results[r].input_text);
        // The German form is compared as a whole row, with every key and value the internal row
        // has.
        EXPECT_EQ(german[r], mpc_packed::result_to_row(results[r]));
        // Unlike display_rows(), the English form keeps the internal keys instead of English
        // headings. Just the keys and their order are checked here.
        EXPECT_EQ(keys_of(english[r]), as_vector(INTERNAL_COLUMNS));
    }
}

TEST(DisplayRowsTest, DefaultLanguageIsGerman) {
    const auto results = mixed_results();
    // Pins the default argument: a caller who names no language gets the German table.
    EXPECT_EQ(display_rows(results), display_rows(results, mpc_io::Language::de));
}

TEST(DisplayRowsTest, NoResultsNoRows) {
    const std::vector<ConversionResult> none;
    // An empty result list gives no rows at all, not even one for the headings.
    for (const std::string_view lang : {"de", "en"}) {
        EXPECT_TRUE(display_rows(none, mpc_io::parse_language(lang)).empty());
        EXPECT_TRUE(rows_from_results(none, mpc_io::parse_language(lang)).empty());
    }
}

}  // namespace
}  // namespace mpc_io
