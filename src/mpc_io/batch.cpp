// Normal forms, de-duplication and batch conversion.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <numeric>
#include <thread>
#include <utility>

#include "detail/cores.hpp"
#include "detail/memory.hpp"
#include "detail/readers.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {

std::string normalize_designation_text(std::string_view item) {
    // Most texts (designations read from files, typed lines) are already normal: checking is cheaper than
    // rebuilding them code point by code point.
    std::string scratch;
    const std::string_view normal = detail::normal_form(item, scratch);
    return normal.data() == scratch.data() ? std::move(scratch) : std::string(normal);
}

void detail::TextIndex::reserve(std::size_t count) {
    std::size_t slots = std::max<std::size_t>(16, slots_.size());
    while (slots < 2 * count)
        slots *= 2;
    if (slots > slots_.size()) rehash(slots);
}

void detail::TextIndex::grow() {
    rehash(std::max<std::size_t>(16, slots_.size() * 2));
}

void detail::TextIndex::rehash(std::size_t slots) {
    std::vector<Slot> fresh;
    detail::reserve_untouched(fresh, slots);
    fresh.resize(slots);
    std::vector<Slot> old = std::exchange(slots_, std::move(fresh));
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.index_plus_one == 0) continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].index_plus_one != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

bool UniqueTexts::add(std::string_view item) {
    return add_normalized(normalize_designation_text(item));
}

void UniqueTexts::reserve(std::size_t count) {
    items_.reserve(count);
    index_.reserve(count);
}

bool UniqueTexts::add_normalized(std::string normal_form) {
    if (normal_form.empty()) return false;
    if (!index_.insert(normal_form, items_.size(), [this](std::size_t i) -> const std::string& { return items_[i]; }))
        return false;
    items_.push_back(std::move(normal_form));
    return true;
}

bool is_recognized_designation(std::string_view item, RuleSet rules) {
    const std::string normal_form = normalize_designation_text(item);
    return !normal_form.empty() && mpc_packed::convert_auto(normal_form, rules).ok();
}

namespace {

// How many parts a work over `count` items is split into: one per core, none smaller than would repay starting a
// thread.
std::size_t parts_for(std::size_t count) noexcept {
    constexpr std::size_t MIN_PART = 16384;
    const std::size_t cores = std::clamp<std::size_t>(detail::usable_cores(), 1, 16);
    return std::clamp<std::size_t>(count / MIN_PART, 1, cores);
}

// Runs `work(part)` for every part in [0, parts), each on a thread of its own, the last on this thread. The first
// exception of a part is rethrown.
template <typename Work>
void in_parts(std::size_t parts, Work work) {
    if (parts == 1) return work(std::size_t{0});
    std::vector<std::exception_ptr> failures(parts);
    std::vector<std::thread> threads;
    const auto run_part = [&](std::size_t part) {
        try {
            work(part);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    for (std::size_t part = 0; part + 1 < parts; ++part)
        threads.emplace_back(run_part, part);
    run_part(parts - 1);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

// Runs `work(begin, end)` over [0, count) in one contiguous part per core.
template <typename Work>
void on_every_core(std::size_t count, Work work) {
    const std::size_t parts = parts_for(count);
    in_parts(parts, [&](std::size_t part) { work(count * part / parts, count * (part + 1) / parts); });
}

}  // namespace

std::vector<ConversionResult> convert_normalized(std::span<const std::string> normal_forms, ConvertOptions options) {
    const Converter convert = converter_for(options);
    std::vector<ConversionResult> results(normal_forms.size());
    on_every_core(results.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            results[i] = convert(normal_forms[i]);
    });
    return results;
}

void PendingResults::reserve(std::size_t count) {
    results_.reserve(count);
    index_.reserve(count);
}

void PendingResults::add(std::string_view value) {
    const std::string_view normal = detail::normal_form(value, scratch_);
    if (normal.empty()) return;
    const auto input_text = [this](std::size_t i) -> const std::string& { return results_[i].input_text; };
    if (index_.insert(normal, results_.size(), input_text)) results_.emplace_back().input_text.assign(normal);
}

std::vector<ConversionResult> PendingResults::convert(ConvertOptions options) && {
    const Converter convert = converter_for(options);
    // Every converter gives a normal form back as the result's input text, so each record is replaced whole.
    on_every_core(results_.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            results_[i] = convert(results_[i].input_text);
    });
    return std::move(results_);
}

namespace {

// Leaves an element made without arguments uninitialised, as `new T` does: a list whose every element is written
// before it is read then costs no pass that zeroes it on one core.
template <typename T>
struct ForOverwrite : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = ForOverwrite<U>;
    };
    ForOverwrite() noexcept = default;
    template <typename U>
    ForOverwrite(const ForOverwrite<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        std::construct_at(at, std::forward<Args>(args)...);
    }
};

// A value as the de-duplication sees it: its hash, where it stands in the input, and (when it is short, as
// designations are) its text, so that two values are told apart in the processor's cache instead of by reading the
// caller's texts again, which lie all over memory.
struct Entry {
    static constexpr std::size_t INLINE = 20;
    std::uint32_t hash;
    std::uint32_t index;
    std::uint32_t size;
    std::array<char, INLINE> head;  // the text when it fits, padded with zeros; its first bytes otherwise
};
static_assert(sizeof(Entry) == 32);

Entry entry_of(std::string_view value, std::uint32_t hash, std::size_t index) noexcept {
    Entry entry{hash, static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(value.size()), {}};
    std::memcpy(entry.head.data(), value.data(), std::min(value.size(), Entry::INLINE));
    return entry;
}

bool same_text(const Entry& a, const Entry& b, std::span<const std::string_view> values) noexcept {
    if (a.hash != b.hash || a.size != b.size || a.head != b.head) return false;
    return a.size <= Entry::INLINE || values[a.index] == values[b.index];
}

// The values dealt into buckets by the top bits of their hash, each bucket in input order and small enough that its
// entries and its table stay in the processor's cache while it is de-duplicated.
class Buckets {
public:
    Buckets(std::size_t count, std::size_t parts)
        : bits_(static_cast<unsigned>(
              std::bit_width(std::clamp<std::size_t>(std::bit_ceil(count / TARGET + 1), 1, MAX)) - 1)),
          parts_(parts),
          counts_(parts << bits_) {}

    // Counts a value of `part` with this hash; every part counts its own values, on its own core.
    void count(std::size_t part, std::uint32_t hash) noexcept { ++counts_[(part << bits_) + bucket_of(hash)]; }

    // Marks in `first` the first appearance of each distinct non-empty value, once every value has been counted.
    // The entries are dealt out and the buckets de-duplicated part by part, each part on its own core and reading
    // only its own values, so the work shrinks as cores are added.
    void mark_first_appearances(std::span<const std::string_view> values, std::span<const std::uint32_t> hashes,
                                std::span<std::uint8_t> first);

private:
    static constexpr std::size_t TARGET = 2048;  // entries of about 64 KiB and a table of 16 KiB per bucket
    static constexpr std::size_t MAX = std::size_t{1} << 16;
    [[nodiscard]] std::size_t bucket_of(std::uint32_t hash) const noexcept {
        return bits_ == 0 ? 0 : hash >> (32 - bits_);
    }
    [[nodiscard]] std::size_t buckets() const noexcept { return std::size_t{1} << bits_; }
    void deal(std::span<const std::string_view> values, std::span<const std::uint32_t> hashes);
    void deduplicate(std::size_t part, std::span<const std::string_view> values, std::span<std::uint8_t> first) const;

    unsigned bits_;
    std::size_t parts_;
    std::vector<std::uint32_t> counts_;                // per part and bucket; then where the part writes its next entry
    std::vector<std::uint32_t> begin_;                 // where each bucket's entries start, and one past the last
    std::vector<Entry, ForOverwrite<Entry>> entries_;  // every one written by deal
};

void Buckets::deal(std::span<const std::string_view> values, std::span<const std::uint32_t> hashes) {
    begin_.assign(buckets() + 1, 0);
    std::uint32_t at = 0;
    for (std::size_t b = 0; b < buckets(); ++b) {
        begin_[b] = at;
        for (std::size_t part = 0; part < parts_; ++part)
            at += std::exchange(counts_[(part << bits_) + b], at);
    }
    begin_[buckets()] = at;
    detail::reserve_untouched(entries_, at);
    entries_.resize(at);
    const std::size_t count = values.size();
    in_parts(parts_, [&](std::size_t part) {
        std::uint32_t* next = &counts_[part << bits_];
        for (std::size_t i = count * part / parts_; i < count * (part + 1) / parts_; ++i) {
            if (values[i].empty()) continue;
            entries_[next[bucket_of(hashes[i])]++] = entry_of(values[i], hashes[i], i);
        }
    });
}

void Buckets::deduplicate(std::size_t part, std::span<const std::string_view> values,
                          std::span<std::uint8_t> first) const {
    std::vector<std::uint32_t> table;  // position in the bucket plus one; 0 marks a free slot
    for (std::size_t b = buckets() * part / parts_; b < buckets() * (part + 1) / parts_; ++b) {
        const std::span<const Entry> bucket(entries_.data() + begin_[b], begin_[b + 1] - begin_[b]);
        const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, 2 * bucket.size()));
        table.assign(slots, 0);
        const std::size_t mask = slots - 1;
        for (std::size_t k = 0; k < bucket.size(); ++k) {
            std::size_t i = bucket[k].hash & mask;
            bool seen = false;
            for (; table[i] != 0 && !seen; i = (i + 1) & mask)
                seen = same_text(bucket[table[i] - 1], bucket[k], values);
            if (seen) continue;
            table[i] = static_cast<std::uint32_t>(k + 1);
            first[bucket[k].index] = 1;
        }
    }
}

void Buckets::mark_first_appearances(std::span<const std::string_view> values, std::span<const std::uint32_t> hashes,
                                     std::span<std::uint8_t> first) {
    deal(values, hashes);
    in_parts(parts_, [&](std::size_t part) { deduplicate(part, values, first); });
}

// The conversions of the values whose mark is set, in their order. The values are converted a run at a time, each
// core taking the next run when it is done with one, into the results that the marks before the run count: no list
// of the marked values is made, and a core that the machine's other work holds up delays no more than a run.
std::vector<ConversionResult> convert_marked(std::span<const std::string_view> values,
                                             std::span<const std::uint8_t> marks, const Converter& convert) {
    constexpr std::size_t RUN = 8192;
    const std::size_t count = values.size();
    const std::size_t runs = (count + RUN - 1) / RUN;
    std::vector<std::size_t> offsets(runs + 1, 0);
    for (std::size_t r = 0; r < runs; ++r) {
        const auto begin = marks.begin() + static_cast<std::ptrdiff_t>(r * RUN);
        const auto end = marks.begin() + static_cast<std::ptrdiff_t>(std::min(count, (r + 1) * RUN));
        offsets[r + 1] = offsets[r] + std::reduce(begin, end, std::size_t{0});
    }
    std::vector<ConversionResult> results;
    detail::reserve_untouched(results, offsets[runs]);
    results.resize(offsets[runs]);
    std::atomic<std::size_t> next_run{0};
    in_parts(parts_for(count), [&](std::size_t) {
        for (std::size_t r = next_run++; r < runs; r = next_run++) {
            std::size_t k = offsets[r];
            for (std::size_t i = r * RUN; i < std::min(count, (r + 1) * RUN); ++i) {
                if (marks[i] != 0) results[k++] = convert(values[i]);
            }
        }
    });
    return results;
}

}  // namespace

std::vector<ConversionResult> convert_designation_views(std::vector<std::string_view> values, ConvertOptions options) {
    const std::size_t count = values.size();
    // The normal form of every value, its hash and its bucket, in one contiguous part per core. A value that is not
    // normal already is replaced by a view of its normal form, kept in its part's store (a deque, whose texts never
    // move).
    const std::size_t parts = parts_for(count);
    std::vector<std::uint32_t, ForOverwrite<std::uint32_t>> hashes;  // every one written by its part
    detail::reserve_untouched(hashes, count);
    hashes.resize(count);
    std::vector<std::deque<std::string>> normalized(parts);
    Buckets buckets(count, parts);
    in_parts(parts, [&](std::size_t part) {
        std::string scratch;
        for (std::size_t i = count * part / parts; i < count * (part + 1) / parts; ++i) {
            const std::string_view normal = detail::normal_form(values[i], scratch);
            if (normal.data() == scratch.data()) values[i] = normalized[part].emplace_back(std::move(scratch));
            hashes[i] = detail::text_hash(values[i]);
            if (!values[i].empty()) buckets.count(part, hashes[i]);
        }
    });

    std::vector<std::uint8_t> first_appearance(count);
    buckets.mark_first_appearances(values, hashes, first_appearance);
    buckets = Buckets(0, 1);
    hashes = {};
    // Every converter gives a normal form back as the result's input text.
    return convert_marked(values, first_appearance, converter_for(options));
}

}  // namespace mpc_io
