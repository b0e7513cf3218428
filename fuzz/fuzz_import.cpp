// The whole import on any bytes under every extension: designations and a consistent report, or an ImportError.
// The first byte chooses the file name.
#include "fuzz_common.hpp"
#include "mpc_io/io.hpp"

namespace {
constexpr const char* NAMES[] = {"f.json", "f.xml", "f.obs", "f.obs80", "f.csv",  "f.tsv",
                                 "f.psv",  "f.txt", "f",     ".json",   "F.JSON", "f.ades"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto path = fuzz::input_file("import", NAMES[data[0] % std::size(NAMES)], fuzz::bytes(data + 1, size - 1));
    try {
        fuzz::check_import(mpc_io::import_designations({.source = path}));
    } catch (const mpc_io::ImportError&) {
    }
    return 0;
}
