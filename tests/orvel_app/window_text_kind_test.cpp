// Loading a file that is no text into the window: one warning naming the file and the reason, and nothing else
// changes; a UTF-16 file loads as its UTF-8 twin does.
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "../common/scratch_dir.hpp"
#include "orvel_app/main_window.hpp"
#include "orvel_app/result_model.hpp"

namespace orvel_app {
namespace {

namespace fs = std::filesystem;

struct LoadingWindow {
    std::vector<QString> warnings;
    OrvelApp app;

    explicit LoadingWindow(mpc_io::Language lang)
        : app(lang,
              Dialogs{
                  .open_files = [](QWidget*, const QString&, const QString&, const QString&) { return QStringList(); },
                  .save_file = [](QWidget*, const QString&, const QString&, const QString&,
                                  const QString&) { return QString(); },
                  .information = [](QWidget*, const QString&, const QString&) {},
                  .warning = [this](QWidget*, const QString&, const QString& text) { warnings.push_back(text); },
                  .report = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {},
              }) {}

    // What a load may change: the editor, the table and the status line.
    [[nodiscard]] std::string state() const {
        std::string text = app.input_text()->toPlainText().toStdString() + "|" + app.status_text().toStdString();
        for (int row = 0; row < app.model()->rowCount(); ++row)
            text += "|" + app.model()->data(app.model()->index(row, 0)).toString().toStdString();
        return text;
    }
    void load(const fs::path& path) {
        ASSERT_TRUE(app.load_path(QString::fromStdString(path.string())));
        app.wait_for_job();
    }
};

TEST(WindowTextKind, ANonTextFileShowsAWarningAndChangesNothing) {
    const orvel_test::ScratchDir folder("orvel_window_");
    std::mt19937 random(11);
    std::string noise(1 << 20, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    std::string late_nul(std::size_t{64} << 10, '\n');
    late_nul.replace(0, 8, "K07Tf8A\n");
    late_nul.back() = '\0';
    const std::vector<fs::path> files = {"/bin/true", folder.write("noise.txt", noise),
                                         folder.write("late.obs", late_nul)};
    for (const auto& [lang, reason] : {std::pair{mpc_io::Language::de, " ist keine Textdatei."},
                                       std::pair{mpc_io::Language::en, " is not a text file."}}) {
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.string());
            LoadingWindow w(lang);
            w.app.insert_examples();
            const std::string before = w.state();
            w.load(file);
            ASSERT_EQ(w.warnings.size(), 1U);
            const std::string text = w.warnings[0].toStdString();
            EXPECT_TRUE(text.starts_with(lang == mpc_io::Language::de ? "Die Datei " + file.filename().string()
                                                                      : "The file " + file.filename().string()))
                << text;
            EXPECT_TRUE(text.ends_with("\n" + file.string() + reason)) << text;
            EXPECT_EQ(w.state(), before);
        }
    }
}

TEST(WindowTextKind, AUtf16FileLoadsAsItsUtf8Twin) {
    const orvel_test::ScratchDir folder("orvel_window_");
    fs::create_directories(folder / "utf8");
    fs::create_directories(folder / "utf16");
    const std::string_view text = "K07Tf8A\r\nCeres\r\n2007 TA418\r\nK07Tf8A\r\n";
    std::string little = "\xFF\xFE";
    for (const char c : text)
        little += {c, '\0'};
    LoadingWindow utf8(mpc_io::Language::de), utf16(mpc_io::Language::de);
    utf8.load(folder.write("utf8/list.txt", text));
    utf16.load(folder.write("utf16/list.txt", little));
    EXPECT_TRUE(utf16.warnings.empty());
    EXPECT_EQ(utf16.state(), utf8.state());
    EXPECT_EQ(utf16.app.status_text().toStdString(),
              "list.txt: Text erkannt: 4 Zeilen/Datensätze gelesen, 4 Kandidaten gefunden, 2 Bezeichnungen erkannt, 1 "
              "Dubletten entfernt, 1 Kandidaten verworfen (z. B. Ceres).");
}

}  // namespace
}  // namespace orvel_app
