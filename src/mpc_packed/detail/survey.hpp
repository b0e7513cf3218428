// Survey designations: a number from 1 to 9999 within one of the four surveys of the 1960s and 1970s, unpacked
// with the survey's name ("3138 T-1"), packed with its code ("T1S3138"). The standard rules refuse them (they are
// no numbered minor planet with a name); the extended rules convert them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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

// True unless `trimmed` plainly ends in no survey's name: the names end a text in three ASCII bytes, the middle
// one "-". A comparison that the hot paths make before they call scan_unpacked_survey.
constexpr bool may_end_in_survey_name(std::string_view trimmed) noexcept {
    return trimmed.size() >= 5 && trimmed[trimmed.size() - 2] == '-';
}

// (\d{1,4})\s+(P-L|T-1|T-2|T-3) as the whole of a trimmed text, ignoring case, with a number from 1.
std::optional<SurveyDesignation> scan_unpacked_survey(std::string_view trimmed) noexcept;

}  // namespace mpc_packed::detail
