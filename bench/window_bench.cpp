// Times the window on a million designations: loading a file (read, convert, fill the table), showing it, and
// sorting a column; prints the figures and the peak memory. Runs on Qt's offscreen platform.
//
//   build/bin/window_bench [--lines N] [--dir DIR]
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <QApplication>
#include <QTableView>

#include "mpc_packed/codec.hpp"
#include "orvel_app/main_window.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// VmHWM and VmRSS from /proc/self/status, in MiB (0 where the system has no such file).
std::pair<double, double> memory_mib() {
    std::ifstream status("/proc/self/status");
    double peak = 0, now = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) peak = std::stod(line.substr(6)) / 1024.0;
        if (line.starts_with("VmRSS:")) now = std::stod(line.substr(6)) / 1024.0;
    }
    return {peak, now};
}

// A million distinct designations of every kind, packed and unpacked, a few of them invalid.
void write_designations(const std::filesystem::path& path, long lines) {
    std::ofstream out(path, std::ios::binary);
    constexpr std::string_view HALF = "ABCDEFGHJKLMNOPQRSTUVWXY";
    for (long i = 0; i < lines; ++i) {
        switch (i % 5) {
            case 0:
                out << (i + 1) << '\n';
                break;
            case 1:
                out << *mpc_packed::pack_minor_number(i + 1) << '\n';
                break;
            case 2:
                out << (1900 + (i / 5) % 250) << ' ' << HALF[(i / 7) % 24] << char('A' + (i / 3) % 26)
                    << (i / 168) % 620 << '\n';
                break;
            case 3:
                out << "C/" << (1900 + (i / 5) % 250) << ' ' << HALF[(i / 11) % 24] << (i / 264) % 620 << '\n';
                break;
            default:
                out << "X" << i << '\n';
                break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    long lines = 1'000'000;
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--lines") lines = std::stol(argv[i + 1]);
        if (option == "--dir") dir = argv[i + 1];
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);

    const auto path = dir / ("orvel_window_bench_" + std::to_string(lines) + ".txt");
    write_designations(path, lines);
    std::cout << "file:          " << path.string() << " (" << lines << " lines, "
              << std::filesystem::file_size(path) / (1024.0 * 1024.0) << " MiB)\n";

    orvel_app::Dialogs quiet = orvel_app::Dialogs::standard();
    quiet.warning = [](QWidget*, const QString& title, const QString& text) {
        std::cerr << title.toStdString() << ": " << text.toStdString() << "\n";
    };
    orvel_app::OrvelApp window("de", quiet);
    window.show();
    QApplication::processEvents();

    auto start = Clock::now();
    window.load_path(QString::fromStdString(path.string()));
    const double load = seconds_since(start);
    start = Clock::now();
    QApplication::processEvents();  // lay out and draw the filled table and editor once
    const double show = seconds_since(start);
    start = Clock::now();
    while (window.filling_input())
        QApplication::processEvents();  // the editor fills in steps after the table
    const double fill = seconds_since(start);
    std::cout << "load + convert: " << load << " s (" << window.results.size() << " results)\n";
    std::cout << "show:           " << show << " s (table and status shown: " << load + show << " s)\n";
    std::cout << "editor filled:  " << fill << " s later\n";
    std::cout << "status:         " << window.status_text().toStdString() << "\n";

    for (const std::string column : {"Ausgabe", "Ausgabe", "Hinweis"}) {
        start = Clock::now();
        window.sort_by(column);
        QApplication::processEvents();
        std::cout << "sort " << column << ": " << seconds_since(start) << " s\n";
    }
    const auto [peak, now] = memory_mib();
    std::cout << "memory:         peak " << peak << " MiB, now " << now << " MiB\n";
    std::filesystem::remove(path);
    return 0;
}
