#include "orvel_app/entry.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>

#include "mpc_cli/cli.hpp"
#include "mpc_packed/codec.hpp"
#include "orvel_app/app_info.hpp"
#include "orvel_app/main_window.hpp"
#include "orvel_app/texts.hpp"

namespace orvel_app {
namespace {

struct SelfTestCase {
    std::string_view source;
    std::string_view expected;
};
constexpr std::array<SelfTestCase, 14> SELF_TEST_CASES = {{
    {"00001", "1"},
    {"1491", "01491"},
    {"C3456", "123456"},
    {"~0100", "623844"},
    {"800000", "~0kpE"},
    {"~0kpE", "800000"},
    {"1500000", "~3gvY"},
    {"~3gvY", "1500000"},
    {"K07Tf8A", "2007 TA418"},
    {"2007 TA418", "K07Tf8A"},
    {"K20RB8X", "2020 RX118"},
    {"C/2023 S3", "CK23S030"},
    {"CK23S030", "C/2023 S3"},
    {"J013S", "Jupiter XIII"},
}};

bool has(std::span<const std::string> args, std::string_view flag) {
    return std::ranges::find(args, flag) != args.end();
}

bool environment_has(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether a Qt platform plugin of this name is installed.
bool platform_plugin_exists(std::string_view name) {
    const std::filesystem::path folder =
        std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "platforms";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (file.find("q" + std::string(name)) != std::string::npos) return true;
    }
    return false;
}

// The window needs a display; without one Qt would end the process. The smoke test may fall back to the
// offscreen platform, the window may not. Gives false (after saying why) when no platform can be used.
bool choose_platform(bool allow_offscreen) {
#if defined(__unix__) && !defined(__APPLE__)
    if (environment_has("QT_QPA_PLATFORM")) return true;
    if (environment_has("DISPLAY") || environment_has("WAYLAND_DISPLAY")) return true;
    if (allow_offscreen && platform_plugin_exists("offscreen")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
    // Said in both languages: there is no --lang for the window, and the user may read either.
    std::cerr << window_text(mpc_io::Language::de, "no_display") << " orvel-cli arbeitet ohne Bildschirm.\n"
              << window_text(mpc_io::Language::en, "no_display") << " orvel-cli works without one.\n";
    return false;
#else
    (void)allow_offscreen;
    return true;
#endif
}

// A QApplication over a copy of the program name (Qt keeps references to argc and argv).
struct Application {
    int argc = 1;
    std::array<char*, 2> argv{};
    std::string program = "orvel";
    std::unique_ptr<QApplication> app;

    Application() {
        argv[0] = program.data();
        app = std::make_unique<QApplication>(argc, argv.data());
        QApplication::setApplicationName(QString::fromUtf8(app_info::APP_NAME.data()));
        QApplication::setApplicationVersion(QString::fromUtf8(app_info::VERSION.data()));
#ifndef _WIN32
        if (QStyle* style = QStyleFactory::create("Fusion")) QApplication::setStyle(style);
#endif
    }
};

}  // namespace

int run_self_test() {
    std::vector<std::string> failures;
    for (const auto& [source, expected] : SELF_TEST_CASES) {
        const auto result = mpc_packed::convert_auto(source);
        if (!result.ok() || result.output_text != expected) {
            failures.push_back("'" + std::string(source) + "' -> '" + result.output_text + "'; expected '" +
                               std::string(expected) + "'");
        }
    }
    if (!failures.empty()) {
        std::cout << "Orvel self-test FAILED\n";
        for (const std::string& line : failures)
            std::cout << line << "\n";
        std::cout << std::flush;
        return 1;
    }
    std::cout << "Orvel self-test OK: " << SELF_TEST_CASES.size() << " conversions.\n" << std::flush;
    return 0;
}

int run_gui_smoke() {
    if (!choose_platform(true)) return 1;
    // The smoke test prints nothing: Qt's own notes (a missing runtime folder, fonts) are not its business.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Application application;
    int errors = 0;
    bool has_results = false;
    bool placeholder = true;
    {
        OrvelApp window(mpc_io::Language::de);
        window.hide();
        window.insert_examples();
        errors = static_cast<int>(std::ranges::count(window.results(), mpc_packed::Term(mpc_packed::STATUS_ERROR),
                                                     &mpc_packed::ConversionResult::status));
        has_results = !window.results().empty();
        placeholder = window.placeholder_active();
        QApplication::processEvents();
    }
    return has_results && errors == 1 && !placeholder ? 0 : 1;
}

int main(std::span<const std::string> args) {
    if (has(args, "--self-test")) return run_self_test();
    if (has(args, "--gui-smoke")) return run_gui_smoke();
    if (has(args, "--open-website")) {
        // The message in the language of a --lang beside the switch, German without one.
        const mpc_io::Language lang = mpc_cli::build_parser(app_info::APP_ID).language_of(args);
        switch (app_info::open_local_website()) {
            case app_info::WebsiteOpen::opened:
                return 0;
            case app_info::WebsiteOpen::not_found: {
                std::string looked_at;
                const auto candidates = app_info::website_index_candidates();
                for (auto it = candidates.begin(); it != candidates.end(); ++it) {
                    // A portable folder's resource folder is its root, already named.
                    if (std::find(candidates.begin(), it, *it) != it) continue;
                    looked_at += (looked_at.empty() ? "" : ", ") + mpc_packed::to_valid_utf8(it->string());
                }
                std::cerr << fill(window_text(lang, "site_not_found"), {{"paths", looked_at}}) << "\n";
                return 1;
            }
            case app_info::WebsiteOpen::browser_failed: {
                const auto index = app_info::find_website_index();
                std::cerr << fill(window_text(lang, "browser_failed"), {{"path", index ? index->string() : ""}})
                          << "\n";
                return 1;
            }
        }
    }
    if (!args.empty()) return mpc_cli::main(app_info::APP_ID, args);

    if (!choose_platform(false)) return 1;
    Application application;
    OrvelApp window(mpc_io::Language::de);
    window.show();
    QApplication::exec();
    return 0;
}

}  // namespace orvel_app
