// Files that change under a reader. CutWhenMapped cuts a file short while a process reads it: a thread watches the
// process's memory map and truncates the file the moment it is mapped, so the reader is at its start when the rest
// of the file vanishes under it. This is what a log rotation, a sync client or an editor saving in place does to a
// reader, made repeatable. large_input makes files big enough that reading them takes a while.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>

namespace orvel_test {

class CutWhenMapped {
public:
    // Watches process `pid` (the test itself for an in-process read) until it maps `file`, then cuts the file to
    // `size` bytes.
    CutWhenMapped(pid_t pid, const std::filesystem::path& file, std::uintmax_t size)
        : maps_("/proc/" + std::to_string(pid) + "/maps"),
          file_(std::filesystem::canonical(file)),
          size_(size),
          thread_([this] { watch(); }) {}
    CutWhenMapped(const CutWhenMapped&) = delete;
    CutWhenMapped& operator=(const CutWhenMapped&) = delete;
    ~CutWhenMapped() { (void)finish(); }

    // Stops watching; true when the file was cut while it was mapped.
    bool finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return cut_;
    }

private:
    void watch() {
        const std::string name = " " + file_.string() + "\n";
        while (!stop_) {
            std::ifstream in(maps_);
            const std::string maps{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (maps.find(name) != std::string::npos) {
                std::error_code error;
                std::filesystem::resize_file(file_, size_, error);
                cut_ = !error;
                return;
            }
            std::this_thread::yield();
        }
    }

    std::string maps_;
    std::filesystem::path file_;
    std::uintmax_t size_;
    std::atomic<bool> stop_{false};
    bool cut_ = false;
    std::thread thread_;  // last: it starts once everything it uses is in place
};

// The three kinds of file a reader streams through, each about `bytes` long, made of distinct designations.
enum class InputKind { obs80, table, text };

inline std::string large_input(InputKind kind, std::size_t bytes) {
    constexpr std::string_view LETTERS = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
    constexpr std::string_view OBSERVATION = "  C2007 10 09.12345 01 23 45.67 +12 34 56.7          18.5 V      G96\n";
    std::string out = kind == InputKind::table ? "permID|provID|trkSub\n" : "";
    out.reserve(bytes + 128);
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        // Provisional designations of 2007, packed: K07T, a two-character cycle count and the second letter.
        const std::size_t cycle = i / LETTERS.size() % 360;
        const char packed[] = {'K',
                               '0',
                               '7',
                               'T',
                               static_cast<char>(cycle < 100 ? '0' + cycle / 10 : 'A' + (cycle - 100) / 10),
                               static_cast<char>('0' + cycle % 10),
                               LETTERS[i % LETTERS.size()]};
        const std::string_view designation(packed, sizeof packed);
        switch (kind) {
            case InputKind::obs80:
                out.append("     ").append(designation).append(OBSERVATION);
                break;
            case InputKind::table:
                out.append("|").append(designation).append("|\n");
                break;
            case InputKind::text:
                out.append(designation).append("\n");
                break;
        }
    }
    return out;
}

}  // namespace orvel_test
