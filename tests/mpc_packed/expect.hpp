// Checks shared by the codec tests: a building block's outcome is either a value or an error with its message.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "mpc_packed/codec.hpp"

namespace mpc_packed {

// The error message of an outcome, or the empty text for a value.
template <typename T>
std::string error_of(const Expected<T>& result) {
    return result ? std::string() : result.error().message.str();
}

// Success rows name a value and no error, error rows an error; the value is compared only when both succeeded.
template <typename T, typename U>
void expect_outcome(const Expected<T>& got, const U& value, std::string_view error) {
    EXPECT_EQ(error_of(got), error);
    if (got && error.empty()) {
        EXPECT_EQ(*got, value);
    }
}

}  // namespace mpc_packed
