// Normal forms, de-duplication and batch conversion.
#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <thread>
#include <utility>

#include "detail/cores.hpp"
#include "detail/memory.hpp"
#include "detail/readers.hpp"
#include "detail/short_text.hpp"
#include "mpc_io/io.hpp"

#ifdef __linux__
#include <semaphore>
#include <unistd.h>
#endif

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

#ifdef __linux__
// Threads kept from one call to the next, so that a batch on many cores starts no thread per core each time (and the
// destruction of its long list none again). Between calls they wait, blocked, for the next; one call at a time uses
// them, and a call that finds them busy starts threads of its own. A child process does not have its parent's
// threads: it gathers a crew of its own, the parent's left untouched. The crew is ended at exit.
class Crew {
public:
    using Work = void (*)(const void* context, std::size_t part) noexcept;

    // The crew of this process, or none once it has ended (or could not be made).
    static Crew* of_this_process() noexcept {
        if (ended.load(std::memory_order_acquire)) return nullptr;
        const pid_t pid = ::getpid();
        Crew* crew = current.load(std::memory_order_acquire);
        if (crew != nullptr && crew->owner_ == pid) return crew;
        auto* fresh = new (std::nothrow) Crew(pid);
        if (fresh == nullptr) return nullptr;
        if (current.compare_exchange_strong(crew, fresh, std::memory_order_acq_rel)) return fresh;
        delete fresh;  // another thread of this process made one first
        return crew->owner_ == pid ? crew : nullptr;
    }

    // Runs `work(context, part)` for every part in [0, parts), all but the last on the crew's threads, the last on
    // this thread, each part on a thread of its own, and waits for them; false, with nothing run, when the crew is
    // busy with another call or cannot grow to `parts - 1` threads.
    bool run(std::size_t parts, Work work, const void* context) noexcept {
        if (busy_.exchange(true, std::memory_order_acquire)) return false;
        const std::size_t helpers = parts - 1;
        try {
            while (members_.size() < helpers) {
                auto member = std::make_unique<Member>();
                Member& at = *member;
                members_.push_back(std::move(member));
                at.thread = std::thread([this, &at] { serve(at); });
            }
        } catch (...) {
            if (!members_.empty() && !members_.back()->thread.joinable()) members_.pop_back();
            busy_.store(false, std::memory_order_release);
            return false;
        }
        work_ = work;
        context_ = context;
        left_.store(helpers, std::memory_order_relaxed);
        for (std::size_t part = 0; part < helpers; ++part) {
            members_[part]->part = part;
            members_[part]->go.release();
        }
        work(context, helpers);
        finished_.acquire();
        busy_.store(false, std::memory_order_release);
        return true;
    }

    // Ends the crew of this process, once its threads have done their work; a later call starts threads of its own.
    // A crew still at work (a batch on another thread while the program exits) is left to the process's end:
    // deleting it would pull its threads and semaphores from under that call.
    static void end() noexcept {
        ended.store(true, std::memory_order_release);
        Crew* crew = current.exchange(nullptr, std::memory_order_acq_rel);
        if (crew != nullptr && crew->owner_ == ::getpid() && !crew->busy_.exchange(true, std::memory_order_acquire))
            delete crew;
    }

private:
    struct Member {
        std::thread thread;
        std::binary_semaphore go{0};
        std::size_t part = 0;
        bool leave = false;
    };

    explicit Crew(pid_t owner) noexcept : owner_(owner) {}
    ~Crew() {
        for (const auto& member : members_) {
            member->leave = true;
            member->go.release();
        }
        for (const auto& member : members_)
            member->thread.join();
    }

    void serve(Member& member) noexcept {
        for (;;) {
            member.go.acquire();
            if (member.leave) return;
            work_(context_, member.part);
            if (left_.fetch_sub(1, std::memory_order_acq_rel) == 1) finished_.release();
        }
    }

    static inline std::atomic<Crew*> current{nullptr};
    static inline std::atomic<bool> ended{false};

    pid_t owner_;
    std::atomic<bool> busy_{false};
    std::vector<std::unique_ptr<Member>> members_;
    Work work_ = nullptr;
    const void* context_ = nullptr;
    std::atomic<std::size_t> left_{0};
    std::binary_semaphore finished_{0};
};

// Ends the crew when the program ends.
const struct CrewEnder {
    CrewEnder() = default;
    CrewEnder(const CrewEnder&) = delete;
    CrewEnder& operator=(const CrewEnder&) = delete;
    ~CrewEnder() { Crew::end(); }
} crew_ender;
#endif

// Runs `part(p)` for every p in [0, parts) on the crew, each on a thread of its own, the last on this thread; false,
// with nothing run, when the crew does not take the work. `part` does not throw.
template <typename Part>
bool on_crew([[maybe_unused]] std::size_t parts, [[maybe_unused]] Part& part) noexcept {
#ifdef __linux__
    if (Crew* crew = Crew::of_this_process()) {
        const auto run = [](const void* context, std::size_t p) noexcept { (*static_cast<const Part*>(context))(p); };
        return crew->run(parts, run, &part);
    }
#endif
    return false;
}

// Runs `part(p)` for every p in [0, parts), the last on this thread: on the crew where it takes the work, otherwise
// each on a thread started for it, and where one would not start, on this thread. `part` does not throw.
template <typename Part>
void on_threads(std::size_t parts, Part& part) noexcept {
    if (on_crew(parts, part)) return;
    std::vector<std::thread> threads;
    try {
        threads.reserve(parts - 1);
        while (threads.size() + 1 < parts)
            threads.emplace_back(part, threads.size());
    } catch (...) {  // NOLINT(bugprone-empty-catch): the parts without a thread are run below
    }
    for (std::size_t p = threads.size(); p < parts; ++p)
        part(p);
    for (std::thread& thread : threads)
        thread.join();
}

// Runs `work(part)` for every part in [0, parts), each on a thread of its own, the last on this thread. The first
// exception of a part is rethrown.
template <typename Work>
void in_parts(std::size_t parts, Work work) {
    if (parts == 1) return work(std::size_t{0});
    std::vector<std::exception_ptr> failures(parts);
    const auto run_part = [&](std::size_t part) noexcept {
        try {
            work(part);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    on_threads(parts, run_part);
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

namespace {

// A large block begins at a huge page and ends at one, all of it offered to the kernel for huge pages: a block
// merely offered where it lies leaves up to 4 MiB at its ends to small pages, a fault each 4 KiB. The block asked
// for from the heap is a huge page longer; where it began is kept just before the part handed out.
constexpr std::size_t HUGE_PAGE = std::size_t{1} << 21;
constexpr std::size_t LARGE = 2 * HUGE_PAGE;

void* allocate_block(std::size_t bytes) {
    if (bytes < LARGE) return ::operator new(bytes);
    const std::size_t whole = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void* heap = ::operator new(whole + HUGE_PAGE + alignof(std::max_align_t));
    const auto after = reinterpret_cast<std::uintptr_t>(heap) + alignof(std::max_align_t);
    void* block = reinterpret_cast<void*>((after + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE);
    std::memcpy(static_cast<char*>(block) - sizeof heap, &heap, sizeof heap);
    detail::offer_huge_pages(block, whole);
    return block;
}

void release_block(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes < LARGE) return ::operator delete(block);
    void* heap = nullptr;
    std::memcpy(&heap, static_cast<char*>(block) - sizeof heap, sizeof heap);
    ::operator delete(heap);
}

}  // namespace

struct detail::ResultListAccess {
    // Room for `size` results, none made yet.
    static ConversionResult* allocate(std::size_t size) {
        if (size == 0) return nullptr;
        return static_cast<ConversionResult*>(allocate_block(size * sizeof(ConversionResult)));
    }
    static void release(ConversionResult* data, std::size_t size) noexcept {
        release_block(data, size * sizeof(ConversionResult));
    }
    // The list of the `size` results made in `data`, which it owns from then on.
    static ResultList adopt(ConversionResult* data, std::size_t size) noexcept { return {data, size}; }
};

ResultList::ResultList(const ResultList& other)
    : data_(detail::ResultListAccess::allocate(other.size_)), size_(other.size_) {
    try {
        std::uninitialized_copy(other.begin(), other.end(), data_);
    } catch (...) {
        detail::ResultListAccess::release(data_, size_);
        throw;
    }
}

ResultList::~ResultList() {
    // Destroying a long list reads all its memory once more, which one core does no faster than it converts: the
    // parts are destroyed on threads of their own, and where one does not start, here.
    constexpr std::size_t MIN_PART = 65536;
    const std::size_t parts = std::clamp<std::size_t>(size_ / MIN_PART, 1, std::min(detail::usable_cores(), 16U));
    const auto destroy_part = [this, parts](std::size_t part) noexcept {
        std::destroy(data_ + size_ * part / parts, data_ + size_ * (part + 1) / parts);
    };
    if (parts == 1) {
        destroy_part(0);
    } else {
        on_threads(parts, destroy_part);
    }
    detail::ResultListAccess::release(data_, size_);
}

namespace {

// Room for a list of results that threads make in place, a run of them each; when the making fails, the runs made
// so far (and the part of a run made before the failure) are destroyed again with the room.
class ResultsInPlace {
public:
    ResultsInPlace(std::size_t size, std::size_t runs)
        : data_(detail::ResultListAccess::allocate(size)), size_(size), made_(runs) {}
    ResultsInPlace(const ResultsInPlace&) = delete;
    ResultsInPlace& operator=(const ResultsInPlace&) = delete;
    ~ResultsInPlace() {
        if (data_ == nullptr) return;
        for (const auto& [begin, end] : made_)
            std::destroy(data_ + begin, data_ + end);
        detail::ResultListAccess::release(data_, size_);
    }

    [[nodiscard]] void* at(std::size_t i) const noexcept { return data_ + i; }
    // Tells that the results [begin, end) of `run` are made; each run is told of by the thread that made it.
    void made(std::size_t run, std::size_t begin, std::size_t end) noexcept { made_[run] = {begin, end}; }
    // The list, once every result is made.
    ResultList take() && { return detail::ResultListAccess::adopt(std::exchange(data_, nullptr), size_); }

private:
    ConversionResult* data_;
    std::size_t size_;
    std::vector<std::pair<std::size_t, std::size_t>> made_;
};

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

ResultList PendingResults::convert(ConvertOptions options) && {
    const Converter convert = converter_for(options);
    const std::size_t count = results_.size();
    const std::size_t parts = parts_for(count);
    ResultsInPlace results(count, parts);
    // Every converter gives a normal form back as the result's input text.
    in_parts(parts, [&](std::size_t part) {
        const std::size_t begin = count * part / parts;
        const std::size_t end = count * (part + 1) / parts;
        std::size_t i = begin;
        try {
            for (; i < end; ++i)
                ::new (results.at(i)) ConversionResult(convert(results_[i].input_text));
        } catch (...) {
            results.made(part, begin, i);
            throw;
        }
        results.made(part, begin, end);
    });
    results_ = {};
    return std::move(results).take();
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
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_block(n * sizeof(T))); }
    void deallocate(T* at, std::size_t n) noexcept { release_block(at, n * sizeof(T)); }
};

// Runs `step(part, s)` for every part in [0, parts) and every step s in [0, steps), each part on a thread of its
// own (the last on this thread), the threads started once and meeting between steps; `between(s)` runs on one
// thread after every part has done step s and before any begins step s + 1. A step that throws leaves the later
// steps undone on every part, and the first exception is rethrown.
template <typename Step, typename Between>
void in_steps(std::size_t parts, std::size_t steps, Step step, Between between) {
    std::vector<std::exception_ptr> failures(parts + 1);
    std::atomic<bool> failed{false};
    const auto guarded = [&](std::size_t slot, auto&& work) noexcept {
        if (failed.load(std::memory_order_relaxed)) return;
        try {
            work();
        } catch (...) {
            failures[slot] = std::current_exception();
            failed = true;
        }
    };
    std::size_t done = 0;  // the step that ended last
    const auto step_ended = [&]() noexcept {
        guarded(parts, [&] { between(done); });
        ++done;
    };
    if (parts == 1) {
        for (std::size_t s = 0; s < steps; ++s) {
            guarded(0, [&] { step(std::size_t{0}, s); });
            step_ended();
        }
    } else {
        std::barrier meeting(static_cast<std::ptrdiff_t>(parts), step_ended);
        const auto run_part = [&](std::size_t part) noexcept {
            // After the last step the threads are joined rather than met.
            for (std::size_t s = 0; s < steps; ++s) {
                guarded(part, [&] { step(part, s); });
                if (s + 1 < steps) meeting.arrive_and_wait();
            }
        };
        if (!on_crew(parts, run_part)) {
            std::vector<std::thread> threads;
            threads.reserve(parts - 1);
            try {
                for (std::size_t part = 0; part + 1 < parts; ++part)
                    threads.emplace_back(run_part, part);
            } catch (...) {
                // A thread that would not start leaves the others to meet without it, and the work undone.
                failures[parts] = std::current_exception();
                failed = true;
                for (std::size_t missing = threads.size() + 1; steps > 1 && missing < parts; ++missing)
                    meeting.arrive_and_drop();
            }
            run_part(parts - 1);
            for (std::thread& thread : threads)
                thread.join();
        }
        step_ended();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

// A value as the de-duplication sees it: where it stands in the input and (when it is short, as designations are)
// its text, so that two values are told apart in the processor's cache instead of by reading the caller's texts
// again, which lie all over memory. Twelve bytes hold nearly every designation; an entry of 20 bytes costs a sixth
// less memory to write and read back than one of 24 with room for 16.
struct Entry {
    static constexpr std::size_t INLINE = 12;
    std::uint32_t head[3];  // the text's first bytes, padded with zeros
    std::uint32_t key;      // the hash's low 24 bits and, above them, the text's length up to 255
    std::uint32_t index;
};
static_assert(sizeof(Entry) == 20);

// Writes the entry of a non-empty value where it goes, field by field. Its first bytes are read as a few words
// (overlapping when the text is shorter than them), since a copy of a variable length costs more than the rest of the
// entry.
inline void write_entry(Entry& entry, std::string_view value, std::uint32_t hash, std::size_t index) noexcept {
    const std::size_t n = value.size();
    const char* p = value.data();
    std::uint64_t lo = 0;
    std::uint32_t hi = 0;
    if (n >= Entry::INLINE) {
        std::memcpy(&lo, p, 8);
        std::memcpy(&hi, p + 8, 4);
    } else if (n > 8) {
        std::memcpy(&lo, p, 8);
        std::memcpy(&hi, p + n - 4, 4);
        hi >>= 8 * (Entry::INLINE - n);
    } else if (n >= 4) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        lo = first | std::uint64_t{last} << (8 * (n - 4));
    } else {
        const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
        lo = byte(0) | byte(n / 2) | byte(n - 1);
    }
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(n, 255));
    std::memcpy(entry.head, &lo, 8);
    entry.head[2] = hi;
    entry.key = (hash & 0xFFFFFF) | length << 24;
    entry.index = static_cast<std::uint32_t>(index);
}

// Equal keys and heads make equal texts when the whole text is in the head.
template <typename SameLongText>
bool same_text(const Entry& a, const Entry& b, SameLongText& same_long_text) {
    if (a.key != b.key || a.head[0] != b.head[0] || a.head[1] != b.head[1] || a.head[2] != b.head[2]) return false;
    return (a.key >> 24) <= Entry::INLINE || same_long_text(a.index, b.index);
}

// The values of a batch dealt into buckets by the top bits of their hash, each bucket small enough that its entries
// and its table stay in the processor's cache while it is de-duplicated. Every part of the input deals its own
// values into rooms of its own, one a bucket, in input order; a bucket is then its rooms part after part, which is
// input order again. A room is sized for a fair share with some to spare; what would not fit goes on in a list of
// its own, needed only where many values share a bucket (the same value over and over).
class Buckets {
public:
    Buckets(std::size_t count, std::size_t parts)
        : bits_(static_cast<unsigned>(
              std::bit_width(std::clamp<std::size_t>(std::bit_ceil(count / TARGET + 1), 1, MAX)) - 1)),
          parts_(parts) {
        const std::size_t share = count / parts / buckets();
        room_ = share + share / 4 + 16;
        // One block for every part's rooms, so that it is mapped in huge pages however many parts share it.
        detail::reserve_untouched(entries_, parts * buckets() * room_);
        entries_.resize(parts * buckets() * room_);
        rooms_.resize(parts);
        for (Rooms& rooms : rooms_)
            rooms.used.assign(buckets(), 0);
    }

    [[nodiscard]] std::size_t buckets() const noexcept { return std::size_t{1} << bits_; }

    // Where one part deals its values, its rooms and their fill held at hand.
    class Hand {
    public:
        // Deals a non-empty value of the part; each part deals its own values in input order, on its own core.
        void deal(std::string_view value, std::size_t index) {
            const std::uint32_t hash = detail::text_hash(value);
            const auto bucket = static_cast<std::size_t>((std::uint64_t{hash} << bits_) >> 32);
            std::uint32_t& used = used_[bucket];
            if (used < room_) [[likely]] {
                write_entry(rooms_[bucket * room_ + used++], value, hash, index);
            } else {
                owner_->spill(part_, bucket, value, hash, index);
            }
        }

    private:
        friend class Buckets;
        Hand(Buckets& owner, std::size_t part)
            : owner_(&owner),
              part_(part),
              bits_(owner.bits_),
              room_(owner.room_),
              used_(owner.rooms_[part].used.data()),
              rooms_(owner.room(part, 0)) {}
        Buckets* owner_;
        std::size_t part_;
        unsigned bits_;
        std::size_t room_;
        std::uint32_t* used_;
        Entry* rooms_;
    };
    [[nodiscard]] Hand hand(std::size_t part) noexcept { return {*this, part}; }

    // Calls `first(index)` for the first appearance of every distinct value in `bucket`, in input order;
    // `same_long_text(a, b)` tells whether values a and b, longer than an entry's head, are the same. `table` is the
    // caller's to reuse from bucket to bucket.
    template <typename SameLongText, typename First>
    void deduplicate(std::size_t bucket, SameLongText& same_long_text, std::vector<const Entry*>& table,
                     First first) const {
        std::size_t size = 0;
        for (const Rooms& rooms : rooms_)
            size += rooms.used[bucket] + (rooms.overflow.empty() ? 0 : rooms.overflow[bucket].size());
        const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, 2 * size));
        table.assign(slots, nullptr);
        const std::size_t mask = slots - 1;
        const Entry** const at = table.data();
        const auto add = [&](const Entry* begin, const Entry* end) {
            for (const Entry* entry = begin; entry != end; ++entry) {
                std::size_t i = entry->key & mask;
                while (at[i] != nullptr && !same_text(*at[i], *entry, same_long_text))
                    i = (i + 1) & mask;
                if (at[i] != nullptr) continue;
                at[i] = entry;
                first(entry->index);
            }
        };
        for (std::size_t part = 0; part < parts_; ++part) {
            const Rooms& rooms = rooms_[part];
            const Entry* begin = room(part, bucket);
            add(begin, begin + rooms.used[bucket]);
            if (!rooms.overflow.empty())
                add(rooms.overflow[bucket].data(), rooms.overflow[bucket].data() + rooms.overflow[bucket].size());
        }
    }

private:
    // Deals a value whose room in its bucket is full.
    void spill(std::size_t part, std::size_t bucket, std::string_view value, std::uint32_t hash, std::size_t index) {
        Rooms& rooms = rooms_[part];
        if (rooms.overflow.empty()) rooms.overflow.resize(buckets());
        write_entry(rooms.overflow[bucket].emplace_back(), value, hash, index);
    }

    static constexpr std::size_t TARGET =
        1024;  // entries of 20 KiB and a table of 16 KiB per bucket, within a core's first cache
    static constexpr std::size_t MAX = std::size_t{1} << 16;

    // Where a part's entries of a bucket go.
    [[nodiscard]] Entry* room(std::size_t part, std::size_t bucket) noexcept {
        return entries_.data() + (part * buckets() + bucket) * room_;
    }
    [[nodiscard]] const Entry* room(std::size_t part, std::size_t bucket) const noexcept {
        return entries_.data() + (part * buckets() + bucket) * room_;
    }

    struct Rooms {
        std::vector<std::uint32_t> used;           // per bucket
        std::vector<std::vector<Entry>> overflow;  // per bucket, once a room is full
    };

    unsigned bits_;
    std::size_t parts_;
    std::size_t room_ = 0;
    std::vector<Entry, ForOverwrite<Entry>> entries_;  // part after part, room after room; written before read
    std::vector<Rooms> rooms_;
};

// Which values are first appearances, as one bit a value, and how many of them each run of RUN values holds. Each
// thread sets bits in a set of its own, so that no two cores write the same cache line; a value's mark is the union
// of the sets.
class FirstAppearances {
public:
    static constexpr std::size_t RUN = 8192;

    FirstAppearances(std::size_t count, std::size_t threads)
        : words_((count + 63) / 64), runs_((count + RUN - 1) / RUN), bits_(threads), counts_(threads) {}

    // Made ready by the thread that marks into it.
    void prepare(std::size_t thread) {
        bits_[thread].assign(words_, 0);
        counts_[thread].assign(runs_, 0);
    }
    // Where one thread marks; it marks only into its own.
    struct Marks {
        std::uint64_t* bits;
        std::uint32_t* counts;
        void mark(std::size_t index) const noexcept {
            bits[index / 64] |= std::uint64_t{1} << (index % 64);
            ++counts[index / RUN];
        }
    };
    [[nodiscard]] Marks marks(std::size_t thread) noexcept { return {bits_[thread].data(), counts_[thread].data()}; }

    // Where each run's first appearances begin among all of them, and their number at the end.
    [[nodiscard]] std::vector<std::size_t> offsets() const {
        std::vector<std::size_t> offsets(runs_ + 1, 0);
        for (std::size_t r = 0; r < runs_; ++r) {
            offsets[r + 1] = offsets[r];
            for (const std::vector<std::uint32_t>& counts : counts_)
                offsets[r + 1] += counts[r];
        }
        return offsets;
    }

    [[nodiscard]] std::size_t runs() const noexcept { return runs_; }

    // Calls `at(index)` for every first appearance in run `r`, in input order.
    template <typename At>
    void each_in_run(std::size_t r, At at) const {
        const std::size_t end = std::min(words_, (r + 1) * (RUN / 64));
        for (std::size_t w = r * (RUN / 64); w < end; ++w) {
            std::uint64_t word = 0;
            for (const std::vector<std::uint64_t>& bits : bits_)
                word |= bits[w];
            for (; word != 0; word &= word - 1)
                at(w * 64 + static_cast<std::size_t>(std::countr_zero(word)));
        }
    }

private:
    std::size_t words_;
    std::size_t runs_;
    std::vector<std::vector<std::uint64_t>> bits_;
    std::vector<std::vector<std::uint32_t>> counts_;
};

// The normal form of a value; most are found normal by a quick look.
std::string_view normal_form(std::string_view text, std::string& scratch) {
    return detail::plainly_normal(text) ? text : detail::normal_form(text, scratch);
}

// The conversions of the distinct non-empty normal forms of the `count` texts `text_at(i)`, in order of first
// appearance. A value's normal form is not kept but found again where it is needed (mostly a check that the text is
// normal already), which costs less than writing a view of every value and reading it back.
template <typename TextAt>
ResultList convert_texts(std::size_t count, TextAt text_at, ConvertOptions options) {
    const std::size_t parts = parts_for(count);
    const Converter convert = converter_for(options);
    // Step 0: every part normalises its own contiguous values and deals them into the buckets.
    // Step 1: each thread de-duplicates the next bucket that no other has taken, until none is left.
    // Step 2: each thread converts the next run of values that no other has taken, each first appearance into the
    // result that the first appearances before it count.
    std::optional<Buckets> buckets(std::in_place, count, parts);
    FirstAppearances firsts(count, parts);
    std::atomic<std::size_t> next{0};
    std::vector<std::size_t> offsets;
    std::optional<ResultsInPlace> results;
    const auto step = [&](std::size_t part, std::size_t s) {
        std::string scratch;
        if (s == 0) {
            Buckets::Hand hand = buckets->hand(part);
            for (std::size_t i = count * part / parts; i < count * (part + 1) / parts; ++i) {
                const std::string_view normal = normal_form(text_at(i), scratch);
                if (!normal.empty()) hand.deal(normal, i);
            }
            firsts.prepare(part);
        } else if (s == 1) {
            // Only texts longer than an entry's head are read again here.
            std::string other;
            const auto same_long_text = [&](std::size_t a, std::size_t b) {
                return normal_form(text_at(a), scratch) == normal_form(text_at(b), other);
            };
            std::vector<const Entry*> table;
            const FirstAppearances::Marks marks = firsts.marks(part);
            for (std::size_t b = next++; b < buckets->buckets(); b = next++)
                buckets->deduplicate(b, same_long_text, table, [marks](std::size_t index) { marks.mark(index); });
        } else {
            for (std::size_t r = next++; r < firsts.runs(); r = next++) {
                std::size_t k = offsets[r];
                try {
                    // Every converter gives a normal form back as the result's input text.
                    firsts.each_in_run(r, [&](std::size_t i) {
                        ::new (results->at(k)) ConversionResult(convert(normal_form(text_at(i), scratch)));
                        ++k;
                    });
                } catch (...) {
                    results->made(r, offsets[r], k);
                    throw;
                }
                results->made(r, offsets[r], k);
            }
        }
    };
    const auto between = [&](std::size_t s) {
        next = 0;
        if (s == 1) {
            buckets.reset();
            offsets = firsts.offsets();
            results.emplace(offsets.back(), firsts.runs());
        }
    };
    in_steps(parts, 3, step, between);
    return std::move(*results).take();
}

}  // namespace

ResultList convert_designation_views(std::vector<std::string_view> values, ConvertOptions options) {
    return convert_texts(
        values.size(), [&](std::size_t i) { return values[i]; }, options);
}

ResultList detail::convert_strings(std::span<const std::string> values, ConvertOptions options) {
    return convert_texts(
        values.size(), [&](std::size_t i) { return std::string_view(values[i]); }, options);
}

}  // namespace mpc_io
