// The languages of every text Orvel shows: one catalogue per language renders the codes of all layers.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace mpc_messages {

// A third language is one more value here with its code in LANGUAGE_CODES, and one more catalogue file beside
// de.cpp and en.cpp, named in catalogue.cpp.
enum class Language { de, en };
inline constexpr std::array<std::string_view, 2> LANGUAGE_CODES = {"de", "en"};
inline constexpr std::size_t LANGUAGE_COUNT = LANGUAGE_CODES.size();

// The language of a code: "en" is English, and so on; a code of no language is German.
constexpr Language parse_language(std::string_view code) noexcept {
    for (std::size_t i = 0; i < LANGUAGE_COUNT; ++i) {
        if (LANGUAGE_CODES[i] == code) return static_cast<Language>(i);
    }
    return Language::de;
}
// The code of a language: "de" or "en".
constexpr std::string_view language_code(Language lang) noexcept {
    return LANGUAGE_CODES[static_cast<std::size_t>(lang)];
}

}  // namespace mpc_messages
