// The catalogue of a language, and the rules that put its texts together.
#include "mpc_messages/catalogue.hpp"

#include <array>
#include <cstddef>

#include "detail/entries.hpp"

namespace mpc_messages {
namespace {

// The catalogues in the order of Language.
constinit const std::array<const detail::Catalogue*, LANGUAGE_COUNT> CATALOGUES = {&detail::GERMAN, &detail::ENGLISH};

// The enum value is used as the index with no range check, so `lang` must be one of the
// LANGUAGE_COUNT languages, and a new Language needs its pointer in CATALOGUES at the position of
// its value.
const detail::Catalogue& catalogue(Language lang) noexcept {
    return *CATALOGUES[static_cast<std::size_t>(lang)];
}

// The text of `code` in `table` of `lang`'s catalogue, or the German text where that catalogue asks for it.
template <typename Table, typename Code>
std::string_view lookup(Table detail::Catalogue::*table, Language lang, Code code) noexcept {
    const std::string_view found = (catalogue(lang).*table)[static_cast<std::size_t>(code)].text;
    // A null data pointer asks for the German text, not an empty one: a row holding "" has a
    // non-null pointer and stays empty, while a default-constructed string_view falls back.
    return found.data() == nullptr ? (detail::GERMAN.*table)[static_cast<std::size_t>(code)].text : found;
}

}  // namespace

std::string_view text(Language lang, Term code) noexcept {
    return lookup(&detail::Catalogue::terms, lang, code);
}
std::string_view text(Language lang, Message code) noexcept {
    return lookup(&detail::Catalogue::messages, lang, code);
}
std::string_view text(Language lang, Note code) noexcept {
    return lookup(&detail::Catalogue::notes, lang, code);
}
std::string_view text(Language lang, Check code) noexcept {
    return lookup(&detail::Catalogue::checks, lang, code);
}
std::string_view text(Language lang, Reason code) noexcept {
    return lookup(&detail::Catalogue::reasons, lang, code);
}
std::string_view text(Language lang, Field code) noexcept {
    return lookup(&detail::Catalogue::fields, lang, code);
}

std::string_view text(Language lang, ImportProblem code) noexcept {
    return lookup(&detail::Catalogue::import_problems, lang, code);
}
std::string_view text(Language lang, FileKind code) noexcept {
    return lookup(&detail::Catalogue::file_kinds, lang, code);
}
std::string_view text(Language lang, ImportText code) noexcept {
    return lookup(&detail::Catalogue::import_texts, lang, code);
}

std::string_view text(Language lang, WindowText code) noexcept {
    return lookup(&detail::Catalogue::window_texts, lang, code);
}
std::string_view text(Language lang, ConsoleText code) noexcept {
    return lookup(&detail::Catalogue::console_texts, lang, code);
}
// Searches the list from the front, so its entries may stand in any order; '\0' tells the caller
// that this text has no letter.
char mnemonic(Language lang, WindowText code) noexcept {
    for (const detail::Mnemonic& entry : catalogue(lang).mnemonics) {
        if (entry.code == code) return entry.letter;
    }
    return '\0';
}
std::string_view help(Language lang, Field code) noexcept {
    return lookup(&detail::Catalogue::field_help, lang, code);
}

// Copies `text` to `out` from left to right and puts in the value of each known {name}. A value is
// not searched again once it is in, so braces inside it, as in a file name, come out unchanged. If
// a name stands twice in `values`, the first one wins; an unknown name stays in the output with
// its braces.
void append_named(std::string& out, std::string_view text, std::span<const Named> values) {
    for (std::size_t open; (open = text.find('{')) != std::string_view::npos;) {
        const std::size_t close = text.find('}', open + 1);
        // An opening brace with no closing one ends the search; the append after the loop copies
        // the rest as it is.
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const Named* value = nullptr;
        for (const Named& named : values) {
            if (named.name == name) {
                value = &named;
                break;
            }
        }
        if (value != nullptr) {
            out.append(text.substr(0, open)).append(value->value);
            text.remove_prefix(close + 1);
        } else {
            // Not a name we fill: keep the brace and look for the next name right after it.
            out.append(text.substr(0, open + 1));
            // Passing over the brace alone matters for text such as "{ {file}": the first name
            // read is " {file", and the search from the next character still finds "file".
            text.remove_prefix(open + 1);
        }
    }
    out.append(text);
}

std::string filled(std::string_view text, std::initializer_list<Named> values) {
    std::string out;
    append_named(out, text, std::span<const Named>(values.begin(), values.size()));
    return out;
}

// Takes one text ended by '\0' from the front of `values` for each place in the German reason and
// returns what is left. For Reason::base62_width, the values 70000 and 3 become {value} and
// {width}.
std::string_view append_reason(std::string& out, Language lang, Reason reason, std::string_view values) {
    // The values are named by the places of the German text, in order, so a language may order them as it likes.
    constexpr std::size_t MOST_VALUES = 4;
    // A fifth place would stay unfilled and its value would be left over for the next reason; the
    // German reasons have two places at most.
    std::array<Named, MOST_VALUES> named{};
    std::size_t count = 0;
    std::string_view german = text(Language::de, reason);
    for (std::size_t open; count < MOST_VALUES && (open = german.find('{')) != std::string_view::npos;) {
        const std::size_t close = german.find('}', open);
        const std::size_t value_end = values.find('\0');
        // With too few values the loop stops, and the remaining places appear by name in the
        // output.
        if (close == std::string_view::npos || value_end == std::string_view::npos) break;
        named[count++] = {german.substr(open + 1, close - open - 1), values.substr(0, value_end)};
        german.remove_prefix(close + 1);
        values.remove_prefix(value_end + 1);
    }
    append_named(out, text(lang, reason), std::span<const Named>(named.data(), count));
    return values;
}

// The reasons and values are used for the three error messages alone; any other code gives its
// bare text. `values` must hold those of `first` before those of `second`.
void append_message(std::string& out, Language lang, Message code, Reason first, Reason second,
                    std::string_view values) {
    const bool error =
        code == Message::not_convertible || code == Message::not_packable || code == Message::not_unpackable;
    if (!error) {
        out.append(text(lang, code));
        return;
    }
    // Packing runs the pack chain first, which reports the unpacked check; the other modes start with unpacking.
    const Check first_check = code == Message::not_packable ? Check::unpacked : Check::packed;
    const Check second_check = first_check == Check::packed ? Check::unpacked : Check::packed;
    out.append(text(lang, code)).append(" ").append(text(lang, first_check)).append(": ");
    // The rest handed back here is where the second reason finds its values, so the two calls
    // can't change places.
    values = append_reason(out, lang, first, values);
    out.append(". ").append(text(lang, second_check)).append(": ");
    append_reason(out, lang, second, values);
    out.append(".");
}

}  // namespace mpc_messages
