// The conversion modes, the order of the two recogniser chains, the result record and its internal row.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "expect.hpp"
#include "mpc_packed/codec.hpp"
#include "mpc_packed/detail/result_builder.hpp"
#include "mpc_packed/detail/rows.hpp"

namespace mpc_packed {

// GoogleTest finds this printer through the namespace of its argument. That search does not look
// into the unnamed namespace below, so the function has to stand outside it. A failed comparison
// then shows entries such as Status="ok".
[[maybe_unused]] static void PrintTo(const RowEntry& e, std::ostream* os) {
    *os << e.key << "=\"" << e.value << '"';
}

namespace {

using Mode = ConversionResult (*)(std::string_view);
using Chain = Expected<ConversionResult> (*)(std::string_view);

// These two texts are what a chain ends with when no row takes the text and no final row gave its
// own reason. They are written out here so that a change of the wording is noticed.
constexpr std::string_view NOT_PACKED = "Eingabe ist keine bekannte packed designation.";
constexpr std::string_view NOT_PACKABLE = "Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.";

// What a mode returns when neither chain converts the text: the untrimmed input, the status, the message and the
// warning note; everything else empty.
Shown failure(std::string_view input, std::string_view message) {
    // The input goes in exactly as typed, blanks included. Direction, object type and both forms
    // stay empty because no row has set them.
    return result(input, "", {}, {}, {}, {}, STATUS_ERROR, message, {NOTE_NOT_PACKED});
}

// What a mode returns for a text of white space only: no note.
Shown empty_input(std::string_view input) {
    // Differs from failure() in the message and in having no note, so a blank text is not
    // described as an invalid designation.
    return result(input, "", {}, {}, {}, {}, STATUS_ERROR, MSG_EMPTY);
}

// Which row takes a text decides its labels. Rows whose patterns overlap show the order: the unpack chain runs
// before the pack chain (1234P, 12345), the satellite row before the comet and number rows (P 5), and a small last
// letter makes a comet where a capital makes a minor planet (K07Tf8a).
TEST(AutoModeTest, TheRowThatTakesTheTextSetsTheLabels) {
    struct Case {
        std::string_view input;
        std::string_view output;
        Term direction;
        Term object_type;
        Term input_form;
    };
    // Some of the numbers by hand: in C3456 the C stands for 12, giving 12 * 10000 + 3456 =
    // 123456. After a tilde come four base 62 digits counted from 620000, so ~0100 is 620000 + 62
    // * 62 = 623844. In K07Tf8A the f stands for 41, and 41 * 10 + 8 = 418 is the number in 2007
    // TA418.
    const Case cases[] = {
        {"00001", "1", DIRECTION_UNPACK, TYPE_NUMBERED_MINOR, FORM_PACKED},
        {"C3456", "123456", DIRECTION_UNPACK, TYPE_NUMBERED_MINOR, FORM_PACKED},
        {"~0100", "623844", DIRECTION_UNPACK, TYPE_NUMBERED_MINOR, FORM_PACKED},
        {"1491", "01491", DIRECTION_PACK, TYPE_NUMBERED_MINOR, FORM_UNPACKED},
        {"800000", "~0kpE", DIRECTION_PACK, TYPE_NUMBERED_MINOR, FORM_UNPACKED},
        {"~0kpE", "800000", DIRECTION_UNPACK, TYPE_NUMBERED_MINOR, FORM_PACKED},
        {"1500000", "~3gvY", DIRECTION_PACK, TYPE_NUMBERED_MINOR, FORM_UNPACKED},
        {"~3gvY", "1500000", DIRECTION_UNPACK, TYPE_NUMBERED_MINOR, FORM_PACKED},
        {"67 P", "00067", DIRECTION_PACK, TYPE_NUMBERED_MINOR, FORM_UNPACKED},
        {"K07Tf8A", "2007 TA418", DIRECTION_UNPACK, TYPE_PROVISIONAL_MINOR, FORM_PACKED},
        {"2007 TA418", "K07Tf8A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR, FORM_UNPACKED},
        {"K20RB8X", "2020 RX118", DIRECTION_UNPACK, TYPE_PROVISIONAL_MINOR, FORM_PACKED},
        {"K07Tf8a", "2007 T418-A", DIRECTION_UNPACK, TYPE_COMET, FORM_PACKED},
        {"C/2023 S3", "CK23S030", DIRECTION_PACK, TYPE_COMET, FORM_UNPACKED},
        {"CK23S030", "C/2023 S3", DIRECTION_UNPACK, TYPE_COMET, FORM_PACKED},
        {"0067P", "67P", DIRECTION_UNPACK, TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
        {"67P", "0067P", DIRECTION_PACK, TYPE_NUMBERED_COMET, FORM_UNPACKED},
        {"1234P", "1234P", DIRECTION_UNPACK, TYPE_NUMBERED_COMET, FORM_PACKED_COMET_NUMBER},
        {"J013S", "Jupiter XIII", DIRECTION_UNPACK, TYPE_SATELLITE, FORM_PACKED_SATELLITE},
        {"Jupiter XIII", "J013S", DIRECTION_PACK, TYPE_SATELLITE, FORM_UNPACKED},
        {"P 5", "P005S", DIRECTION_PACK, TYPE_SATELLITE, FORM_UNPACKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The output form is not listed because it follows from the direction: packing gives
        // packed, unpacking gives unpacked. The special packed forms of comet numbers and
        // satellites appear as input forms only.
        const Term output_form = c.direction == DIRECTION_PACK ? Term(FORM_PACKED) : Term(FORM_UNPACKED);
        const ConversionResult r = convert_auto(c.input);
        // Compares the whole record, so a text taken by the wrong row fails on its labels even
        // when the output happens to be right, as it could for 1234P.
        EXPECT_EQ(r, result(c.input, c.output, c.direction, c.object_type, c.input_form, output_form, STATUS_OK,
                            MSG_SUCCESS));
        EXPECT_TRUE(r.ok());
    }
}

TEST(AutoModeTest, FiveDigitsWithoutLeadingZeroAreAmbiguous) {
    // The numbers 10000 to 99999 are written the same in both forms. With a leading zero the text
    // can only be the packed one: 00001 unpacks to 1 and is not ambiguous.
    const Shown ambiguous = result("12345", "12345", DIRECTION_UNPACK, TYPE_NUMBERED_MINOR, FORM_PACKED, FORM_UNPACKED,
                                   STATUS_AMBIGUOUS, MSG_AMBIGUOUS, {NOTE_AMBIGUOUS_NUMBER});
    EXPECT_EQ(convert_auto("12345"), ambiguous);
    // An ambiguous result still counts as converted, so a caller that looks at ok() alone does not
    // see the difference.
    EXPECT_TRUE(convert_auto("12345").ok());
    EXPECT_EQ(convert_force_unpack("12345"), ambiguous);
    // The pack chain takes plain digits before the unpack chain is asked.
    EXPECT_EQ(convert_force_pack("12345"), result("12345", "12345", DIRECTION_PACK, TYPE_NUMBERED_MINOR, FORM_UNPACKED,
                                                  FORM_PACKED, STATUS_OK, MSG_SUCCESS));
}

// When neither chain converts a text, the message quotes both reasons, each followed by the template's own full
// stop; the packed reason is always the unpack chain's message.
TEST(ModesTest, FailuresQuoteBothChains) {
    // `mode_name` serves the trace only, because a function pointer would not tell a reader which
    // mode failed.
    struct Case {
        std::string_view mode_name;
        Mode mode;
        std::string_view input;
        std::string_view message;
    };
    // Auto and unpack quote the packed check first, pack quotes the unpacked check first. The
    // limit behind 15396336: four base 62 digits hold 62^4 = 14776336 values counted from 620000,
    // so 15396335 is the last number that fits and this is the first that does not.
    const Case cases[] = {
        {"auto", convert_auto, "ABC1861",
         "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
         "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.."},
        {"pack", convert_force_pack, "ABC1861",
         "Nicht sicher packbar. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. "
         "Packed-Prüfung: Eingabe ist keine bekannte packed designation.."},
        {"unpack", convert_force_unpack, "ABC1861",
         "Nicht sicher entpackbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
         "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.."},
        // The final number rows end both chains with their own reasons.
        {"auto", convert_auto, "00000",
         "Nicht sicher umwandelbar. Packed-Prüfung: 00000 ist keine gültige permanente Kleinplanetennummer.. "
         "Unpacked-Prüfung: Kleinplanetennummern beginnen bei 1.."},
        {"pack", convert_force_pack, "00000",
         "Nicht sicher packbar. Unpacked-Prüfung: Kleinplanetennummern beginnen bei 1.. "
         "Packed-Prüfung: 00000 ist keine gültige permanente Kleinplanetennummer.."},
        {"unpack", convert_force_unpack, "00000",
         "Nicht sicher entpackbar. Packed-Prüfung: 00000 ist keine gültige permanente Kleinplanetennummer.. "
         "Unpacked-Prüfung: Kleinplanetennummern beginnen bei 1.."},
        {"pack", convert_force_pack, "(0)",
         "Nicht sicher packbar. Unpacked-Prüfung: Kleinplanetennummern beginnen bei 1.. "
         "Packed-Prüfung: Eingabe ist keine bekannte packed designation.."},
        {"unpack", convert_force_unpack, "15396336",
         "Nicht sicher entpackbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
         "Unpacked-Prüfung: Nummer 15396336 ist größer als der vierstellige Tilde-Base62-Bereich.."},
        // Passing rows drop their reasons (a zero comet number, a satellite number 0).
        {"auto", convert_auto, "0000P",
         "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
         "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.."},
        {"auto", convert_auto, "Mars 0",
         "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
         "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.."},
        // A failing text keeps the blanks around it.
        {"auto", convert_auto, " ABC1861 ",
         "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
         "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.."},
        {"pack", convert_force_pack, "\tABC1861\n",
         "Nicht sicher packbar. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. "
         "Packed-Prüfung: Eingabe ist keine bekannte packed designation.."},
    };
    for (const Case& c : cases) {
        // The quotes around the input make leading and trailing blanks visible in the trace.
        SCOPED_TRACE(std::string(c.mode_name) + " \"" + std::string(c.input) + "\"");
        const ConversionResult r = c.mode(c.input);
        // failure() is given the same untrimmed input, so a mode that trimmed a failing text would
        // fail the last two cases.
        EXPECT_EQ(r, failure(c.input, c.message));
        EXPECT_FALSE(r.ok());
    }
}

TEST(ModesTest, BlankInputIsEmpty) {
    const std::pair<std::string_view, Mode> modes[] = {
        {"auto", convert_auto}, {"pack", convert_force_pack}, {"unpack", convert_force_unpack}};
    for (const auto& [name, mode] : modes) {
        // No-break space, ideographic space and line separator count as white space too, so a text
        // made of them is empty and not merely unknown.
        for (const std::string_view input : {"", "   ", "\t\r\n\v\f", "\u00A0\u3000\u2028"}) {
            SCOPED_TRACE(std::string(name) + " \"" + std::string(input) + "\"");
            // The blanks are kept as input text; being empty does not turn the input into "".
            EXPECT_EQ(mode(input), empty_input(input));
        }
    }
}

// Force-pack of a packed text, and force-unpack of an unpacked one, return the trimmed text unchanged with the
// other chain's labels.
TEST(ModesTest, AlreadyInTheRequestedForm) {
    // `want` serves twice: its input text is handed to the mode, and the whole record is what must
    // come back.
    struct Case {
        std::string_view mode_name;
        Mode mode;
        Shown want;
    };
    // Both forms are the same here, while the direction is the requested one. The labels are
    // plainer than in auto mode: 0067P is reported as FORM_PACKED, not as
    // FORM_PACKED_COMET_NUMBER. Only the output is trimmed: " K07Tf8A " stays as input, unlike in
    // a result that was really converted.
    const Case cases[] = {
        {"pack", convert_force_pack,
         result("K07Tf8A", "K07Tf8A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR, FORM_PACKED, FORM_PACKED, STATUS_OK,
                MSG_ALREADY_PACKED)},
        {"pack", convert_force_pack,
         result("0067P", "0067P", DIRECTION_PACK, TYPE_NUMBERED_COMET, FORM_PACKED, FORM_PACKED, STATUS_OK,
                MSG_ALREADY_PACKED)},
        {"pack", convert_force_pack,
         result("J013S", "J013S", DIRECTION_PACK, TYPE_SATELLITE, FORM_PACKED, FORM_PACKED, STATUS_OK,
                MSG_ALREADY_PACKED)},
        {"pack", convert_force_pack,
         result(" K07Tf8A ", "K07Tf8A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR, FORM_PACKED, FORM_PACKED, STATUS_OK,
                MSG_ALREADY_PACKED)},
        {"unpack", convert_force_unpack,
         result("67P", "67P", DIRECTION_UNPACK, TYPE_NUMBERED_COMET, FORM_UNPACKED, FORM_UNPACKED, STATUS_OK,
                MSG_ALREADY_UNPACKED)},
        {"unpack", convert_force_unpack,
         result("2007 TA418", "2007 TA418", DIRECTION_UNPACK, TYPE_PROVISIONAL_MINOR, FORM_UNPACKED, FORM_UNPACKED,
                STATUS_OK, MSG_ALREADY_UNPACKED)},
        {"unpack", convert_force_unpack,
         result("P 5", "P 5", DIRECTION_UNPACK, TYPE_SATELLITE, FORM_UNPACKED, FORM_UNPACKED, STATUS_OK,
                MSG_ALREADY_UNPACKED)},
        {"unpack", convert_force_unpack,
         result("  1491 ", "1491", DIRECTION_UNPACK, TYPE_NUMBERED_MINOR, FORM_UNPACKED, FORM_UNPACKED, STATUS_OK,
                MSG_ALREADY_UNPACKED)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode_name) + " \"" + c.want.input + "\"");
        EXPECT_EQ(c.mode(c.want.input), c.want);
    }
}

// A text in the requested direction converts as in auto mode; 00001 is packed as the number 1 (the pack chain
// runs first), not reported as already packed.
TEST(ModesTest, ForcedModesConvertTextsOfTheirDirection) {
    struct Case {
        std::string_view mode_name;
        Mode mode;
        Shown want;
    };
    // The text 00001 shows the order of the chains. Packing reads it as the number 1 and writes
    // five digits again, so the output equals the input but the message is success; unpacking the
    // same text gives 1.
    const Case cases[] = {
        {"pack", convert_force_pack,
         result("00001", "00001", DIRECTION_PACK, TYPE_NUMBERED_MINOR, FORM_UNPACKED, FORM_PACKED, STATUS_OK,
                MSG_SUCCESS)},
        {"pack", convert_force_pack,
         result("1491", "01491", DIRECTION_PACK, TYPE_NUMBERED_MINOR, FORM_UNPACKED, FORM_PACKED, STATUS_OK,
                MSG_SUCCESS)},
        {"pack", convert_force_pack,
         result("2007 TA418", "K07Tf8A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR, FORM_UNPACKED, FORM_PACKED, STATUS_OK,
                MSG_SUCCESS)},
        {"unpack", convert_force_unpack,
         result("00001", "1", DIRECTION_UNPACK, TYPE_NUMBERED_MINOR, FORM_PACKED, FORM_UNPACKED, STATUS_OK,
                MSG_SUCCESS)},
        {"unpack", convert_force_unpack,
         result("K07Tf8A", "2007 TA418", DIRECTION_UNPACK, TYPE_PROVISIONAL_MINOR, FORM_PACKED, FORM_UNPACKED,
                STATUS_OK, MSG_SUCCESS)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode_name) + " \"" + c.want.input + "\"");
        EXPECT_EQ(c.mode(c.want.input), c.want);
    }
}

// A converted result carries the trimmed input; inner white space stays as typed.
TEST(ModesTest, ConvertedResultsCarryTheTrimmedInput) {
    EXPECT_EQ(convert_auto("  1491  "), result("1491", "01491", DIRECTION_PACK, TYPE_NUMBERED_MINOR, FORM_UNPACKED,
                                               FORM_PACKED, STATUS_OK, MSG_SUCCESS));
    // Tabs and line ends are trimmed like blanks, in a forced mode as in auto mode.
    EXPECT_EQ(convert_force_unpack("\tK07Tf8A\n"),
              result("K07Tf8A", "2007 TA418", DIRECTION_UNPACK, TYPE_PROVISIONAL_MINOR, FORM_PACKED, FORM_UNPACKED,
                     STATUS_OK, MSG_SUCCESS));
    // Two blanks between year and letters are accepted, and the output is the same as for one.
    // Only the blanks around the text disappear from `input_text`.
    const ConversionResult inner = convert_auto(" 2007  TA418 ");
    EXPECT_EQ(inner.input_text, "2007  TA418");
    EXPECT_EQ(inner.output_text, "K07Tf8A");
}

// The chains called directly: the text as handed in is what the result carries, and a final row's error ends the
// chain while a passing row's error gives way to the chain's own final message.
TEST(ChainsTest, DirectCalls) {
    // A chain accepts blanks around the text but reports the input with them, whereas a mode
    // reports a converted input trimmed. Code that calls a chain directly has to expect the
    // untrimmed text.
    const Expected<ConversionResult> unpacked = unpack_packed(" 00001 ");
    // Stops the test before an Expected without a value is dereferenced below, and prints the
    // reason.
    ASSERT_TRUE(unpacked) << unpacked.error().message();
    EXPECT_EQ(*unpacked, result(" 00001 ", "1", DIRECTION_UNPACK, TYPE_NUMBERED_MINOR, FORM_PACKED, FORM_UNPACKED,
                                STATUS_OK, MSG_SUCCESS));
    const Expected<ConversionResult> packed = pack_unpacked("\t1491 ");
    ASSERT_TRUE(packed) << packed.error().message();
    EXPECT_EQ(*packed, result("\t1491 ", "01491", DIRECTION_PACK, TYPE_NUMBERED_MINOR, FORM_UNPACKED, FORM_PACKED,
                              STATUS_OK, MSG_SUCCESS));
}

TEST(ChainsTest, Errors) {
    struct Case {
        std::string_view chain_name;
        Chain chain;
        std::string_view input;
        std::string_view error;
    };
    // The same text can fail for different reasons: 00000 is refused by a final row of each chain
    // with that row's own words. The number 620 in the two last cases is one too high for the two
    // characters that hold it: z stands for 61, and 61 * 10 + 9 = 619.
    const Case cases[] = {
        {"unpack", unpack_packed, "", "Leere Eingabe."},
        {"unpack", unpack_packed, " \u3000", "Leere Eingabe."},
        {"pack", pack_unpacked, "", "Leere Eingabe."},
        {"pack", pack_unpacked, "\t", "Leere Eingabe."},
        {"unpack", unpack_packed, "ABC1861", NOT_PACKED},
        {"pack", pack_unpacked, "ABC1861", NOT_PACKABLE},
        {"unpack", unpack_packed, "2007 TA418", NOT_PACKED},
        {"pack", pack_unpacked, "K07Tf8A", NOT_PACKABLE},
        // Final rows.
        {"unpack", unpack_packed, "00000", "00000 ist keine gültige permanente Kleinplanetennummer."},
        {"pack", pack_unpacked, "00000", "Kleinplanetennummern beginnen bei 1."},
        {"pack", pack_unpacked, "0 Foo", "Kleinplanetennummern beginnen bei 1."},
        {"pack", pack_unpacked, "1500000000",
         "Nummer 1500000000 ist größer als der vierstellige Tilde-Base62-Bereich."},
        // Passing rows.
        {"unpack", unpack_packed, "0000P", NOT_PACKED},
        {"unpack", unpack_packed, "J000S", NOT_PACKED},
        {"pack", pack_unpacked, "0067P", NOT_PACKABLE},
        {"pack", pack_unpacked, "Mars 0", NOT_PACKABLE},
        {"pack", pack_unpacked, "C/2023 S620", NOT_PACKABLE},
        {"pack", pack_unpacked, "2007 TA620", NOT_PACKABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chain_name) + " \"" + std::string(c.input) + "\"");
        // Compares the text of the error, since that is what the modes quote in their own
        // messages.
        EXPECT_EQ(error_of(c.chain(c.input)), c.error);
    }
}

TEST(ConvertManyTest, OneResultPerNonBlankLineInOrder) {
    // Three of the seven lines are blank: the empty one, the two spaces and the no-break space.
    // They leave no empty result behind, so the index of a result is not the index of its line.
    const std::vector<std::string> lines = {"1491", "", "  ", "K07Tf8A", " 1491 ", "ABC1861", "\u00A0"};
    const std::vector<ConversionResult> results = convert_many(lines);
    // Has to end the test when it fails, because the lines below index the vector without a check.
    ASSERT_EQ(results.size(), 4u);
    // Repeats are converted again, each from its own untrimmed line.
    EXPECT_EQ(results[0], convert_auto("1491"));
    EXPECT_EQ(results[1], convert_auto("K07Tf8A"));
    EXPECT_EQ(results[2], convert_auto(" 1491 "));
    // The repeated 1491 is not dropped as a duplicate; it gives a full result of its own.
    EXPECT_EQ(results[2].output_text, "01491");
    EXPECT_EQ(results[3], convert_auto("ABC1861"));

    // The views point into `lines`, which must outlive them. Handing over views must give the same
    // results as handing over strings.
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    EXPECT_EQ(convert_many(views), results);
    EXPECT_TRUE(convert_many(std::vector<std::string>{}).empty());
}

TEST(ConvertManyTest, FailingLinesKeepTheirWhiteSpace) {
    // A failing line keeps its blank and its tab, although a line that converts is reported
    // trimmed.
    const std::vector<std::string> lines = {" ABC1861\t"};
    const std::vector<ConversionResult> results = convert_many(lines);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].input_text, " ABC1861\t");
}

TEST(ResultRowTest, EntriesInOrder) {
    // The order of the entries is compared too, so moving a column fails the test. The row carries
    // the German texts.
    EXPECT_EQ(result_to_row(convert_auto("1491")), (Row{{"Eingabe", "1491"},
                                                        {"Status", "ok"},
                                                        {"Richtung", "pack"},
                                                        {"Objektart", "nummerierter Kleinplanet"},
                                                        {"Eingabeform", "unpacked"},
                                                        {"Ausgabeform", "packed"},
                                                        {"Ausgabe", "01491"},
                                                        {"Hinweis", "Umwandlung erfolgreich."}}));
    // A blank input still gives all eight entries, with empty text where nothing is known. Every
    // row therefore has the same columns.
    EXPECT_EQ(result_to_row(convert_auto("   ")), (Row{{"Eingabe", "   "},
                                                       {"Status", "error"},
                                                       {"Richtung", ""},
                                                       {"Objektart", ""},
                                                       {"Eingabeform", ""},
                                                       {"Ausgabeform", ""},
                                                       {"Ausgabe", ""},
                                                       {"Hinweis", "Leere Eingabe."}}));
}

TEST(ResultRowTest, NoteJoinsMessageAndNotes) {
    // The ambiguous result has a message and one note, which the separator " | " joins into one
    // text.
    EXPECT_EQ(joined_note(convert_auto("12345")),
              "Packed und ungepackt sind hier identisch. | Zahl unter 100000: packed und ungepackt sehen identisch "
              "aus.");
    EXPECT_EQ(joined_note(convert_auto("ABC1861")),
              "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
              "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als gültige "
              "MPC packed designation behandeln.");

    // The notes follow the message, each after " | "; a result without a message leaves no separator in front
    // of its first note. The quoted values of a reason are filled in, in both languages.
    struct Case {
        Message message;
        NoteList notes;
        std::string_view german;
        std::string_view english;
    };
    const Case cases[] = {
        {MSG_SUCCESS, {}, "Umwandlung erfolgreich.", "Conversion successful."},
        {MSG_SUCCESS,
         {NOTE_EXTENDED},
         "Umwandlung erfolgreich. | Erweiterte MPC-Form.",
         "Conversion successful. | Extended MPC form."},
        {MSG_SUCCESS,
         {NOTE_EXTENDED, NOTE_NOT_PACKED},
         "Umwandlung erfolgreich. | Erweiterte MPC-Form. | Nicht als gültige MPC packed designation behandeln.",
         "Conversion successful. | Extended MPC form. | Do not treat as a valid MPC packed designation."},
        {{}, {NOTE_EXTENDED}, "Erweiterte MPC-Form.", "Extended MPC form."},
        {{},
         {NOTE_EXTENDED, NOTE_AMBIGUOUS_NUMBER},
         "Erweiterte MPC-Form. | Zahl unter 100000: packed und ungepackt sehen identisch aus.",
         "Extended MPC form. | Zahl unter 100000: packed und ungepackt sehen identisch aus."},
        {{}, {}, "", ""},
        {MSG_EMPTY, {}, "Leere Eingabe.", "Leere Eingabe."},
        {Message(MessageCode::not_packable, Reason::base62_width, Reason::number_above_tilde_range),
         {},
         "Nicht sicher packbar. Unpacked-Prüfung: Wert 7 passt nicht in 1 Base62-Stellen.. Packed-Prüfung: Nummer "
         "99 ist größer als der vierstellige Tilde-Base62-Bereich..",
         "Not safely packable. unpacked check: Wert 7 passt nicht in 1 Base62-Stellen.. packed check: Nummer 99 ist "
         "größer als der vierstellige Tilde-Base62-Bereich.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.german);
        // The record is filled by hand, so message and notes can be combined freely, including a
        // note without a message.
        ConversionResult r;
        r.input_text = "x";
        // The values are used up in order by the reasons: base62_width takes 7 and 1,
        // number_above_tilde_range takes the 99 that is left. The messages without reasons ignore
        // them.
        r.quoted = QuotedValues{"7", "1", "99"};
        r.message = c.message;
        r.notes = c.notes;
        EXPECT_EQ(joined_note(r), c.german);
        // The row must hold exactly what joined_note gives without a language, which is the German
        // text.
        EXPECT_EQ(row_value(result_to_row(r), "Hinweis"), c.german);
        EXPECT_EQ(joined_note(r, Language::en), c.english);
    }
}

TEST(ResultRowTest, MissingKeyGivesEmptyText) {
    // Looking up a key that the row lacks gives an empty text, so a misspelt key looks the same as
    // an empty entry.
    EXPECT_EQ(row_value(result_to_row(convert_auto("1491")), "Bemerkung"), "");
}

TEST(ResultBuilderTest, EmptyMessageBecomesSuccess) {
    // Status and message are left out here; the defaults must give an ok result with the success
    // message.
    EXPECT_EQ(_result("2007 TA418", "K07Tf8A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR, FORM_UNPACKED, FORM_PACKED),
              result("2007 TA418", "K07Tf8A", DIRECTION_PACK, TYPE_PROVISIONAL_MINOR, FORM_UNPACKED, FORM_PACKED,
                     STATUS_OK, MSG_SUCCESS));
    // An empty Message handed over explicitly is replaced as well, so this builder cannot produce
    // an ok result without a message.
    EXPECT_EQ(_result("a", "b", DIRECTION_UNPACK, TYPE_COMET, FORM_PACKED, FORM_UNPACKED, STATUS_OK, Message()),
              result("a", "b", DIRECTION_UNPACK, TYPE_COMET, FORM_PACKED, FORM_UNPACKED, STATUS_OK, MSG_SUCCESS));
}

TEST(ResultBuilderTest, GivenValuesAreCopiedUnchanged) {
    // The leading blank of " 12345" survives: the builder does not trim, so its callers decide
    // what the result shows as input.
    EXPECT_EQ(_result(" 12345", "12345", DIRECTION_UNPACK, TYPE_NUMBERED_MINOR, FORM_PACKED, FORM_UNPACKED,
                      STATUS_AMBIGUOUS, MSG_AMBIGUOUS, NoteList{NOTE_AMBIGUOUS_NUMBER}),
              result(" 12345", "12345", DIRECTION_UNPACK, TYPE_NUMBERED_MINOR, FORM_PACKED, FORM_UNPACKED,
                     STATUS_AMBIGUOUS, MSG_AMBIGUOUS, {NOTE_AMBIGUOUS_NUMBER}));
}

// The gates that let a conversion skip the rows that cannot take a text must change no result: every mode is
// compared with the chains tried row after row, over valid designations of every kind in both forms, their
// mutations and random texts (white space and digits beyond ASCII among them).
class GatedDispatchTest : public ::testing::Test {
protected:
    // Each mode beside the mode of the chains it is compared with.
    static constexpr std::pair<Mode, detail::ChainMode> MODES[] = {
        {convert_auto, detail::ChainMode::automatic},
        {convert_force_pack, detail::ChainMode::force_pack},
        {convert_force_unpack, detail::ChainMode::force_unpack}};

    // GoogleTest makes a new fixture object for each test, so each one starts from this seed and
    // its texts do not depend on which tests ran before.
    std::mt19937 random{20240613};

    // Both ends are included: uniform(0, 3) has four outcomes, and comparing it with 0 is true in
    // one case of four.
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    // Returns a copy of one entry. The pool must not be empty, or the upper bound would be -1.
    template <typename Pool>
    auto pick(const Pool& pool) {
        return pool[static_cast<std::size_t>(uniform(0, static_cast<int>(std::size(pool)) - 1))];
    }

    // One valid designation, unpacked or packed.
    std::string valid() {
        constexpr std::string_view PLANETS[] = {"Jupiter", "saturn", "Neptune", "Erde", "pluto", "J", "u"};
        // Year, half-month and sequence are drawn before the kind is chosen, also for the kinds
        // that do not use them.
        const int year = uniform(1800, 2199);
        const char half = HALF_MONTHS[static_cast<std::size_t>(uniform(0, 23))];
        const int sequence = uniform(0, 619);
        std::string unpacked;
        // Starts out holding an empty string; each branch below replaces it with what the packer
        // returns, which may be an error.
        Expected<std::string> packed = std::string();
        // The values 4 and 5 both lead to the default branch, so a third of the texts are
        // satellites and each other kind gets a sixth.
        switch (uniform(0, 5)) {
            case 0: {
                // One number in four is taken below 100000 on purpose. A draw over the whole range
                // up to 15396335 would land there in less than one case in a hundred, and the
                // five-digit forms would hardly be tried.
                const int number = uniform(0, 3) == 0 ? uniform(1, 99999) : uniform(1, 15396335);
                unpacked = std::to_string(number);
                packed = pack_minor_number(number);
                // Only the unpacked form gets brackets and a name, as in "(433) Eros". The packed
                // form was made from the number alone.
                if (uniform(0, 3) == 0) unpacked = "(" + unpacked + ") Eros";
                break;
            }
            case 1: {
                const char second = static_cast<char>('A' + uniform(0, 25));
                // A sequence of 0 is left out, so the text reads "2007 TA" and not "2007 TA0".
                unpacked = std::to_string(year) + " " + half + second + (sequence ? std::to_string(sequence) : "");
                packed = pack_provisional_minor(year, std::string(1, half), std::string(1, second), sequence);
                break;
            }
            case 2: {
                const std::string type = uniform(0, 1) ? std::string(1, pick(std::string_view("CPDX"))) : "";
                const std::string fragment = uniform(0, 3) == 0 ? std::string(1, char('a' + uniform(0, 25))) : "";
                const int number = uniform(1, 619);
                // With type C, year 2023, half-month S, number 3 and fragment b this gives "C/2023
                // S3-b". Type and fragment are optional, and each brings its own separator only
                // when it is there.
                unpacked = (type.empty() ? "" : type + "/") + std::to_string(year) + " " + half +
                           std::to_string(number) + (fragment.empty() ? "" : "-" + fragment);
                packed = pack_comet_designation(year, std::string(1, half), number, fragment, type);
                break;
            }
            case 3: {
                const int number = uniform(1, 9999);
                const std::string letter = uniform(0, 1) ? "P" : "D";
                unpacked = std::to_string(number) + letter;
                packed = pack_numbered_comet(number, letter);
                break;
            }
            default: {
                const int number = uniform(1, 999);
                // Half of the numbers are written as Roman numerals, so 13 becomes XIII.
                // Dereferencing the result relies on int_to_roman having a numeral for every
                // number from 1 to 999.
                unpacked =
                    std::string(pick(PLANETS)) + " " + (uniform(0, 1) ? *int_to_roman(number) : std::to_string(number));
                // The planet letter is drawn separately from the planet name above, so the two
                // forms need not belong to the same satellite. That does no harm, as only one of
                // them is returned.
                packed =
                    pack_satellite(std::string("JSNEP").substr(static_cast<std::size_t>(uniform(0, 4)), 1), number);
                break;
            }
        }
        // Gives the packed form in half of the cases, provided that the packer succeeded. If it
        // refused the values, the unpacked text is used instead, which the chains may then refuse
        // too.
        return uniform(0, 1) && packed ? *packed : unpacked;
    }

    // A character that designations hold or that sits at the edges of the patterns, some beyond ASCII: an
    // Arabic-Indic three, a no-break space, an em space, an e with acute.
    std::string character() {
        // Returned as a string and not as a char, because the entries beyond ASCII take two or
        // three bytes in UTF-8.
        constexpr std::string_view POOL[] = {"0", "1", "2", "5", "9",  "A",  "a",      "C",      "D",      "I",
                                             "J", "K", "L", "P", "S",  "s",  "X",      "z",      "~",      "(",
                                             ")", "/", "-", " ", "\t", "\n", "\u0663", "\u00A0", "\u2003", "\u00E9"};
        return std::string(pick(POOL));
    }

    // `text` with one character replaced, inserted or removed, or white space around it.
    std::string mutated(std::string text) {
        // The position may equal the size, which lets an insertion append to the text. The other
        // two changes therefore have to check the position first.
        const auto at = static_cast<std::size_t>(uniform(0, static_cast<int>(text.size())));
        switch (uniform(0, 3)) {
            case 0:
                // Only an ASCII byte is replaced, so that no single byte is taken out of a longer
                // character. When the position is the end or falls on such a character, the text
                // stays as it is.
                if (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) text.replace(at, 1, character());
                break;
            case 1:
                text.insert(at, character());
                break;
            case 2:
                if (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) text.erase(at, 1);
                break;
            default:
                text = character() + text + character();
                break;
        }
        return text;
    }

    // `text` written another way, which the chains may or may not still take: its letters in one case, other
    // white space inside or around it, a name or a leading zero added.
    std::string varied(std::string text) {
        constexpr std::string_view BLANKS[] = {"  ", "\t", " \t ", "\x1c"};
        constexpr std::string_view NAMES[] = {" Eros", " A", "\tx\ny", " 1", "-B"};
        // The last three branches return at once, while the first three change `text` in place and
        // reach the return at the end.
        switch (uniform(0, 5)) {
            case 0:
                // The text has to be ASCII here, since std::tolower is not defined for negative
                // char values.
                std::ranges::transform(text, text.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
                break;
            case 1:
                std::ranges::transform(text, text.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
                break;
            case 2:
                // The search goes on one character after the replaced blank. A replacement such as
                // "  " or " \t " leaves another blank there, which is replaced in turn, so longer
                // mixed runs arise too.
                for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1))
                    text.replace(at, 1, pick(BLANKS));
                break;
            case 3:
                return std::string(pick(BLANKS)) + text + std::string(pick(BLANKS));
            case 4:
                return text + std::string(pick(NAMES));
            default:
                // A leading zero can change the meaning as well as the validity: 1491 becomes
                // 01491, which is the packed form of the same number.
                return "0" + text;
        }
        return text;
    }

    // A satellite whose numeral is any run of Roman letters, canonical or not.
    std::string satellite_with_any_numeral() {
        std::string text = uniform(0, 1) ? "Saturn " : "u ";
        // One to six letters in any order and either case, so most are not numerals anyone would
        // write, such as IIX. The gates have to treat them just as the rows do.
        for (int n = uniform(1, 6); n > 0; --n)
            text += pick(std::string_view("IVXLCDMivx"));
        return text;
    }

    std::string random_text() {
        std::string text;
        // The length may be 0, so the empty text is among the random ones.
        for (int n = uniform(0, 12); n > 0; --n)
            text += character();
        return text;
    }
};

TEST_F(GatedDispatchTest, EveryModeMatchesTheChainsRowByRow) {
    using detail::ChainMode;
    // Counts pairs of text and mode. The texts straight from valid() are a quarter of 80000, so
    // they can add at most 20000 * 3 = 60000. The bound at the end is therefore passed only if
    // some of the varied, changed or random texts convert too.
    int converted = 0;
    for (int i = 0; i < 80000; ++i) {
        std::string text;
        switch (i % 4) {
            case 0:
                text = valid();
                break;
            case 1:
                // Four in five of these are valid designations written differently; the fifth is a
                // satellite whose numeral need not be canonical.
                text = uniform(0, 4) != 0 ? varied(valid()) : satellite_with_any_numeral();
                break;
            case 2:
                // Two changes in a row lead further from a valid form than one, though either may
                // leave the text as it was.
                text = mutated(mutated(valid()));
                break;
            default:
                text = random_text();
                break;
        }
        for (const auto& [gated, mode] : MODES) {
            const ConversionResult fast = gated(text);
            // The reference tries the rows one after another without the gates. The two results
            // must be equal in every field, including the reasons quoted for a failure.
            const ConversionResult plain = detail::convert_with_every_row(text, mode);
            ASSERT_EQ(fast, plain) << "text \"" << text << "\" in mode " << static_cast<int>(mode);
            converted += fast.ok() ? 1 : 0;
        }
    }
    // The valid third converts in every mode; enough of the rest converts to exercise the gates too.
    EXPECT_GT(converted, 60000);
}

// Survey designations and the fragment forms are refused by the chains or left to them; the direct conversion of
// ASCII texts must do the same, for them and for the texts a character away from them.
TEST_F(GatedDispatchTest, SurveyAndFragmentTextsMatchTheChains) {
    using detail::ChainMode;
    // Four survey marks, two of them again in small letters, and two texts that go just beyond
    // them: T-4 and P-L with a further hyphen.
    constexpr std::string_view SURVEYS[] = {"P-L", "T-1", "T-2", "T-3", "p-l", "t-3", "T-4", "P-L-"};
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // A quarter of the numbers are at most 20, so that 0 and 1 turn up often. The others reach
        // 10001 and so cross from four digits to five.
        const int number = uniform(0, 3) == 0 ? uniform(0, 20) : uniform(0, 10001);
        switch (i % 3) {
            case 0:
                // One text in four has a no-break space in front of the survey mark, which takes
                // it out of the ASCII texts.
                text = std::to_string(number) + (uniform(0, 3) ? " " : "\u00A0") + std::string(pick(SURVEYS));
                break;
            case 1:
                text = std::to_string(number) + pick(std::string_view("PDI")) + "-" +
                       std::string(static_cast<std::size_t>(uniform(1, 3)), pick(std::string_view("ABhz")));
                break;
            default:
                // Gives texts such as "2007 J12-AA", a year with half-month and number and one or
                // two capital A as fragment. The number may also be 0.
                text = std::to_string(1800 + uniform(0, 399)) + " " + pick(std::string_view("AJY")) +
                       std::to_string(uniform(0, 99)) + "-" + std::string(static_cast<std::size_t>(uniform(1, 2)), 'A');
                break;
        }
        if (uniform(0, 2) == 0) text = mutated(text);
        for (const auto& [gated, mode] : MODES) {
            ASSERT_EQ(gated(text), detail::convert_with_every_row(text, mode))
                << "text \"" << text << "\" in mode " << static_cast<int>(mode);
        }
    }
}

// The bytes the direct conversion tells apart one at a time: every ASCII byte between the parts of each kind, a
// character beyond ASCII at every position of texts of every length up to twenty, and every planet name and code
// in three cases, each with a number in digits and in Roman numerals.
TEST_F(GatedDispatchTest, EveryByteAtThePartsAndEveryPlanetNameMatchTheChains) {
    // The texts are gathered first and then all go through the same loop at the end, in all three
    // modes.
    std::vector<std::string> texts;
    constexpr std::pair<std::string_view, std::string_view> PARTS[] = {
        {"1234", "Eros"}, {"(433)", "Eros"}, {"2007", "TA418"}, {"C/2023", "S3"}, {"Jupiter", "XIII"}, {"67", "P"}};
    // Begins at 1, so the zero byte is left out, and ends at 0x7F. The 127 bytes between six pairs
    // of parts make 762 texts, among them "67 P", "67-P" and "670P".
    for (int byte = 1; byte < 0x80; ++byte) {
        for (const auto& [left, right] : PARTS)
            texts.push_back(std::string(left) + static_cast<char>(byte) + std::string(right));
    }
    constexpr std::string_view LONGEST = "12345678901234567890";
    for (std::size_t size = 1; size <= LONGEST.size(); ++size) {
        // The position runs up to `size` itself, so the character is also tried behind the last
        // digit. Over all twenty lengths this makes 230 texts.
        for (std::size_t at = 0; at <= size; ++at) {
            // A new copy for each position, because insert changes the string it is called on.
            std::string text(LONGEST.substr(0, size));
            texts.push_back(text.insert(at, "\u00E9"));
        }
    }
    // Starts with near misses, such as names with a letter too many or too few, which a comparison
    // of only the beginning or the length would let through.
    std::vector<std::string_view> planets = {"Jupiterr", "Mar", "Neptunee", "Plutos", "Earths", "Q", "I"};
    for (const auto& planet : PLANET_NAME_TO_CODE)
        planets.push_back(planet.name);
    for (const auto& planet : PLANETS_DE) {
        planets.push_back(planet.name);
        // A view of the single letter inside the table. The loop must go by reference for this:
        // with a copy of the entry the view would point to a variable that is gone after the
        // round.
        planets.push_back(std::string_view(&planet.code, 1));
    }
    for (const std::string_view planet : planets) {
        // All three start as copies, which gives `lower` and `upper` the length that transform
        // writes into. `capitalised` keeps the table's spelling apart from its first letter.
        std::string lower(planet), upper(planet), capitalised(planet);
        std::ranges::transform(planet, lower.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
        std::ranges::transform(planet, upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
        capitalised[0] = upper[0];
        for (const std::string& name : {lower, upper, capitalised}) {
            // Once with digits and once with a Roman numeral, since a planet name may stand before
            // either.
            texts.push_back(name + " 5");
            texts.push_back(name + " XIV");
        }
    }
    for (const std::string& text : texts) {
        for (const auto& [gated, mode] : MODES) {
            // Stops at the first difference; the message names the text and the mode, which is
            // enough to repeat the case alone.
            ASSERT_EQ(gated(text), detail::convert_with_every_row(text, mode))
                << "text \"" << text << "\" in mode " << static_cast<int>(mode);
        }
    }
}

}  // namespace
}  // namespace mpc_packed
