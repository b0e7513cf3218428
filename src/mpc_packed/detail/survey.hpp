// Survey designations: a number from 1 to 9999 within one of the four surveys of the 1960s and 1970s, unpacked
// with the survey's name ("3138 T-1"), packed with its code ("T1S3138"). The standard rules refuse them (they are
// no numbered minor planet with a name); the extended rules convert them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "scan.hpp"

namespace mpc_packed::detail {

struct Survey {
    std::string_view code;  // the first two characters of the packed form
    std::string_view name;  // the name after the number
};
// The Palomar-Leiden survey and the three Trojan surveys.
inline constexpr Survey SURVEYS[] = {{"PL", "P-L"}, {"T1", "T-1"}, {"T2", "T-2"}, {"T3", "T-3"}};

struct SurveyDesignation {
    const Survey* survey;
    std::int64_t number;
};

// (\d{1,4})\s+(P-L|T-1|T-2|T-3) as the whole of a trimmed text, ignoring case, with a number from 1.
inline std::optional<SurveyDesignation> scan_unpacked_survey(std::string_view trimmed) noexcept {
    // The names end the text in three ASCII bytes, the middle one "-": one comparison leaves out every other name.
    if (trimmed.size() < 5 || trimmed[trimmed.size() - 2] != '-') return std::nullopt;
    Cursor cursor(trimmed);
    const std::int64_t number = cursor.take_digits(1, 4);
    if (number < 1 || cursor.skip_white_space() == 0) return std::nullopt;
    const std::string_view name = cursor.rest();
    if (name.size() != 3) return std::nullopt;
    for (const Survey& survey : SURVEYS) {
        bool same = true;
        for (std::size_t i = 0; i < 3 && same; ++i)
            same = to_ascii_upper(static_cast<unsigned char>(name[i])) == static_cast<unsigned char>(survey.name[i]);
        if (same) return SurveyDesignation{&survey, number};
    }
    return std::nullopt;
}

}  // namespace mpc_packed::detail
