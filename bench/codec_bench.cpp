// Conversion speed of the codec and of the batch conversion, with the heap allocations each conversion makes.
//
//   build/bin/codec_bench                       the built-in input sets
//   build/bin/codec_bench --input FILE          also FILE's lines (one designation per line), so that the same
//                                               inputs can be timed against other converters
// Any other argument goes to Google Benchmark (--benchmark_filter=..., --benchmark_min_time=...).
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"
#include "mpc_packed/detail/rows.hpp"

// Every heap allocation of the process is counted, so that a benchmark can report allocations per conversion,
// and the bytes in use are followed, so that it can report the most a run held at once.
namespace {
// Constant-initialized, so it already works for allocations made while the static tables below are
// built. It only ever rises; a benchmark reads it before and after its loop and reports the
// difference.
std::atomic<std::size_t> allocations{0};
// Counts usable block sizes, not requested ones, because the size has to be found again from the
// pointer alone when a block is freed.
std::atomic<std::int64_t> heap_bytes{0};
// High-water mark of heap_bytes. operator new only raises it; convert_designations_over sets it
// back to the current level before each conversion.
std::atomic<std::int64_t> heap_peak{0};

// Every delete below ends here, so what operator new added is taken off again. The size must be
// read before the free, while the block still belongs to the process.
void forget(void* p) noexcept {
    if (p != nullptr) heap_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    // Relaxed order is enough: the counters are independent totals and no other data is published
    // through them.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // operator new must return a non-null pointer even for size 0, while malloc(0) may return
    // null, which would end in the bad_alloc below. Hence at least one byte is requested.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        // fetch_add returns the value before the addition, so the block's size is added once more
        // to get the level including this block: 1000 bytes in use and a block of 24 give 1024.
        const auto now =
            heap_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
            static_cast<std::int64_t>(malloc_usable_size(p));
        // Raises the peak without a lock. A failed exchange reloads `peak`, and the condition is
        // tested again: with now = 700 and a peak of 500, another thread storing 650 causes a
        // retry, while one storing 800 ends the loop, since the higher mark must stay.
        for (auto peak = heap_peak.load(std::memory_order_relaxed);
             now > peak && !heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed);) {
        }
        return p;
    }
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array is counted once and by the same rules.
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    forget(p);
}
void operator delete[](void* p) noexcept {
    forget(p);
}
// The size handed in is ignored: it is the requested size, and subtracting it would not cancel the
// usable size that was added.
void operator delete(void* p, std::size_t) noexcept {
    forget(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    forget(p);
}

namespace {

// Valid designations of every kind, unpacked (packing) and packed (unpacking).
const std::vector<std::string> VALID_UNPACKED = {
    "1491",         "800000",   "1500000",     "2007 TA418",  "2020 RX118",  "C/2023 S3",
    "Jupiter XIII", "67P",      "1994 P1-B",   "(433) Eros",  "P/2023 S3-A", "Neptune II",
    "2007 TA",      "15396335", "D/1993 F2-A", "Saturn xlix", "1799 AA1",
};
const std::vector<std::string> VALID_PACKED = {
    "00001",   "C3456", "~0100",    "~0kpE", "~3gvY",   "K07Tf8A", "K20RB8X", "CK23S030", "J013S", "0067P",
    "J94P01b", "12345", "PK23S03a", "N002S", "K07T00A", "z9999",   "~zzzz",   "DJ93F02a", "S049S",
};
// Must stay below the two lists it copies: objects of one source file are initialized from top to
// bottom, and above them it would read vectors that are not yet constructed.
const std::vector<std::string> VALID_MIXED = [] {
    std::vector<std::string> all = VALID_UNPACKED;
    all.insert(all.end(), VALID_PACKED.begin(), VALID_PACKED.end());
    return all;
}();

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
    // Each case adds exactly one value, so `i` runs from 0 to 999,999 and each of the four kinds
    // makes up a quarter of the list.
    for (int i = 0; values.size() < 1'000'000; ++i) {
        switch (i % 4) {
            case 0:
                // Gives 1, 5, 9 and so on, while the packed case below takes 2, 6, 10, so no
                // number appears in both forms.
                values.push_back(std::to_string(i + 1));
                break;
            case 1:
                // The result is dereferenced unchecked, which relies on the argument being
                // packable; here it runs from 2 to 999,998.
                values.push_back(*mpc_packed::pack_minor_number(i + 1));
                break;
            // The parts change at different rates to vary the text. For i = 20,002 the year is
            // 1900 + 5000 % 250 = 1900, the letters are HALF[20] = V and 'A' + 23 = X, and the
            // sequence is 833 % 700 = 133: "1900 VX133".
            case 2: {
                const int year = 1900 + (i / 4) % 250;
                std::string d = std::to_string(year) + " " + HALF[(i / 1000) % 24] + char('A' + (i / 7) % 26);
                values.push_back(d + std::to_string((i / 24) % 700));  // sequences above 619 do not pack
                break;
            }
            default:
                // Not all of these are refusals by shape: a four-digit `i` gives texts such as
                // "X1235", built like the packed number "C3456" in VALID_PACKED.
                values.push_back("X" + std::to_string(i));
                break;
        }
    }
    return values;
}

// A million values, a quarter of them repeats of earlier ones: valid designations of the kinds of an archive
// (60 % numbered, 30 % provisional, 10 % comets), half of them packed, in a fixed shuffled order.
std::vector<std::string> million_with_repeats() {
    // The fixed seed repeats the same list from run to run. The distribution and the shuffle are
    // left to the standard library, so another library may give a different list from the same
    // seed.
    std::mt19937 random(13);
    // Both bounds are inclusive.
    const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    constexpr std::string_view HALF = "ABCDEFGHJKLMNOPQRSTUVWXY";
    std::vector<std::string> values;
    values.reserve(1'000'000);
    while (values.size() < 750'000) {
        // Ten equally likely values: 0 to 5 make a number, 6 to 8 a provisional designation, 9 a
        // comet.
        const int kind = uniform(0, 9);
        std::string unpacked;
        // Drawn for numbers too, which do not use it. Moving it into the branches would shift the
        // random sequence and so change the whole list.
        const int year = uniform(1900, 2099);
        if (kind < 6) {
            unpacked = std::to_string(uniform(1, 800'000));
        } else if (kind < 9) {
            unpacked = std::to_string(year) + " " + HALF[static_cast<std::size_t>(uniform(0, 23))] +
                       char('A' + uniform(0, 25)) + std::to_string(uniform(1, 619));
        } else {
            unpacked = "C/" + std::to_string(year) + " " + HALF[static_cast<std::size_t>(uniform(0, 23))] +
                       std::to_string(uniform(1, 99));
        }
        const auto result = mpc_packed::convert_auto(unpacked);
        values.push_back(uniform(0, 1) ? unpacked : result.output_text);
    }
    // Fixed before the list grows, so that repeats are taken from the first 750,000 draws only.
    // Those draws may already coincide by chance, so the share of repeated texts is at least a
    // quarter.
    const std::size_t distinct_draws = values.size();
    while (values.size() < 1'000'000)
        values.push_back(values[static_cast<std::size_t>(uniform(0, static_cast<int>(distinct_draws) - 1))]);
    // Without the shuffle all the added repeats would stand in the last quarter of the list.
    std::shuffle(values.begin(), values.end(), random);
    return values;
}

// An unreadable file ends the process with status 2, before any benchmark has run. Empty lines are
// kept and count as inputs.
std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "codec_bench: cannot read " << path << "\n";
        std::exit(2);
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The file is opened in binary mode and getline strips only LF, so the CR of a CRLF line
        // end is removed here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(mpc_packed::to_valid_utf8(line));
    }
    return lines;
}

// `allocated` is a process-wide difference, so it covers every thread. With 17 inputs, 1,000
// passes and 34,000 allocations the counter shows 2. `conversions` is the divisor and needs to be
// above zero.
void report(benchmark::State& state, std::size_t conversions, std::size_t allocated) {
    state.SetItemsProcessed(static_cast<std::int64_t>(conversions));
    state.counters["allocs_per_conversion"] =
        benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(conversions));
    // Size of the result object itself; text it keeps on the heap is not included.
    state.counters["result_bytes"] = static_cast<double>(sizeof(mpc_packed::ConversionResult));
}

// The converter is a template parameter, so that the compiler can inline the lambda instead of
// timing an indirect call. Each result is destroyed inside the loop, so the time includes
// releasing it.
template <typename Convert>
void convert_over(benchmark::State& state, const std::vector<std::string>& inputs, Convert convert) {
    std::size_t conversions = 0;
    const std::size_t before = allocations.load();
    for (auto _ : state) {
        for (const std::string& input : inputs) {
            auto result = convert(input);
            // Keeps the compiler from dropping a conversion whose result is never read.
            benchmark::DoNotOptimize(result);
        }
        conversions += inputs.size();
    }
    report(state, conversions, allocations.load() - before);
}

// convert_auto without a rule set (the standard rules), or with the one given.
void convert_auto_over(benchmark::State& state, const std::vector<std::string>& inputs,
                       std::optional<mpc_packed::RuleSet> rules = std::nullopt) {
    // Decided once, outside the timed loop, so that the choice of overload adds nothing to the
    // measured time.
    if (rules) {
        convert_over(state, inputs, [rules](std::string_view text) { return mpc_packed::convert_auto(text, *rules); });
    } else {
        convert_over(state, inputs, [](std::string_view text) { return mpc_packed::convert_auto(text); });
    }
}

// The reference the gated dispatch is measured against: every row of each chain tried in turn.
void convert_every_row_over(benchmark::State& state, const std::vector<std::string>& inputs) {
    convert_over(state, inputs, [](std::string_view text) {
        return mpc_packed::detail::convert_with_every_row(text, mpc_packed::detail::ChainMode::automatic);
    });
}

void convert_designations_over(benchmark::State& state, const std::vector<std::string>& values,
                               mpc_packed::RuleSet rules = mpc_packed::RuleSet::standard) {
    std::size_t conversions = 0;
    const std::size_t before = allocations.load();
    std::int64_t peak = 0;
    for (auto _ : state) {
        // Taken anew for each pass. The previous results were destroyed at the end of the loop
        // body, so they are not part of the base; the input lists are, and so drop out of the
        // peak.
        const std::int64_t base = heap_bytes.load();
        heap_peak.store(base);
        auto results = mpc_io::convert_designations(values, {mpc_io::Mode::auto_, rules});
        benchmark::DoNotOptimize(results);
        // Read while `results` is still alive. The largest pass counts, not the average: a base of
        // 80 MB and a mark of 200 MB give 120 MB.
        peak = std::max(peak, heap_peak.load() - base);
        conversions += values.size();
    }
    report(state, conversions, allocations.load() - before);
    // The heap the conversion held at its most, beyond the values it was given.
    state.counters["peak_heap_MB"] = benchmark::Counter(static_cast<double>(peak) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    std::string input_path;
    // Starts at 0 so that the program name stays first in `args`, where Google Benchmark expects
    // it.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // A trailing --input without a file name fails this test, is passed on with the other
        // arguments and is rejected there as unrecognized.
        if (arg == "--input" && i + 1 < argc) {
            input_path = argv[++i];
        } else if (arg.starts_with("--input=")) {
            input_path = arg.substr(8);
        } else {
            args.push_back(argv[i]);
        }
    }

    benchmark::RegisterBenchmark("convert_auto/valid_unpacked",
                                 [](benchmark::State& s) { convert_auto_over(s, VALID_UNPACKED); });
    benchmark::RegisterBenchmark("convert_auto/valid_packed",
                                 [](benchmark::State& s) { convert_auto_over(s, VALID_PACKED); });
    benchmark::RegisterBenchmark("convert_every_row/valid_unpacked",
                                 [](benchmark::State& s) { convert_every_row_over(s, VALID_UNPACKED); });
    benchmark::RegisterBenchmark("convert_every_row/valid_packed",
                                 [](benchmark::State& s) { convert_every_row_over(s, VALID_PACKED); });
    benchmark::RegisterBenchmark("convert_every_row/invalid",
                                 [](benchmark::State& s) { convert_every_row_over(s, INVALID); });
    benchmark::RegisterBenchmark("convert_auto/valid_mixed",
                                 [](benchmark::State& s) { convert_auto_over(s, VALID_MIXED); });
    benchmark::RegisterBenchmark("convert_auto/invalid", [](benchmark::State& s) { convert_auto_over(s, INVALID); });
    benchmark::RegisterBenchmark("convert_designations/1M_distinct_values",
                                 [](benchmark::State& s) {
                                     // The library may call this function several times while it
                                     // looks for a suitable iteration count; the static builds the
                                     // list once, before the timed loop starts, and not at all if
                                     // the benchmark is filtered out.
                                     static const auto million = million_values();  // made when first asked for
                                     convert_designations_over(s, million);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("convert_designations/1M_values_25pct_repeats",
                                 [](benchmark::State& s) {
                                     static const auto million_repeats = million_with_repeats();
                                     convert_designations_over(s, million_repeats);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()  // the processor time of every core, not only of the calling thread
        ->UseRealTime();
    // The same under the rule sets: standard must cost what the plain calls cost; extended costs more only on
    // texts that the standard rules refuse.
    benchmark::RegisterBenchmark("convert_auto/standard/valid_mixed",
                                 [](benchmark::State& s) { convert_auto_over(s, VALID_MIXED, STANDARD); });
    benchmark::RegisterBenchmark("convert_auto/extended/valid_mixed",
                                 [](benchmark::State& s) { convert_auto_over(s, VALID_MIXED, EXTENDED); });
    benchmark::RegisterBenchmark("convert_auto/extended/invalid",
                                 [](benchmark::State& s) { convert_auto_over(s, INVALID, EXTENDED); });
    // The same texts under both rule sets: this one times the refusals, the next one the
    // conversions.
    benchmark::RegisterBenchmark("convert_auto/standard/extended_forms",
                                 [](benchmark::State& s) { convert_auto_over(s, EXTENDED_FORMS, STANDARD); });
    benchmark::RegisterBenchmark("convert_auto/extended/extended_forms",
                                 [](benchmark::State& s) { convert_auto_over(s, EXTENDED_FORMS, EXTENDED); });
    benchmark::RegisterBenchmark("convert_designations/extended/1M_distinct_values",
                                 [](benchmark::State& s) {
                                     // A static of its own, separate from the one in the standard
                                     // benchmark, so a full run holds two copies of the list.
                                     static const auto million = million_values();
                                     convert_designations_over(s, million, EXTENDED);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    // Static, so that the lambdas can use it without a capture. They read it only when the
    // benchmarks run, so it must be filled by then and stay unchanged.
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
    // Removes the flags it knows from `args` and lowers the count, so what remains is unknown and
    // ends the program with status 1 before anything is timed.
    benchmark::Initialize(&bench_argc, args.data());
    if (benchmark::ReportUnrecognizedArguments(bench_argc, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
