// Code-point scanning for the hand-written pattern matchers of the codec. Every text handed to these helpers is
// valid UTF-8; ASCII takes a fast path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mpc_packed/codec.hpp"

namespace mpc_packed::detail {

// Marks the end of the text; no code point has this value.
inline constexpr char32_t END = 0x110000;

// The byte offset where the code point that ends at `end` starts.
inline std::size_t start_of_last(std::string_view s, std::size_t end) noexcept {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

constexpr bool is_ascii_upper(char32_t c) noexcept {
    return c >= U'A' && c <= U'Z';
}
constexpr bool is_ascii_lower(char32_t c) noexcept {
    return c >= U'a' && c <= U'z';
}
constexpr bool is_ascii_letter(char32_t c) noexcept {
    return is_ascii_upper(c) || is_ascii_lower(c);
}
constexpr char32_t to_ascii_upper(char32_t c) noexcept {
    return is_ascii_lower(c) ? c - 32 : c;
}
constexpr char32_t to_ascii_lower(char32_t c) noexcept {
    return is_ascii_upper(c) ? c + 32 : c;
}
// [0-9A-Za-z]
constexpr bool is_base62(char32_t c) noexcept {
    return (c >= U'0' && c <= U'9') || is_ascii_letter(c);
}
// [A-HJ-Y]: the half-month letters
constexpr bool is_half_month_letter(char32_t c) noexcept {
    return c >= U'A' && c <= U'Y' && c != U'I';
}
// [A-HJ-Y] ignoring case
constexpr bool is_half_month_letter_ci(char32_t c) noexcept {
    return is_half_month_letter(to_ascii_upper(c));
}
// [IJKL]: the century letters
constexpr bool is_century_letter(char32_t c) noexcept {
    return c >= U'I' && c <= U'L';
}
// [CPDX]: the comet type letters
constexpr bool is_comet_type(char32_t c) noexcept {
    return c == U'C' || c == U'P' || c == U'D' || c == U'X';
}

// A forward reader over the code points of a text.
class Cursor {
public:
    constexpr explicit Cursor(std::string_view text) noexcept : text_(text) {}

    [[nodiscard]] bool done() const noexcept { return pos_ >= text_.size(); }
    [[nodiscard]] std::size_t pos() const noexcept { return pos_; }
    [[nodiscard]] std::string_view rest() const noexcept { return text_.substr(pos_); }
    // The text taken since byte offset `start`.
    [[nodiscard]] std::string_view since(std::size_t start) const noexcept { return text_.substr(start, pos_ - start); }

    [[nodiscard]] char32_t peek() const noexcept {
        if (done()) return END;
        std::size_t p = pos_;
        return next_code_point(text_, p);
    }
    char32_t take() noexcept { return done() ? END : next_code_point(text_, pos_); }

    // Takes a decimal digit (any Unicode Nd character) and gives its value, or gives -1 and takes nothing.
    int take_digit() noexcept {
        if (done()) return -1;
        std::size_t p = pos_;
        const int value = digit_value(next_code_point(text_, p));
        if (value >= 0) pos_ = p;
        return value;
    }
    // Takes `c` when it is next.
    bool take_if(char32_t c) noexcept {
        if (peek() != c) return false;
        take();
        return true;
    }
    // Takes the next code point when `pred` holds for it, and gives it; otherwise gives END.
    template <typename Pred>
    char32_t take_when(Pred pred) noexcept {
        const char32_t c = peek();
        if (c == END || !pred(c)) return END;
        take();
        return c;
    }
    // Takes a run of white space and gives its length in code points.
    std::size_t skip_white_space() noexcept {
        std::size_t n = 0;
        while (!done()) {
            std::size_t p = pos_;
            if (!is_white_space(next_code_point(text_, p))) break;
            pos_ = p;
            ++n;
        }
        return n;
    }
    // Takes up to `max` digits, at least `min`; gives their value, or -1 (taking nothing) when fewer than `min`.
    std::int64_t take_digits(int min, int max) noexcept {
        const std::size_t start = pos_;
        std::int64_t value = 0;
        int n = 0;
        for (; n < max; ++n) {
            const int d = take_digit();
            if (d < 0) break;
            value = value * 10 + d;
        }
        if (n < min) {
            pos_ = start;
            return -1;
        }
        return value;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The decimal pairs "00" to "99", so that digits are written two at a time.
inline constexpr auto DECIMAL_PAIRS = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();
// The two digits of `value` (below 100).
inline const char* decimal_pair(std::uint32_t value) noexcept {
    return &DECIMAL_PAIRS[2 * value];
}

// Appends `value` (0 or more) in decimal with at least `width` digits.
void append_decimal(std::string& out, std::int64_t value, int width = 1);
// `value` in decimal.
std::string decimal(std::int64_t value);

}  // namespace mpc_packed::detail
