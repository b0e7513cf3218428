// Times the window on two million designations (2.5 million lines): loading a file (read and convert on the worker,
// fill the table and the editor), converting the filled editor again, sorting a column, exporting the table as ODS, and
// in the editor select-all with copy and delete, and a paste of half as many lines. For each it prints the longest time
// the GUI thread did not get to its event loop (a timer asks every 2 ms) and the time until the work shows; and
// the memory after the load and after clearing it. Runs on Qt's offscreen platform.
//
//   build/bin/window_bench [--lines N] [--dir DIR]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>

#include "mpc_packed/codec.hpp"
#include "orvel_app/main_window.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time all threads of the process have used, in seconds.
double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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
    long lines = 2'500'000;  // four in five are designations: two million rows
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

    const auto export_path = dir / ("orvel_window_bench_" + std::to_string(lines) + ".ods");
    orvel_app::Dialogs quiet = orvel_app::Dialogs::standard();
    quiet.save_file = [&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return QString::fromStdString(export_path.string());
    };
    quiet.warning = [](QWidget*, const QString& title, const QString& text) {
        std::cerr << title.toStdString() << ": " << text.toStdString() << "\n";
    };
    orvel_app::OrvelApp window(mpc_io::Language::de, quiet);
    window.show();
    QApplication::processEvents();

    // The longest gap between two turns of the event loop, seen by a timer that asks every 2 ms.
    QElapsedTimer since_last;
    double longest_stall = 0;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longest_stall = std::max(longest_stall, static_cast<double>(since_last.nsecsElapsed()) / 1e9);
        since_last.restart();
    });
    const auto start_watch = [&] {
        longest_stall = 0;
        since_last.start();
        watch.start();
    };

    start_watch();
    auto start = Clock::now();
    double cpu_before = process_cpu_seconds();
    window.load_path(QString::fromStdString(path.string()));
    while (window.busy())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();  // lay out and draw the filled table once
    const double shown = seconds_since(start);
    const double shown_cpu = process_cpu_seconds() - cpu_before;
    const double stall_until_shown = longest_stall;
    while (window.filling_input())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const double filled = seconds_since(start);
    std::cout << "load:           table shown after " << shown << " s (" << window.results().size() << " results; "
              << shown_cpu << " s processor time), editor filled after " << filled << " s\n";
    std::cout << "                longest GUI stall " << stall_until_shown * 1000 << " ms until shown, "
              << longest_stall * 1000 << " ms with the editor filling\n";
    std::cout << "status:         " << window.status_text().toStdString() << "\n";
    {
        const auto [peak, now] = memory_mib();
        std::cout << "memory:         after the load: peak " << peak << " MiB, now " << now << " MiB\n";
    }

    start_watch();
    start = Clock::now();
    window.convert_input();
    while (window.busy())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    std::cout << "convert editor: table shown after " << seconds_since(start) << " s, longest GUI stall "
              << longest_stall * 1000 << " ms\n";
    std::cout << "status:         " << window.status_text().toStdString() << "\n";

    // A sort runs on the worker, in two threads: its processor time says what it costs even on a busy machine.
    for (const std::string column : {"Ausgabe", "Ausgabe", "Hinweis", "Eingabe"}) {
        start_watch();
        start = Clock::now();
        cpu_before = process_cpu_seconds();
        window.sort_by(column);
        while (window.busy())
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        std::cout << "sort " << column << ": " << seconds_since(start) << " s until shown ("
                  << process_cpu_seconds() - cpu_before << " s processor time), longest GUI stall "
                  << longest_stall * 1000 << " ms\n";
    }
    const auto wait_until_idle = [&] {
        while (window.busy() || window.filling_input())
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
    };

    start_watch();
    start = Clock::now();
    window.export_rows();
    wait_until_idle();
    std::cout << "export ODS:     " << seconds_since(start) << " s until saved ("
              << std::filesystem::file_size(export_path) / (1024.0 * 1024.0) << " MiB), longest GUI stall "
              << longest_stall * 1000 << " ms\n";
    std::filesystem::remove(export_path);

    {
        const auto [peak, now] = memory_mib();
        std::cout << "memory:         after the load, sorts and export: peak " << peak << " MiB, now " << now
                  << " MiB\n";
    }

    // The editor's own keys, as the user presses them.
    QPlainTextEdit* editor = window.input_text();
    editor->setFocus();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const char* what) {
        start_watch();
        start = Clock::now();
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(editor, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(editor, &up);
        wait_until_idle();
        std::cout << what << seconds_since(start) << " s until done, longest GUI stall " << longest_stall * 1000
                  << " ms\n";
    };
    press(Qt::Key_A, Qt::ControlModifier, "select all:     ");
    press(Qt::Key_C, Qt::ControlModifier, "copy editor:    ");
    std::cout << "                " << QApplication::clipboard()->text().size() << " characters copied\n";
    press(Qt::Key_Delete, Qt::NoModifier, "delete all:     ");
    std::cout << "                " << editor->document()->blockCount() << " lines left\n";

    QString pasted;
    for (long i = 0; i < lines / 2; ++i)
        pasted += QString::number(100'000 + i) + '\n';
    QApplication::clipboard()->setText(pasted);
    press(Qt::Key_V, Qt::ControlModifier, "paste editor:   ");
    std::cout << "                " << editor->document()->blockCount() << " lines in the editor\n";

    start_watch();
    window.clear_all();
    wait_until_idle();
    std::cout << "clear:          longest GUI stall " << longest_stall * 1000 << " ms\n";
    // The old results and documents are freed on workers: give them a moment.
    for (int i = 0; i < 50; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    watch.stop();
    const auto [peak, now] = memory_mib();
    std::cout << "memory:         after clearing: peak " << peak << " MiB, now " << now << " MiB\n";
    std::filesystem::remove(path);
    return 0;
}
