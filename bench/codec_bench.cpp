// Conversion speed of the codec and of the batch conversion, with the heap allocations each conversion makes.
//
//   build/bin/codec_bench                       the built-in input sets
//   build/bin/codec_bench --input FILE          also FILE's lines (one designation per line), so that the same
//                                               inputs can be timed against other converters
// Any other argument goes to Google Benchmark (--benchmark_filter=..., --benchmark_min_time=...).
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

// Every heap allocation of the process is counted, so that a benchmark can report allocations per conversion.
namespace {
std::atomic<std::size_t> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Valid designations of every kind, packed and unpacked.
const std::vector<std::string> VALID_MIXED = {
    "00001",      "1491",       "C3456",       "~0100",      "800000",     "~0kpE",    "1500000",     "~3gvY",
    "K07Tf8A",    "2007 TA418", "K20RB8X",     "2020 RX118", "C/2023 S3",  "CK23S030", "J013S",       "Jupiter XIII",
    "0067P",      "67P",        "1994 P1-B",   "J94P01b",    "(433) Eros", "12345",    "P/2023 S3-A", "PK23S03a",
    "Neptune II", "N002S",      "2007 TA",     "K07T00A",    "z9999",      "~zzzz",    "15396335",    "D/1993 F2-A",
    "DJ93F02a",   "1799 AA1",   "Saturn xlix", "S049S",
};

// Texts that no chain converts.
const std::vector<std::string> INVALID = {
    "ABC1861", "00000",    "2000 Herschel", "C/2023 S620", "Jupiter IIII", "(433)Eros",
    "0000P",   "CK23S03A", "2007TA418",     "1P/Halley",   "A/2017 U1",    "J000S",
    "Ceres 1", "15396336", "hello",         "2007 IA1",    "Mars 0",       "k07Tf8A",
    "",        "   ",
};

constexpr auto STANDARD = mpc_packed::RuleSet::standard;
constexpr auto EXTENDED = mpc_packed::RuleSet::extended;

// Designations of the extended forms, packed and unpacked: errors under the standard rules.
const std::vector<std::string> EXTENDED_FORMS = {
    "_QC0000",      "2026 CA620", "_TFzzzz",   "2029 FL591673", "PK23B00A", "P/2023 BA",    "P_PD0000",
    "P/2025 DA620", "AK17U010",   "A/2017 U1", "0001I",         "1I",       "0001PJ86F010", "1P/1986 F1",
    "PLS2040",      "2040 P-L",   "SK19S220",  "S/2019 S 22",   "CH50M010", "C/1750 M1",
};

// A million distinct values: unpacked and packed numbers and provisional designations, some of them invalid.
std::vector<std::string> million_values() {
    std::vector<std::string> values;
    values.reserve(1'000'000);
    constexpr std::string_view HALF = "ABCDEFGHJKLMNOPQRSTUVWXY";
    for (int i = 0; values.size() < 1'000'000; ++i) {
        switch (i % 4) {
            case 0:
                values.push_back(std::to_string(i + 1));
                break;
            case 1:
                values.push_back(*mpc_packed::pack_minor_number(i + 1));
                break;
            case 2: {
                const int year = 1900 + (i / 4) % 250;
                std::string d = std::to_string(year) + " " + HALF[(i / 1000) % 24] + char('A' + (i / 7) % 26);
                values.push_back(d + std::to_string((i / 24) % 700));  // sequences above 619 do not pack
                break;
            }
            default:
                values.push_back("X" + std::to_string(i));
                break;
        }
    }
    return values;
}

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "codec_bench: cannot read " << path << "\n";
        std::exit(2);
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(mpc_packed::to_valid_utf8(line));
    }
    return lines;
}

void report(benchmark::State& state, std::size_t conversions, std::size_t allocated) {
    state.SetItemsProcessed(static_cast<std::int64_t>(conversions));
    state.counters["allocs_per_conversion"] =
        benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(conversions));
}

// convert_auto without a rule set (the standard rules), or with the one given.
void convert_auto_over(benchmark::State& state, const std::vector<std::string>& inputs,
                       std::optional<mpc_packed::RuleSet> rules = std::nullopt) {
    std::size_t conversions = 0;
    const std::size_t before = allocations.load();
    for (auto _ : state) {
        for (const std::string& input : inputs) {
            auto result = rules ? mpc_packed::convert_auto(input, *rules) : mpc_packed::convert_auto(input);
            benchmark::DoNotOptimize(result);
        }
        conversions += inputs.size();
    }
    report(state, conversions, allocations.load() - before);
}

void convert_designations_over(benchmark::State& state, const std::vector<std::string>& values,
                               mpc_packed::RuleSet rules = mpc_packed::RuleSet::standard) {
    std::size_t conversions = 0;
    const std::size_t before = allocations.load();
    for (auto _ : state) {
        auto results = mpc_io::convert_designations(values, "auto", rules);
        benchmark::DoNotOptimize(results);
        conversions += values.size();
    }
    report(state, conversions, allocations.load() - before);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    std::string input_path;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--input" && i + 1 < argc) {
            input_path = argv[++i];
        } else if (arg.starts_with("--input=")) {
            input_path = arg.substr(8);
        } else {
            args.push_back(argv[i]);
        }
    }

    static const std::vector<std::string> million = million_values();
    benchmark::RegisterBenchmark("convert_auto/valid_mixed",
                                 [](benchmark::State& s) { convert_auto_over(s, VALID_MIXED); });
    benchmark::RegisterBenchmark("convert_auto/invalid", [](benchmark::State& s) { convert_auto_over(s, INVALID); });
    benchmark::RegisterBenchmark("convert_designations/1M_distinct_values", [](benchmark::State& s) {
        convert_designations_over(s, million);
    })->Unit(benchmark::kMillisecond);
    // The same under the rule sets: standard must cost what the plain calls cost; extended costs more only on
    // texts that the standard rules refuse.
    benchmark::RegisterBenchmark("convert_auto/standard/valid_mixed",
                                 [](benchmark::State& s) { convert_auto_over(s, VALID_MIXED, STANDARD); });
    benchmark::RegisterBenchmark("convert_auto/extended/valid_mixed",
                                 [](benchmark::State& s) { convert_auto_over(s, VALID_MIXED, EXTENDED); });
    benchmark::RegisterBenchmark("convert_auto/extended/invalid",
                                 [](benchmark::State& s) { convert_auto_over(s, INVALID, EXTENDED); });
    benchmark::RegisterBenchmark("convert_auto/standard/extended_forms",
                                 [](benchmark::State& s) { convert_auto_over(s, EXTENDED_FORMS, STANDARD); });
    benchmark::RegisterBenchmark("convert_auto/extended/extended_forms",
                                 [](benchmark::State& s) { convert_auto_over(s, EXTENDED_FORMS, EXTENDED); });
    benchmark::RegisterBenchmark("convert_designations/extended/1M_distinct_values", [](benchmark::State& s) {
        convert_designations_over(s, million, EXTENDED);
    })->Unit(benchmark::kMillisecond);

    static std::vector<std::string> from_file;
    if (!input_path.empty()) {
        from_file = lines_of(input_path);
        benchmark::RegisterBenchmark("convert_auto/input_file", [](benchmark::State& s) {
            convert_auto_over(s, from_file);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("convert_designations/input_file", [](benchmark::State& s) {
            convert_designations_over(s, from_file);
        })->Unit(benchmark::kMillisecond);
    }

    int bench_argc = static_cast<int>(args.size());
    benchmark::Initialize(&bench_argc, args.data());
    if (benchmark::ReportUnrecognizedArguments(bench_argc, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
