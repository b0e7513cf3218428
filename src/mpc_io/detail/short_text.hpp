// A quick look at short texts, as designations are, a few words at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace mpc_io::detail {

// True when `text` is printable ASCII with single blanks between its words and none at either end, so that its
// normal form is the text itself; false also for texts longer than 16 bytes and for some that are normal but need
// a closer look (normal_form gives those).
inline bool plainly_normal(std::string_view text) noexcept {
    const std::size_t n = text.size();
    if (n == 0 || n > 16 || text.front() == ' ' || text.back() == ' ') return false;
    // Every byte from 0x20 to 0x7E (a byte below borrows into its high bit, one from 0x7F on carries into it or has
    // it set), and no blank beside another within a word.
    const auto plain = [](auto word) {
        using Word = decltype(word);
        constexpr Word ONES = static_cast<Word>(0x0101010101010101ULL);
        constexpr Word HIGH = static_cast<Word>(0x8080808080808080ULL);
        constexpr Word LOW = static_cast<Word>(0x7F7F7F7F7F7F7F7FULL);
        if ((((word - ONES * 0x20) | (word + ONES)) & HIGH) != 0) return false;
        const Word t = word ^ (ONES * 0x20);
        const Word blanks = static_cast<Word>(~(((t & LOW) + LOW) | t | LOW));  // the high bit of each blank
        return (blanks & (blanks >> 8)) == 0;
    };
    const char* p = text.data();
    if (n >= 8) {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        std::memcpy(&first, p, 8);
        std::memcpy(&last, p + n - 8, 8);
        // The two words overlap but for n = 16, whose bytes 7 and 8 are in neither together.
        return plain(first) && plain(last) && !(n == 16 && p[7] == ' ' && p[8] == ' ');
    }
    if (n >= 4) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        return plain(first) && plain(last);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 || c > 0x7E || (c == ' ' && p[i - 1] == ' ')) return false;
    }
    return true;
}

}  // namespace mpc_io::detail
