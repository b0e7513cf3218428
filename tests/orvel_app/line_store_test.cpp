// The editor's compact store of lines gives back each line exactly, empty ones and their order included.
#include "orvel_app/line_store.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvel_app {
namespace {

TEST(LineStore, GivesBackEachLineAsItWasPut) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {"", "", ""},
        {"1995 XA", "", "K95X00A", ""},
        {"", "(433) Eros", "C/2020 F3 (NEOWISE)", "Ceres \xc3\xa4\xe2\x80\x94"},
        {std::string(70'000, 'x'), "a"},
    };
    for (const auto& lines : cases) {
        const LineStore store(lines);
        ASSERT_EQ(store.size(), lines.size());
        EXPECT_EQ(store.empty(), lines.empty());
        std::vector<std::string> back;
        for (const std::string_view line : store.lines())
            back.emplace_back(line);
        EXPECT_EQ(back, lines);
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(store[i], lines[i]) << "line " << i;
    }
}

TEST(LineStore, LinesPushedOneByOneEqualTheSameLinesAtOnce) {
    LineStore pushed;
    pushed.reserve(3, 4);
    for (const char* line : {"ab", "", "cde"})
        pushed.push_back(line);
    pushed.shrink_to_fit();
    EXPECT_EQ(pushed, LineStore(std::vector<std::string>{"ab", "", "cde"}));
    EXPECT_NE(pushed, LineStore(std::vector<std::string>{"a", "b", "cde"}));
}

}  // namespace
}  // namespace orvel_app
