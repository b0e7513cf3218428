/*
 * Looks up the window's texts by key and language in the message catalogue and finishes them for
 * display. The plural and mnemonic variants both go through window_text, so an unknown key ends in
 * its std::out_of_range. header_help instead starts from a column's displayed heading.
 */
#include "orvel_app/texts.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "mpc_messages/catalogue.hpp"
#include "orvel_app/app_info.hpp"

namespace orvel_app {

namespace {

const mpc_messages::WindowKey* find_key(std::string_view key) noexcept {
    const auto it = std::ranges::find(mpc_messages::WINDOW_KEYS, key, &mpc_messages::WindowKey::key);
    return it == mpc_messages::WINDOW_KEYS.end() ? nullptr : &*it;
}

}  // namespace

std::string window_text(mpc_io::Language lang, std::string_view key) {
    const std::string name_and_version = std::string(app_info::APP_NAME) + " " + std::string(app_info::VERSION);
    // Answered before the lookup, so the title needs no catalogue entry.
    if (key == "title") return name_and_version;
    const mpc_messages::WindowKey* found = find_key(key);
    if (found == nullptr) throw std::out_of_range("no window text for the key " + std::string(key));
    const std::string_view text = mpc_messages::text(lang, found->code);
    // Only info_text has its placeholders filled; other texts are returned verbatim.
    if (found->code != mpc_messages::WindowText::info_text) return std::string(text);
    return mpc_messages::filled(
        text, {{"name", name_and_version}, {"email", app_info::APP_EMAIL}, {"website", app_info::WEBSITE_URL}});
}

std::string plural_text(mpc_io::Language lang, std::string_view key, std::uint64_t count) {
    if (count == 1) {
        // With count 1, "rows" tries "rows_one" first; without such an entry, or for 0, the plain
        // key serves.
        const std::string singular = std::string(key) + "_one";
        if (find_key(singular) != nullptr) return window_text(lang, singular);
    }
    return window_text(lang, key);
}

std::string_view header_help(mpc_io::Language lang, std::string_view column) {
    // The heading must be in the same language `lang` names; no match gives an empty view.
    for (const mpc_messages::Field field : mpc_io::DISPLAY_FIELDS) {
        if (mpc_messages::text(lang, field) == column) return mpc_messages::help(lang, field);
    }
    return {};
}

std::string window_text_with_mnemonic(mpc_io::Language lang, std::string_view key) {
    const std::string text = window_text(lang, key);
    const mpc_messages::WindowKey* found = find_key(key);
    // Null here means "title": window_text has already thrown for other unknown keys.
    const char letter = found == nullptr ? '\0' : mpc_messages::mnemonic(lang, found->code);
    const std::size_t at = letter == '\0' ? std::string::npos : text.find(letter);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == at) out += '&';
        // A literal ampersand is doubled to keep it apart from the marker: "A & B" with letter B
        // gives "A && &B".
        if (text[i] == '&') out += '&';
        out += text[i];
    }
    return out;
}

std::string fill(std::string text, std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::vector<mpc_messages::Named> named;
    named.reserve(values.size());
    for (const auto& [name, value] : values)
        named.push_back({name, value});
    std::string out;
    out.reserve(text.size());
    mpc_messages::append_named(out, text, named);
    return out;
}

}  // namespace orvel_app
