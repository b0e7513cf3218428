// Renders the main window for the README and the local website.
//
//   capture_window OUT.png [de|en]        the examples converted, saved as a PNG (offscreen)
//   capture_window --loading FILE [de|en] shows the window on the display while FILE loads, slowed down so that
//                                         the progress bar stays in view for a screen capture
//   capture_window --report FILE [de|en]  shows the window with FILE loaded and its report dialog open
//
// The two live modes stay open until they are ended, for a tool that takes a picture of the whole screen
// (under Xvfb: ../shared/tools/screenshot OUT.png -- build/bin/capture_window --report FILE).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <QApplication>
#include <QPixmap>
#include <QStyleFactory>
#include <QTableView>

#include "orvel_app/main_window.hpp"

namespace {

// The real import and conversion, pausing at each of the import's progress reports.
orvel_app::Loaded slow_load(const std::filesystem::path& path, mpc_packed::ConvertOptions conversion,
                            orvel_app::JobProgress& progress) {
    orvel_app::Loaded loaded = mpc_io::import_designations(
        {.source = path, .conversion = conversion, .progress = [&progress](std::uint64_t done, std::uint64_t total) {
             progress.bytes_done = done;
             progress.bytes_total = total;
             std::this_thread::sleep_for(std::chrono::milliseconds(40));
             return !progress.cancel;
         }});
    loaded.results = orvel_app::convert_in_steps(loaded.designations, conversion, progress);
    return loaded;
}

int live(const std::string& mode, const QString& file, const char* lang) {
    orvel_app::OrvelApp window(mpc_io::parse_language(lang));
    window.resize(1120, 720);
    window.show();
    if (mode == "--loading") {
        window.set_loader(slow_load);
        window.load_path(file);
        return QApplication::exec();
    }
    window.load_path(file);
    window.wait_for_job();
    window.show_report();  // modal: runs until the capture ends the program
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: capture_window OUT.png [de|en] | --loading FILE [de|en] | --report FILE [de|en]\n");
        return 2;
    }
    const std::string first = argv[1];
    const bool live_mode = first == "--loading" || first == "--report";
    if (!live_mode && std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (QStyle* style = QStyleFactory::create("Fusion")) QApplication::setStyle(style);
    if (live_mode) {
        if (argc < 3) return 2;
        return live(first, QString::fromLocal8Bit(argv[2]), argc > 3 ? argv[3] : "de");
    }
    orvel_app::OrvelApp window(mpc_io::parse_language(argc > 2 ? argv[2] : "de"));
    window.resize(1120, 720);
    window.show();
    window.insert_examples();
    // The last rows hold the example that does not convert, with its colour and reasons.
    window.tree()->scrollToBottom();
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "capture_window: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
