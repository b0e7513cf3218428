#include "orvel_app/app_info.hpp"

#include <system_error>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

#ifdef _WIN32
#include <windows.h>
#endif

namespace app_info {
namespace {

namespace fs = std::filesystem;

fs::path executable_path() {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return fs::path(buffer);
#else
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) return self;
    // Systems without /proc: Qt knows once an application object exists.
    if (QCoreApplication::instance() != nullptr) return fs::path(QCoreApplication::applicationFilePath().toStdString());
    return fs::current_path() / "orvel";
#endif
}

bool entry_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

fs::path app_root() {
    std::error_code error;
    const fs::path executable = executable_path();
    const fs::path resolved = fs::canonical(executable, error);
    return (error ? executable : resolved).parent_path();
}

fs::path resource_path(std::string_view relative) {
    const fs::path root = app_root();
    const fs::path shared = root.parent_path() / "share" / "orvel";
    std::error_code error;
    const fs::path base = fs::is_directory(shared, error) ? shared : root;
    return base / fs::path(relative);
}

std::array<fs::path, 3> website_index_candidates() {
    const fs::path root = app_root();
    return {root / "website" / "index.html", root.parent_path() / "website" / "index.html",
            resource_path("website/index.html")};
}

std::optional<fs::path> find_website_index() {
    for (const fs::path& candidate : website_index_candidates()) {
        if (entry_exists(candidate)) return candidate;
    }
    return std::nullopt;
}

WebsiteOpen open_local_website() {
    const auto index = find_website_index();
    if (!index) return WebsiteOpen::not_found;
    std::error_code error;
    const fs::path resolved = fs::canonical(*index, error);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString((error ? *index : resolved).string()));
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without a desktop session (the --open-website switch from a console) Qt has no services to ask; xdg-open
    // is what they would run, started without a shell and with the URL as its only argument.
    const bool desktop = QGuiApplication::instance() != nullptr && QGuiApplication::platformName() != "offscreen" &&
                         QGuiApplication::platformName() != "minimal";
    if (!desktop) {
        return QProcess::startDetached("xdg-open", {url.toString(QUrl::FullyEncoded)}) ? WebsiteOpen::opened
                                                                                       : WebsiteOpen::browser_failed;
    }
#endif
    return QDesktopServices::openUrl(url) ? WebsiteOpen::opened : WebsiteOpen::browser_failed;
}

}  // namespace app_info
