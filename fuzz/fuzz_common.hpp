// Shared pieces of the fuzz targets: turning bytes into texts and checking invariants loudly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "mpc_io/io.hpp"

namespace fuzz {

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Ends the run with a message when an invariant does not hold, so that the fuzzer keeps the input.
inline void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Writes `bytes` into the file `name` of a folder of the process's own in /dev/shm (named after `target`) and gives
// its path.
inline std::filesystem::path input_file(std::string_view target, const char* name, std::string_view bytes) {
    static const std::filesystem::path folder = [&] {
        std::filesystem::path dir = "/dev/shm/orvel_fuzz_" + std::string(target) + "_" + std::to_string(::getpid());
        std::filesystem::create_directories(dir);
        return dir;
    }();
    const std::filesystem::path path = folder / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// What every import must give: a report whose counts agree with each other and with the designations, all of
// which are recognised.
inline void check_import(const mpc_io::Import& imported) {
    const auto& report = imported.report;
    check(report.recognized_count == imported.designations.size(), "recognised count");
    check(report.candidates_found >= report.recognized_count + report.duplicates_removed + report.rejected_count,
          "candidates cover the counts");
    check(report.rejected_examples.size() <= 3 && report.rejected_examples.size() <= report.rejected_count,
          "at most three examples");
    for (const auto& designation : imported.designations) {
        check(mpc_io::is_recognized_designation(designation), "designations are recognised");
    }
    (void)report.summary(mpc_io::Language::en);
}

// Splits `text` at NUL bytes: one fuzz input, several texts.
inline std::vector<std::string> split_at_nul(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\0') {
            parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace fuzz
