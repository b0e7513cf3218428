// The recognition cache: the distinct texts of an import in one compact table, each judged once under a rule
// set, with the limits on the memory they may take, and the lines that prefetch its slots.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "line_cursor.hpp"
#include "memory.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io::detail {

// The hash of a text for TextTable. Designations are short: up to 16 bytes are read as two words (overlapping when
// fewer) and mixed with a few multiplications, much cheaper than the library's hash; longer texts take that.
inline std::uint32_t text_hash(std::string_view text) noexcept {
    const std::size_t n = text.size();
    if (n > 16) return static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
    const char* p = text.data();
    std::uint64_t a = 0, b = 0;
    if (n >= 8) {
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t x = 0, y = 0;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + n - 4, 4);
        a = x;
        b = y;
    } else if (n > 0) {
        a = static_cast<unsigned char>(p[0]) | std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
            std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
    }
    std::uint64_t h = (a * 0x9E3779B97F4A7C15ULL) ^ ((b + n) * 0xC2B2AE3D27D4EB4FULL);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

// a == b, for the short texts of the import without a call into the library: up to 16 bytes as two words.
inline bool same_text(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8 && n <= 16) {
        std::uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a.data(), 8);
        std::memcpy(&a1, a.data() + n - 8, 8);
        std::memcpy(&b0, b.data(), 8);
        std::memcpy(&b1, b.data() + n - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n >= 4 && n < 8) {
        std::uint32_t a0, a1, b0, b1;
        std::memcpy(&a0, a.data(), 4);
        std::memcpy(&a1, a.data() + n - 4, 4);
        std::memcpy(&b0, b.data(), 4);
        std::memcpy(&b1, b.data() + n - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    return a == b;
}

// Memory for a large table of random access. (Huge pages for it measured no faster here, and slower on a first run
// after some idle seconds.)
void* table_allocate(std::size_t bytes);
void table_deallocate(void* memory, std::size_t bytes) noexcept;
template <typename T>
struct TableAllocator {
    using value_type = T;
    TableAllocator() noexcept = default;
    template <typename U>
    explicit TableAllocator(const TableAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(table_allocate(n * sizeof(T))); }
    void deallocate(T* memory, std::size_t n) noexcept { table_deallocate(memory, n * sizeof(T)); }
    friend bool operator==(const TableAllocator&, const TableAllocator&) noexcept { return true; }
};

// Asks the processor to fetch the cache line at `address`.
inline void fetch_address(std::uintptr_t address) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(reinterpret_cast<const void*>(address));
#else
    (void)address;
#endif
}

// An open-addressing set of distinct texts, each with a small value. A slot holds the text's hash and where its
// entry (the value, the length, the text) starts in one byte store, so that a slot is eight bytes: a million
// distinct texts cost 16 MiB of slots and their bytes, and the table of an archive of a hundred thousand objects
// stays in the processor's caches. A lookup compares hashes in the slots and reads the store only on a match.
template <typename Value>
requires(sizeof(Value) <= 2 && alignof(Value) == 1 && std::is_trivially_copyable_v<Value>) class TextTable {
public:
    // A table whose slots are at most half full; or, with `dense`, three quarters, for tables that mostly meet
    // their texts once and whose slots are fetched from far caches (a longer search costs less than the misses of
    // twice the slots).
    explicit TextTable(bool dense = false) noexcept : dense_(dense) {}
    // The value of `text`, made with `make(text)` when the text is new. The reference lives until the next
    // insertion.
    template <typename Make>
    Value& find_or_insert(std::string_view text, Make&& make) {
        return find_or_insert_hashed(text, text_hash(text), make);
    }
    // The same for a text whose text_hash is known.
    template <typename Make>
    Value& find_or_insert_hashed(std::string_view text, std::uint32_t hash, Make&& make) {
        if (!holds(size_ + 1)) grow(slots_.empty() ? 64 : slots_.size() * 2);
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        for (; slots_[i].entry != 0; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.hash == hash && same_text(text_of(slot.entry), text)) return value_of(slot.entry);
        }
        const Value value = make(text);
        const std::size_t entry = append(value, text);
        slots_[i] = {hash, static_cast<std::uint32_t>(entry)};
        ++size_;
        return value_of(entry);
    }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    // Room for `bytes` of entries, so that the store is not moved while it holds fewer.
    void reserve_store(std::size_t bytes) { store_.reserve(bytes); }
    // Slots for `texts`, so that the table does not grow step by step while it holds fewer.
    void reserve(std::size_t texts) {
        std::size_t slots = std::max<std::size_t>(slots_.size(), 64);
        while (!holds(texts, slots))
            slots *= 2;
        if (slots != slots_.size()) grow(slots);
    }
    // Asks the processor to fetch the slot where `text` would start its search.
    void prefetch(std::string_view text) const noexcept {
        if (!slots_.empty()) prefetch_hashed(text_hash(text));
    }
    // The same for the text whose text_hash is `hash`.
    void prefetch_hashed(std::uint32_t hash) const noexcept {
        // Without a branch: g++ 12 drops a prefetch that stands behind a condition such as the check for an empty
        // table (whose address is then a harmless one near zero: a prefetch never faults).
        const auto slots = reinterpret_cast<std::uintptr_t>(slots_.data());
        fetch_address(slots + (hash & (slots_.size() - 1)) * sizeof(Slot));
    }
    // Once the slot is fetched: asks the processor to fetch the entry that the search for the text whose
    // text_hash is `hash` compares first.
    void prefetch_entry_hashed(std::uint32_t hash) const noexcept {
        static constexpr Slot NO_SLOT{};
        const Slot& slot = slots_.empty() ? NO_SLOT : slots_[hash & (slots_.size() - 1)];
        // Read as volatile: g++ 12 also drops a prefetch whose address comes from a plain load of the table.
        const std::uint32_t entry = *static_cast<const volatile std::uint32_t*>(&slot.entry);
        fetch_address(reinterpret_cast<std::uintptr_t>(store_.data()) + entry);
    }

private:
    // An entry's length takes one byte, or this mark and four bytes more for a text of 255 bytes or longer.
    static constexpr unsigned char LONG_TEXT = 0xFF;
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;  // where the entry starts in store_; 0 marks a free slot (the store's first byte
                                  // is never an entry)
    };
    static_assert(sizeof(Slot) == 8);

    Value& value_of(std::size_t entry) noexcept { return *reinterpret_cast<Value*>(store_.data() + entry); }
    [[nodiscard]] std::string_view text_of(std::size_t entry) const noexcept {
        const char* at = store_.data() + entry + sizeof(Value);
        std::uint32_t length = static_cast<unsigned char>(*at++);
        if (length == LONG_TEXT) {
            std::memcpy(&length, at, sizeof length);
            at += sizeof length;
        }
        return {at, length};
    }
    std::size_t append(const Value& value, std::string_view text) {
        if (store_.empty()) store_.push_back('\0');
        const std::size_t entry = store_.size();
        const bool long_text = text.size() >= LONG_TEXT;
        const std::size_t head = sizeof(Value) + 1 + (long_text ? sizeof(std::uint32_t) : 0);
        // Offsets are 32 bits: the ceiling of distinct bytes keeps the store far below that.
        if (entry + head + text.size() > UINT32_MAX) throw std::length_error("text table full");
        store_.resize(entry + head + text.size());
        char* at = store_.data() + entry;
        std::memcpy(at, &value, sizeof(Value));
        at += sizeof(Value);
        if (long_text) {
            *at++ = static_cast<char>(LONG_TEXT);
            const auto length = static_cast<std::uint32_t>(text.size());
            std::memcpy(at, &length, sizeof length);
            at += sizeof length;
        } else {
            *at++ = static_cast<char>(text.size());
        }
        if (!text.empty()) std::memcpy(at, text.data(), text.size());
        return entry;
    }
    [[nodiscard]] bool holds(std::size_t texts, std::size_t slots) const noexcept {
        return dense_ ? 4 * texts <= 3 * slots : 2 * texts <= slots;
    }
    [[nodiscard]] bool holds(std::size_t texts) const noexcept { return holds(texts, slots_.size()); }
    void grow(std::size_t slots) {
        std::vector<Slot, TableAllocator<Slot>> old = std::move(slots_);
        slots_.assign(slots, Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.entry == 0) continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].entry != 0)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }
    std::vector<Slot, TableAllocator<Slot>> slots_;
    std::vector<char> store_;
    std::size_t size_ = 0;
    bool dense_;
};

// The normal form of `text`: `text` itself when it already is one (the common case, no copy), otherwise
// written into `scratch`.
std::string_view normal_form(std::string_view text, std::string& scratch);

// Thrown by Recognizer when the distinct texts outgrow their ceiling; read_file turns it into an ImportError
// (too_large) naming the file.
struct TooManyCandidates : std::runtime_error {
    TooManyCandidates() : std::runtime_error("too many distinct candidates") {}
};

// A limit of the current thread set to `bytes` for as long as this lives (tests reach the limits with small
// inputs that way).
class ScopedLimit {
public:
    ScopedLimit(const ScopedLimit&) = delete;
    ScopedLimit& operator=(const ScopedLimit&) = delete;

protected:
    ScopedLimit(std::uint64_t& limit, std::uint64_t bytes) noexcept : limit_(limit), previous_(limit) { limit = bytes; }
    ~ScopedLimit() { limit_ = previous_; }

private:
    std::uint64_t& limit_;
    std::uint64_t previous_;
};

// The memory the distinct texts of one import may take: MAX_DISTINCT_BYTES, unless lowered for the current
// thread by a DistinctBytesCeiling.
std::uint64_t distinct_bytes_ceiling() noexcept;
class DistinctBytesCeiling : ScopedLimit {
public:
    explicit DistinctBytesCeiling(std::uint64_t bytes) noexcept;
};

// What an import may hold of a stream at once: MAX_HELD_INPUT_BYTES, unless lowered for the current thread by a
// HeldInputCeiling.
std::uint64_t held_input_ceiling() noexcept;
class HeldInputCeiling : ScopedLimit {
public:
    explicit HeldInputCeiling(std::uint64_t bytes) noexcept;
};
// A size for messages: "2 GiB", "64 MiB", or the bytes.
std::string size_text(std::uint64_t bytes);

// Decides once per distinct normal form whether a text is a recognised designation under a rule set.
class Recognizer {
public:
    explicit Recognizer(RuleSet rules = RuleSet::standard) noexcept : rules_(rules) {}
    [[nodiscard]] RuleSet rules() const noexcept { return rules_; }
    struct Facts {
        bool recognized = false;
        bool counted = false;  // already counted by the import report
    };
    // The facts of the normal form `normal` (which must be non-empty and normal).
    Facts& facts(std::string_view normal);
    // is_recognized_designation, cached.
    bool recognized(std::string_view text);
    // The facts of the normal form `normal` that another recognizer already judged: kept without converting it
    // again and without the ceiling's check (the caller answers for the memory).
    Facts& judged(std::string_view normal, bool recognized);
    // A hint that `text` will be asked for soon.
    void prefetch(std::string_view text) const noexcept { table_.prefetch(text); }
    // The memory the distinct texts asked for so far take, roughly: what the ceiling is checked against.
    [[nodiscard]] std::uint64_t distinct_bytes() const noexcept { return table_bytes_; }
    // The auto conversion of the recognised normal form `normal`: the one that recognised it when it was the last
    // text converted (readers ask about a text and hand it over before asking about the next), otherwise made
    // anew.
    ConversionResult conversion(std::string_view normal);

private:
    RuleSet rules_;
    TextTable<Facts> table_;
    std::uint64_t table_bytes_ = 0;  // memory the distinct texts take, roughly
    std::string scratch_;
    // The last text asked for: a reader asks for a line's designation and the report then counts it, and
    // observation files repeat one object on consecutive lines, so most questions are the last one again.
    std::string last_text_;
    Facts* last_facts_ = nullptr;
    ConversionResult last_conversion_;  // of the text recognised last, until conversion() takes it
};

// NonBlankLines that read a few lines ahead and ask the recognition cache to fetch the slots of their first
// tokens, so that the cache's memory latency overlaps the work on the lines before.
class PrefetchingLines {
public:
    PrefetchingLines(std::string_view bytes, const Recognizer& recognizer) noexcept
        : cursor_(bytes), recognizer_(recognizer) {}
    bool next(std::string_view& line);
    // Whether the last line given holds ASCII bytes only.
    [[nodiscard]] bool ascii() const noexcept { return ascii_; }

private:
    static constexpr std::size_t AHEAD = 16;
    LineCursor cursor_;
    const Recognizer& recognizer_;
    std::array<std::string_view, AHEAD> ahead_{};
    std::array<bool, AHEAD> ahead_ascii_{};
    std::size_t count_ = 0, index_ = 0;
    bool ascii_ = true;
    std::string_view last_hint_;
    std::string scratch_;
};

}  // namespace mpc_io::detail
