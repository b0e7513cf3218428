// Who the application says it is, and where it finds what travels with it: the window images and the local
// website.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "orvel/version.hpp"

namespace app_info {

inline constexpr std::string_view APP_NAME = "Orvel";
inline constexpr std::string_view APP_ID = "Orvel";
inline constexpr std::string_view VERSION = orvel::VERSION;
// Shown in the About box only; nothing sends mail to it or opens it.
inline constexpr std::string_view APP_EMAIL = "orvel-project@users.noreply.github.com";
inline constexpr std::string_view WEBSITE_URL = "https://github.com/orvel-project/orvel";

// The folder of the running executable, links resolved.
std::filesystem::path app_root();
// The resource folder joined with `relative`: <root>/../share/orvel when that folder exists (the installed
// layout, which the build tree mirrors), otherwise the root itself (a portable folder). Existence of the result
// is not tested.
std::filesystem::path resource_path(std::string_view relative);
// Where the website's start page may be, in the order looked at: website/index.html in the root, in its parent,
// in the resource folder.
std::array<std::filesystem::path, 3> website_index_candidates();
// The first of website_index_candidates that exists.
std::optional<std::filesystem::path> find_website_index();

enum class WebsiteOpen {
    opened,          // the start page was found and handed to the browser
    not_found,       // no start page anywhere
    browser_failed,  // found, but no browser could be asked to open it
};
// Asks the system's web browser to open the local website's start page.
WebsiteOpen open_local_website();

}  // namespace app_info
