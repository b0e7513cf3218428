#include "orvel_app/texts.hpp"

#include <algorithm>

#include "orvel_app/app_info.hpp"

namespace orvel_app {

std::string window_text(std::string_view lang, std::string_view key) {
    const bool english = lang == "en";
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
    if (it == TEXT.end()) return std::string(key);
    return std::string(english ? it->en : it->de);
}

std::string_view header_help(std::string_view lang, std::string_view column) {
    const auto& table = lang == "en" ? HEADER_HELP_EN : HEADER_HELP_DE;
    const auto it = std::ranges::find(table, column, &ColumnHelp::column);
    return it == table.end() ? std::string_view() : it->help;
}

std::string fill(std::string text, std::initializer_list<std::pair<std::string_view, std::string>> values) {
    for (const auto& [name, value] : values) {
        const std::string placeholder = "{" + std::string(name) + "}";
        for (std::size_t pos = 0; (pos = text.find(placeholder, pos)) != std::string::npos; pos += value.size()) {
            text.replace(pos, placeholder.size(), value);
        }
    }
    return text;
}

}  // namespace orvel_app
