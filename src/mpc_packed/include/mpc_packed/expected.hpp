// std::expected, or a minimal stand-in where the standard library lacks it: clang 14 with libstdc++ 12, the
// compiler of the fuzzing build, sees no std::expected (its concepts are older than the header asks for). The
// stand-in offers just what the codec uses.
#pragma once

#include <version>

#if defined(__cpp_lib_expected)
#include <expected>
namespace mpc_packed {
template <typename T, typename E>
using BasicExpected = std::expected<T, E>;
template <typename E>
using Unexpected = std::unexpected<E>;
}  // namespace mpc_packed
#else
#include <type_traits>
#include <utility>
#include <variant>

namespace mpc_packed {

template <typename E>
class Unexpected {
public:
    explicit Unexpected(E error) : error_(std::move(error)) {}
    E& error() & noexcept { return error_; }
    const E& error() const& noexcept { return error_; }
    E&& error() && noexcept { return std::move(error_); }

private:
    E error_;
};
template <typename E>
Unexpected(E) -> Unexpected<E>;

template <typename T, typename E>
class BasicExpected {
public:
    BasicExpected(const T& value) : state_(std::in_place_index<0>, value) {}        // NOLINT
    BasicExpected(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
    template <typename U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, BasicExpected>)
        BasicExpected(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}  // NOLINT
    template <typename G>
    BasicExpected(Unexpected<G> error) : state_(std::in_place_index<1>, std::move(error).error()) {}  // NOLINT

    [[nodiscard]] bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }
    T& operator*() & { return std::get<0>(state_); }
    const T& operator*() const& { return std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    E& error() & { return std::get<1>(state_); }
    const E& error() const& { return std::get<1>(state_); }
    template <typename U>
    T value_or(U&& fallback) const& {
        return has_value() ? **this : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> state_;
};

}  // namespace mpc_packed
#endif
