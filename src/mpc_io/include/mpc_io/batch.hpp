// Batch conversion: the normal form of a value, de-duplication in order of first appearance, recognition, and
// the conversion of a list in one mode.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "mpc_packed/convert.hpp"

namespace mpc_io {

using mpc_packed::ConversionResult;
using mpc_packed::Converter;
using mpc_packed::converter_for;
using mpc_packed::ConvertOptions;
using mpc_packed::Mode;
using mpc_packed::RuleSet;

// The text with every run of white space replaced by one blank and none at either end; case is kept.
std::string normalize_designation_text(std::string_view item);

namespace detail {
// An open-addressing index of distinct texts that the caller keeps in a list of its own: a million designations
// cost one flat array of slots, not a million nodes.
class TextIndex {
public:
    // Prepares for `count` texts without growing on the way.
    void reserve(std::size_t count);
    // True after indexing `text` as number `size` when none of the `size` texts indexed so far equals it;
    // `text_at(i)` gives text number i of the caller's list.
    template <typename TextAt>
    bool insert(std::string_view text, std::size_t size, TextAt&& text_at) {
        return insert_hashed(text, hash_of(text), size, text_at);
    }
    // The same with the text's hash_of already known.
    template <typename TextAt>
    bool insert_hashed(std::string_view text, std::uint32_t hash, std::size_t size, TextAt&& text_at) {
        // At most half full, so that a probe ends soon.
        if (2 * (size + 1) > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        for (; slots_[i].index_plus_one != 0; i = (i + 1) & mask) {
            if (slots_[i].hash == hash && text_at(slots_[i].index_plus_one - 1) == text) return false;
        }
        slots_[i] = {hash, static_cast<std::uint32_t>(size + 1)};
        return true;
    }

    static std::uint32_t hash_of(std::string_view text) noexcept {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
    }
    // Asks the processor to fetch the slot where a text of that hash is looked up first.
    void prefetch(std::uint32_t hash) const noexcept {
#if defined(__GNUC__)
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
#else
        (void)hash;
#endif
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index_plus_one = 0;  // 0 marks a free slot
    };
    void grow();
    void rehash(std::size_t slots);  // `slots` is a power of two
    std::vector<Slot> slots_;
};
}  // namespace detail

// Collects the distinct non-empty normal forms of texts in order of first appearance.
class UniqueTexts {
public:
    // Prepares for `count` texts without growing on the way.
    void reserve(std::size_t count);
    // Adds the normal form of `item`; false when it is empty or was seen before.
    bool add(std::string_view item);
    // Adds a text that is already in normal form.
    bool add_normalized(std::string normal_form);
    [[nodiscard]] std::size_t size() const noexcept { return items_.size(); }
    [[nodiscard]] const std::vector<std::string>& items() const noexcept { return items_; }
    [[nodiscard]] std::vector<std::string> take() && { return std::move(items_); }

private:
    detail::TextIndex index_;
    std::vector<std::string> items_;
};

// The distinct non-empty normal forms of `items`, in order of first appearance.
template <std::ranges::input_range R>
std::vector<std::string> unique_preserve(R&& items) {
    UniqueTexts unique;
    if constexpr (std::ranges::sized_range<R>) unique.reserve(std::ranges::size(items));
    for (const auto& item : items)
        unique.add(std::string_view(item));
    return std::move(unique).take();
}

// True when the normal form of `item` is not empty and its automatic conversion under `rules` is ok (status "ok"
// or "ambiguous"), whatever mode a later conversion uses.
bool is_recognized_designation(std::string_view item, RuleSet rules = RuleSet::standard);

// The distinct normal forms of the recognised items, in order of first appearance.
template <std::ranges::input_range R>
std::vector<std::string> recognized_designations(R&& items, RuleSet rules = RuleSet::standard) {
    UniqueTexts unique;
    for (const auto& item : items) {
        if (is_recognized_designation(std::string_view(item), rules)) unique.add(std::string_view(item));
    }
    return std::move(unique).take();
}

namespace detail {
struct ResultListAccess;
}  // namespace detail

// The results of a batch, in order. Each is made by the thread that converts it, where it lies in the list, so that
// a long list costs no pass that makes every element on one thread first, as a std::vector's would. It reads like
// a vector and converts to one for code that keeps its results in a std::vector.
class ResultList {
public:
    using value_type = ConversionResult;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = ConversionResult&;
    using const_reference = const ConversionResult&;
    using pointer = ConversionResult*;
    using const_pointer = const ConversionResult*;
    using iterator = ConversionResult*;
    using const_iterator = const ConversionResult*;

    ResultList() noexcept = default;
    ResultList(const ResultList& other);
    ResultList(ResultList&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    ResultList& operator=(ResultList other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~ResultList();

    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
    [[nodiscard]] ConversionResult* data() noexcept { return data_; }
    [[nodiscard]] const ConversionResult* data() const noexcept { return data_; }
    ConversionResult& operator[](std::size_t i) noexcept { return data_[i]; }
    const ConversionResult& operator[](std::size_t i) const noexcept { return data_[i]; }
    ConversionResult& front() noexcept { return data_[0]; }
    const ConversionResult& front() const noexcept { return data_[0]; }
    ConversionResult& back() noexcept { return data_[size_ - 1]; }
    const ConversionResult& back() const noexcept { return data_[size_ - 1]; }
    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    const_iterator cbegin() const noexcept { return data_; }
    const_iterator cend() const noexcept { return data_ + size_; }
    [[nodiscard]] std::span<const ConversionResult> span() const noexcept { return {data_, size_}; }

    // Copies or moves the results into a vector of their own.
    operator std::vector<ConversionResult>() const& {  // NOLINT(google-explicit-constructor)
        return {begin(), end()};
    }
    operator std::vector<ConversionResult>() && {  // NOLINT(google-explicit-constructor)
        return {std::make_move_iterator(begin()), std::make_move_iterator(end())};
    }

    friend bool operator==(const ResultList& a, const ResultList& b) { return std::ranges::equal(a, b); }
    friend bool operator==(const ResultList& a, const std::vector<ConversionResult>& b) {
        return std::ranges::equal(a, b);
    }

private:
    friend struct detail::ResultListAccess;
    ResultList(ConversionResult* data, std::size_t size) noexcept : data_(data), size_(size) {}

    ConversionResult* data_ = nullptr;
    std::size_t size_ = 0;
};

// Converts the distinct non-empty normal forms of `values` in order of first appearance: one result per distinct
// value, whose input text is the normal form.
std::vector<ConversionResult> convert_normalized(std::span<const std::string> normal_forms,
                                                 ConvertOptions options = {});

// The distinct non-empty normal forms of values in order of first appearance, each held as the input text of the
// result it becomes (a result's input text is the normal form it was made from), so that a million values cost
// one record each and no second copy of their texts.
class PendingResults {
public:
    void reserve(std::size_t count);
    void add(std::string_view value);
    // Converts every distinct value as `options` ask, on every core when there are many.
    ResultList convert(ConvertOptions options) &&;

private:
    detail::TextIndex index_;
    std::vector<ConversionResult> results_;
    std::string scratch_;
};

// The same over views of values that outlive the call, on every core where there are many.
ResultList convert_designation_views(std::vector<std::string_view> values, ConvertOptions options = {});

namespace detail {
// The same over a list of strings, read where they lie: no list of views is made of them first.
ResultList convert_strings(std::span<const std::string> values, ConvertOptions options);
}  // namespace detail

template <std::ranges::input_range R>
ResultList convert_designations(R&& values, ConvertOptions options = {}) {
    using Reference = std::ranges::range_reference_t<R>;
    if constexpr (std::ranges::contiguous_range<R> && std::is_lvalue_reference_v<Reference> &&
                  std::is_same_v<std::remove_cvref_t<Reference>, std::string>) {
        return detail::convert_strings({std::ranges::data(values), std::ranges::size(values)}, options);
    } else if constexpr (std::ranges::sized_range<R> && std::is_lvalue_reference_v<Reference>) {
        std::vector<std::string_view> views;
        views.reserve(std::ranges::size(values));
        for (const auto& value : values)
            views.emplace_back(value);
        return convert_designation_views(std::move(views), options);
    } else {
        PendingResults pending;
        if constexpr (std::ranges::sized_range<R>) pending.reserve(std::ranges::size(values));
        for (const auto& value : values)
            pending.add(std::string_view(value));
        return std::move(pending).convert(options);
    }
}

}  // namespace mpc_io
