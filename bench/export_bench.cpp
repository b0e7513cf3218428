// Export speed and memory: a million generated results written through write_table in each of the six formats,
// and what the durable replacement of a result file costs.
//
//   build/bin/export_bench [--dir DIR] [--results N]
//
//   --dir DIR      where the result files are written (default: a folder in the system's temporary directory);
//                  choose a folder on the disk whose flush costs are of interest, not a RAM file system
//   --results N    results per file (default 1000000)
// Any other argument goes to Google Benchmark (--benchmark_filter=..., --benchmark_repetitions=...).
//
// BM_write_table/<format> reports the bytes written per second (bytes_per_second, binary units, and MB_per_s, in
// millions of bytes per second of wall time) and the memory: the peak
// resident set of the process during the benchmark (peak_MiB) and how far it rose above the resident set before
// the first write (write_peak_MiB), which is what the writer itself needs beyond the results it is given.
//
// BM_replace_file/<bytes>/<folder flush> replaces a file as SafeFileWriter does (temporary file beside the target,
// written, flushed, renamed over the target), once without and once with the flush of the folder after the
// rename, so that the difference is what the folder flush adds to one export.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "mpc_io/io.hpp"

namespace {

namespace fs = std::filesystem;

fs::path folder;
std::size_t result_count = 1'000'000;

// A million distinct inputs as a user's list might hold them: permanent numbers (some five-digit ones
// ambiguous), and every tenth a name that is no designation, so that error rows with their long notes are
// among them.
const std::vector<mpc_io::ConversionResult>& results() {
    static const std::vector<mpc_io::ConversionResult> made = [] {
        std::vector<std::string> inputs;
        inputs.reserve(result_count);
        for (std::size_t i = 1; inputs.size() < result_count; ++i)
            inputs.push_back(i % 10 == 0 ? "object " + std::to_string(i) : std::to_string(i));
        return mpc_io::convert_normalized(inputs);
    }();
    return made;
}

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS").
std::int64_t status_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with(field) || line.size() <= field.size() || line[field.size()] != ':') continue;
        std::size_t at = field.size() + 1;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        std::int64_t value = 0;
        std::from_chars(line.data() + at, line.data() + line.size(), value);
        return value;
    }
    return 0;
}

// Resets the peak resident set to the current one (Linux: "5" into clear_refs).
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_write_table(benchmark::State& state, const char* extension) {
    const auto& list = results();
    const fs::path path = folder / (std::string("results.") + extension);
    reset_peak();
    const std::int64_t before = status_kib("VmRSS");
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        mpc_io::write_table(path, list, mpc_io::Language::en);
        state.PauseTiming();
        bytes += fs::file_size(path);
        state.ResumeTiming();
    }
    const std::int64_t peak = status_kib("VmHWM");
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
    state.counters["write_peak_MiB"] = static_cast<double>(peak - before) / 1024;
    fs::remove(path);
}

// One replacement as SafeFileWriter makes it, with or without the folder flush after the rename.
void replace_file(const fs::path& target, std::string_view bytes, bool flush_folder) {
    const fs::path temporary = folder / ".replace.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0 ||
        ::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        std::perror("replace_file");
        std::exit(1);
    }
    if (flush_folder) {
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0 || ::fsync(dir) != 0) {
            std::perror("folder flush");
            std::exit(1);
        }
        ::close(dir);
    }
}

void BM_replace_file(benchmark::State& state) {
    const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
    const bool flush_folder = state.range(1) != 0;
    const fs::path target = folder / "replaced.txt";
    for (auto _ : state)
        replace_file(target, bytes, flush_folder);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    fs::remove(target);
}
BENCHMARK(BM_replace_file)
    ->ArgNames({"bytes", "folder_flush"})
    ->ArgsProduct({{1 << 10, 8 << 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--dir" && i + 1 < argc) {
            folder = argv[++i];
        } else if (arg == "--results" && i + 1 < argc) {
            result_count = std::strtoull(argv[++i], nullptr, 10);
        } else {
            rest.push_back(argv[i]);
        }
    }
    const bool own_folder = folder.empty();
    if (own_folder) folder = fs::temp_directory_path() / ("orvel_export_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);

    for (const char* extension : {"txt", "csv", "json", "xml", "ods", "xls"}) {
        benchmark::RegisterBenchmark((std::string("BM_write_table/") + extension).c_str(), BM_write_table, extension)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
    std::cerr << "generating " << result_count << " results...\n";
    (void)results();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (own_folder) fs::remove_all(folder);
    return 0;
}
