// The catalogues against each other: every code has a text in each language, and the translations name the same
// values as the German texts, so that no value is left unfilled in one language.
#include "mpc_messages/catalogue.hpp"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "mpc_messages/names.hpp"

namespace mpc_messages {
namespace {

// The names in braces of a text.
std::set<std::string> places(std::string_view text) {
    std::set<std::string> names;
    for (std::size_t open; (open = text.find('{')) != std::string_view::npos;) {
        const std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) break;
        names.emplace(text.substr(open + 1, close - open - 1));
        text.remove_prefix(close + 1);
    }
    return names;
}

// Every code of `Code` but `none`, which is the empty text on purpose.
template <typename Code, typename Check>
void for_each_code(Check&& check) {
    for (std::size_t i = 0; i <= static_cast<std::size_t>(Code::last_); ++i) {
        const auto code = static_cast<Code>(i);
        if constexpr (requires { Code::none; }) {
            if (code == Code::none) continue;
        }
        check(code);
    }
}

template <typename Code>
void expect_complete_catalogues() {
    for_each_code<Code>([](Code code) {
        SCOPED_TRACE(static_cast<int>(code));
        const std::string_view german = text(Language::de, code);
        const std::string_view english = text(Language::en, code);
        EXPECT_FALSE(german.empty());
        EXPECT_FALSE(english.empty());
        EXPECT_EQ(places(english), places(german)) << german << " / " << english;
    });
}

TEST(CatalogueTest, EveryCodeHasATextNamingTheSameValuesInEachLanguage) {
    expect_complete_catalogues<Term>();
    expect_complete_catalogues<Message>();
    expect_complete_catalogues<Note>();
    expect_complete_catalogues<Check>();
    expect_complete_catalogues<Reason>();
    expect_complete_catalogues<Field>();
    expect_complete_catalogues<ImportProblem>();
    expect_complete_catalogues<FileKind>();
    expect_complete_catalogues<ImportText>();
    expect_complete_catalogues<WindowText>();
    expect_complete_catalogues<ConsoleText>();
}

// Each language gives the same buttons and menus an Alt key, a letter of their text.
TEST(CatalogueTest, MnemonicsAreLettersOfTheirTexts) {
    for_each_code<WindowText>([](WindowText code) {
        SCOPED_TRACE(static_cast<int>(code));
        EXPECT_EQ(mnemonic(Language::de, code) != '\0', mnemonic(Language::en, code) != '\0');
        for (const Language lang : {Language::de, Language::en}) {
            const char letter = mnemonic(lang, code);
            if (letter != '\0') {
                EXPECT_NE(text(lang, code).find(letter), std::string_view::npos) << letter;
            }
        }
    });
}

// Other programs match the names; two codes of a kind must never share one.
template <typename Code>
void expect_distinct_names() {
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i <= static_cast<std::size_t>(Code::last_); ++i) {
        const std::string_view name = code_name(static_cast<Code>(i));
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
}

TEST(CatalogueTest, CodeNamesAreDistinct) {
    expect_distinct_names<Message>();
    expect_distinct_names<Note>();
    expect_distinct_names<Reason>();
    expect_distinct_names<ImportProblem>();
    EXPECT_EQ(code_name(Reason::survey_designation), "survey_designation");
}

// An error result quotes the reasons of both checks in the order the mode ran them, each reason's values filled
// from the values of both in turn.
TEST(CatalogueTest, ErrorMessagesQuoteBothReasonsWithTheirValues) {
    struct Case {
        Message code;
        Reason first, second;
        std::string_view values;
        Language lang;
        std::string_view expected;
    };
    const Case cases[] = {
        {Message::not_convertible, Reason::no_known_packed, Reason::base62_width, std::string_view("70\0004\0", 6),
         Language::de,
         "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
         "Unpacked-Prüfung: Wert 70 passt nicht in 4 Base62-Stellen.."},
        {Message::not_packable, Reason::base62_value_range, Reason::number_above_tilde_range,
         std::string_view("99\000123\0", 7), Language::en,
         "Not safely packable. unpacked check: Base62-Wert außerhalb des Bereichs: 99. packed check: Nummer 123 ist "
         "größer als der vierstellige Tilde-Base62-Bereich.."},
        {Message::success, Reason::none, Reason::none, {}, Language::en, "Conversion successful."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string out;
        append_message(out, c.lang, c.code, c.first, c.second, c.values);
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace
}  // namespace mpc_messages
