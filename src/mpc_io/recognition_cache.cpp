// The recognition cache: normal forms, the table of distinct texts and their judgements, the limits on their
// memory, and the lines that prefetch the table's slots.
#include "detail/recognition_cache.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "detail/readers.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io::detail {
namespace {

// True when every byte of `text` lies in 0x21 to 0x7E: printable ASCII without blanks. Read a word at a time, the
// last word overlapping the one before; a short text as two overlapping halves of a word.
bool printable_without_blanks(std::string_view text) noexcept {
    // A byte up to 0x20 borrows into its high bit, one from 0x7F on carries into it (or has it set already).
    const auto outside = [](std::uint64_t w) {
        constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;
        return (((w - ONES * 0x21) | (w + ONES)) & HIGH) != 0;
    };
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t w = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&w, p + i, 8);
            if (outside(w)) return false;
        }
        std::memcpy(&w, p + n - 8, 8);
        return !outside(w);
    }
    if (n >= 4) {
        std::uint32_t low = 0, high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        return !outside(low | std::uint64_t{high} << 32);
    }
    return std::ranges::all_of(text, [](char c) { return c > 0x20 && c < 0x7F; });
}

// Bytes that may begin a white-space character of UTF-8 text: TAB to CR, FS to the blank, and the lead bytes of
// U+0085 and U+00A0 (0xC2), U+1680 (0xE1), U+2000 to U+205F (0xE2) and U+3000 (0xE3).
constexpr std::array<bool, 256> MAY_BEGIN_WHITE_SPACE = [] {
    std::array<bool, 256> table{};
    for (int c = 0x09; c <= 0x0D; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (int c = 0x1C; c <= 0x20; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (const int c : {0xC2, 0xE1, 0xE2, 0xE3})
        table[static_cast<std::size_t>(c)] = true;
    return table;
}();

thread_local std::uint64_t distinct_bytes_limit = MAX_DISTINCT_BYTES;
thread_local std::uint64_t held_input_limit = MAX_HELD_INPUT_BYTES;

}  // namespace

bool PrefetchingLines::next(std::string_view& line) {
    for (;;) {
        if (index_ == count_) {
            count_ = index_ = 0;
            while (count_ < AHEAD && cursor_.next(ahead_[count_])) {
                ahead_ascii_[count_] = cursor_.ascii();
                // The first token by ASCII white space alone: a hint needs no decoding. Observations of one object
                // follow each other, so a hint is mostly the last one again, already fetched.
                const std::string_view raw = ahead_[count_++];
                std::size_t begin = 0;
                while (begin < raw.size() && (raw[begin] == ' ' || raw[begin] == '\t'))
                    ++begin;
                std::size_t end = begin;
                while (end < raw.size() && static_cast<unsigned char>(raw[end]) > ' ')
                    ++end;
                const std::string_view hint = raw.substr(begin, end - begin);
                if (!same_text(hint, last_hint_)) recognizer_.prefetch(hint);
                last_hint_ = hint;
            }
            if (count_ == 0) return false;
        }
        ascii_ = ahead_ascii_[index_];
        const std::string_view raw = ahead_[index_++];
        // An ASCII line is valid UTF-8 and, when it ends in a printable character, not blank.
        line = ascii_ ? raw : lenient(raw, scratch_);
        if (ascii_ && !line.empty() && static_cast<unsigned char>(line.back()) > ' ') return true;
        if (!is_blank_line(line)) return true;
    }
}

std::string_view normal_form(std::string_view text, std::string& scratch) {
    // Printable ASCII with single inner blanks and none at the ends is already normal; a packed designation has no
    // blank at all, which a few words tell.
    if (!text.empty() && printable_without_blanks(text)) return text;
    // Otherwise normal when no white space but single inner blanks is in it: control bytes other than TAB to CR and
    // FS to US are none, and of the bytes above 0x7F only the lead bytes 0xC2, 0xE1, 0xE2 and 0xE3 can begin a
    // white-space character, so a text with any of those takes the long way.
    bool normal = !text.empty() && text.front() != ' ' && text.back() != ' ';
    for (std::size_t i = 0; normal && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        normal = !MAY_BEGIN_WHITE_SPACE[c] || (c == ' ' && text[i - 1] != ' ');
    }
    if (normal) return text;
    scratch = mpc_packed::normalize_white_space(text);
    return scratch;
}

Recognizer::Facts& Recognizer::facts(std::string_view normal) {
    if (last_facts_ != nullptr && same_text(normal, last_text_)) return *last_facts_;
    if (table_bytes_ > distinct_bytes_ceiling()) throw TooManyCandidates{};
    auto make = [this](std::string_view text) {
        last_conversion_ = mpc_packed::convert_auto(text, rules_);
        return Facts{last_conversion_.ok(), false};
    };
    // Only this function inserts, so the pointer stays valid until it runs again.
    const std::size_t before = table_.size();
    last_facts_ = &table_.find_or_insert(normal, make);
    if (table_.size() != before) table_bytes_ += normal.size() + 32;  // the text and its slot
    last_text_.assign(normal);
    return *last_facts_;
}

Recognizer::Facts& Recognizer::judged(std::string_view normal, bool recognized) {
    const std::size_t before = table_.size();
    Facts& facts = table_.find_or_insert(normal, [recognized](std::string_view) { return Facts{recognized, false}; });
    if (table_.size() != before) {
        table_bytes_ += normal.size() + 32;
        last_facts_ = nullptr;  // the insertion may have moved the slots
    }
    return facts;
}

void* table_allocate(std::size_t bytes) {
    return ::operator new(bytes);
}

void table_deallocate(void* memory, std::size_t /*bytes*/) noexcept {
    // Unsized: clang (the fuzz build) offers the sized form only with -fsized-deallocation.
    ::operator delete(memory);
}

std::uint64_t distinct_bytes_ceiling() noexcept {
    return distinct_bytes_limit;
}

DistinctBytesCeiling::DistinctBytesCeiling(std::uint64_t bytes) noexcept : ScopedLimit(distinct_bytes_limit, bytes) {}

std::uint64_t held_input_ceiling() noexcept {
    return held_input_limit;
}

HeldInputCeiling::HeldInputCeiling(std::uint64_t bytes) noexcept : ScopedLimit(held_input_limit, bytes) {}

std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t MIB = std::uint64_t{1} << 20, GIB = std::uint64_t{1} << 30;
    if (bytes >= GIB && bytes % GIB == 0) return std::to_string(bytes / GIB) + " GiB";
    if (bytes >= MIB && bytes % MIB == 0) return std::to_string(bytes / MIB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

ConversionResult Recognizer::conversion(std::string_view normal) {
    // A recognised auto conversion carries the trimmed text, which is the normal form itself.
    if (last_conversion_.ok() && last_conversion_.input_text == normal) return std::exchange(last_conversion_, {});
    return mpc_packed::convert_auto(normal, rules_);
}

bool Recognizer::recognized(std::string_view text) {
    if (text.size() > MAX_CANDIDATE_BYTES) return false;  // far beyond any designation
    const std::string_view normal = normal_form(text, scratch_);
    return !normal.empty() && facts(normal).recognized;
}

}  // namespace mpc_io::detail
