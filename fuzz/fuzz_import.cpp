// The whole import on any bytes under every extension: designations and a consistent report, or an ImportError.
// The first byte chooses the file name.
#include <fstream>
#include <unistd.h>

#include "fuzz_common.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace {
constexpr const char* NAMES[] = {"f.json", "f.xml", "f.obs", "f.obs80", "f.csv",  "f.tsv",
                                 "f.psv",  "f.txt", "f",     ".json",   "F.JSON", "f.ades"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::string folder = [] {
        std::string dir = "/dev/shm/orvel_fuzz_import_" + std::to_string(::getpid());
        std::filesystem::create_directories(dir);
        return dir;
    }();
    const std::filesystem::path path = std::filesystem::path(folder) / NAMES[data[0] % std::size(NAMES)];
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    try {
        const auto imported = mpc_io::read_designations_with_report(path);
        const auto& report = imported.report;
        fuzz::check(report.recognized_count == imported.designations.size(), "recognised count");
        fuzz::check(
            report.candidates_found >= report.recognized_count + report.duplicates_removed + report.rejected_count,
            "candidates cover the counts");
        fuzz::check(report.rejected_examples.size() <= 3 && report.rejected_examples.size() <= report.rejected_count,
                    "at most three examples");
        for (const auto& designation : imported.designations) {
            fuzz::check(mpc_io::is_recognized_designation(designation), "designations are recognised");
        }
        (void)report.summary(mpc_io::Language::en);
    } catch (const mpc_io::ImportError&) {
    }
    return 0;
}
