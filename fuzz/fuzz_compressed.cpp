// The import of compressed files on any bytes: the first byte chooses the name (and with it the decoder and the
// reader), the rest is the file. Designations and a consistent report, or an ImportError (damaged, too large);
// never a crash, a hang or unbounded memory, whatever a decoder is handed.
#include "fuzz_common.hpp"
#include "mpc_io/io.hpp"

namespace {
constexpr const char* NAMES[] = {"f.txt.gz", "f.json.gz", "f.csv.gz",  "f.txt.bz2", "f.obs.bz2",   "f.xml.bz2",
                                 "f.txt.xz", "f.psv.xz",  "f.json.xz", "f.txt.zst", "f.obs80.zst", "f.xml.zst",
                                 "f.gz",     "f.bz2",     "f.tar.xz",  "F.ZST"};
// A bomb of a few KiB may expand to gigabytes; this keeps a run within the fuzzer's memory and time.
constexpr std::uint64_t MAX_EXPANDED = std::uint64_t{16} << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto path =
        fuzz::input_file("compressed", NAMES[data[0] % std::size(NAMES)], fuzz::bytes(data + 1, size - 1));
    try {
        fuzz::check_import(mpc_io::import_designations({.source = path, .max_expanded_bytes = MAX_EXPANDED}));
    } catch (const mpc_io::ImportError& error) {
        (void)error.message(mpc_io::Language::de);
    }
    return 0;
}
