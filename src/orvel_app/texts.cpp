#include "orvel_app/texts.hpp"

#include <algorithm>
#include <stdexcept>

#include "orvel_app/app_info.hpp"

namespace orvel_app {

// A key left empty is an entry the array was declared for but never given.
static_assert(std::ranges::none_of(TEXT, [](const WindowText& text) { return text.key.empty(); }));

std::string window_text(mpc_io::Language lang, std::string_view key) {
    const bool english = lang == mpc_io::Language::en;
    const std::string name_and_version = std::string(app_info::APP_NAME) + " " + std::string(app_info::VERSION);
    if (key == "title") return name_and_version;
    if (key == "info_text") {
        return name_and_version + "\n\n" + (english ? "Contact: " : "Kontakt: ") + std::string(app_info::APP_EMAIL) +
               "\n" + (english ? "Website: " : "Webseite: ") + std::string(app_info::WEBSITE_URL) + "\n\n" +
               (english ? "Packs and unpacks MPC object designations according to the rules of the Minor Planet "
                          "Center."
                        : "Packt und entpackt MPC-Objektbezeichnungen nach den Regeln des Minor Planet Center.");
    }
    const auto it = std::ranges::find(TEXT, key, &WindowText::key);
    if (it == TEXT.end()) throw std::out_of_range("no window text for the key " + std::string(key));
    return std::string(english ? it->en : it->de);
}

std::string plural_text(mpc_io::Language lang, std::string_view key, std::uint64_t count) {
    if (count == 1) {
        const std::string singular = std::string(key) + "_one";
        if (std::ranges::find(TEXT, singular, &WindowText::key) != TEXT.end()) return window_text(lang, singular);
    }
    return window_text(lang, key);
}

std::string_view header_help(mpc_io::Language lang, std::string_view column) {
    const auto& table = lang == mpc_io::Language::en ? HEADER_HELP_EN : HEADER_HELP_DE;
    const auto it = std::ranges::find(table, column, &ColumnHelp::column);
    return it == table.end() ? std::string_view() : it->help;
}

std::string window_text_with_mnemonic(mpc_io::Language lang, std::string_view key) {
    const std::string text = window_text(lang, key);
    const auto it = std::ranges::find(MNEMONICS, key, &Mnemonic::key);
    const std::size_t at =
        it == MNEMONICS.end() ? std::string::npos : text.find(lang == mpc_io::Language::en ? it->en : it->de);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == at) out += '&';
        if (text[i] == '&') out += '&';
        out += text[i];
    }
    return out;
}

std::string fill(std::string text, std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('{', pos);
        const std::size_t close = open == std::string::npos ? std::string::npos : text.find('}', open + 1);
        if (close == std::string::npos) break;
        out.append(text, pos, open - pos);
        const std::string_view name = std::string_view(text).substr(open + 1, close - open - 1);
        const auto value = std::ranges::find(values, name, [](const auto& entry) { return entry.first; });
        if (value != values.end()) {
            out += value->second;
            pos = close + 1;
        } else {
            // Not a name we fill: keep the brace and look for the next name right after it.
            out += '{';
            pos = open + 1;
        }
    }
    out.append(text, pos);
    return out;
}

}  // namespace orvel_app
