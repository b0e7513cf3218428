// Many short lines held compactly: their bytes one after another in one buffer and the end of each beside them.
// Two million designations cost their bytes and four more each, where a std::string each would cost 32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ranges>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvel_app {

class LineStore {
public:
    LineStore() = default;
    template <std::ranges::input_range R>
    explicit LineStore(R&& lines) {
        if constexpr (std::ranges::sized_range<R>) ends_.reserve(std::ranges::size(lines));
        for (const auto& line : lines)
            push_back(std::string_view(line));
        shrink_to_fit();
    }

    void reserve(std::size_t lines, std::size_t bytes) {
        ends_.reserve(lines);
        bytes_.reserve(bytes);
    }
    // Throws std::length_error once the lines together pass 4 GiB, which no editor could show anyway.
    void push_back(std::string_view line) {
        if (line.size() > std::numeric_limits<std::uint32_t>::max() - bytes_.size())
            throw std::length_error("LineStore: more than 4 GiB of lines");
        bytes_.append(line);
        ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    }
    // Gives back what reserving or growing left unused.
    void shrink_to_fit() {
        bytes_.shrink_to_fit();
        ends_.shrink_to_fit();
    }

    [[nodiscard]] std::size_t size() const noexcept { return ends_.size(); }
    [[nodiscard]] bool empty() const noexcept { return ends_.empty(); }
    [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }
    // Every line, as a sized range of string views.
    [[nodiscard]] auto lines() const {
        return std::views::iota(std::size_t{0}, size()) |
               std::views::transform([this](std::size_t i) { return (*this)[i]; });
    }

    friend bool operator==(const LineStore&, const LineStore&) = default;

private:
    std::string bytes_;
    std::vector<std::uint32_t> ends_;
};

}  // namespace orvel_app
