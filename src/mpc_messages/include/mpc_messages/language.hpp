// The languages of every text Orvel shows: one catalogue per language renders the codes of all layers.
#pragma once

#include <cstddef>
#include <string_view>

namespace mpc_messages {

// A third language is one more value here and one more catalogue file beside de.cpp and en.cpp.
enum class Language { de, en };
inline constexpr std::size_t LANGUAGE_COUNT = 2;

// The language of a code: "en" is English, every other code German.
constexpr Language parse_language(std::string_view code) noexcept {
    return code == "en" ? Language::en : Language::de;
}
// The code of a language: "de" or "en".
constexpr std::string_view language_code(Language lang) noexcept {
    return lang == Language::en ? "en" : "de";
}

}  // namespace mpc_messages
