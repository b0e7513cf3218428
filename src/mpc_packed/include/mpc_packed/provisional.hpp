// Provisional minor-planet designations ("2007 TA418", "K07Tf8A"), and the century code and sequence code that
// comets share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "mpc_packed/result.hpp"

namespace mpc_packed {

// The 24 half-month letters: "A" to "Y" without "I".
inline constexpr std::string_view HALF_MONTHS = "ABCDEFGHJKLMNOPQRSTUVWXY";

struct CenturyCode {
    std::string_view century;  // the first two digits of the year
    char letter;
};
// YEAR_TO_CODE and its inverse CODE_TO_YEAR in one table: century digits and their letter.
inline constexpr std::array<CenturyCode, 4> YEAR_TO_CODE = {{{"18", 'I'}, {"19", 'J'}, {"20", 'K'}, {"21", 'L'}}};

// The century letter and the two-digit year of a year from 1800 to 2199 ("K07" for 2007).
Expected<std::string> year_to_code(std::int64_t year);
// The year of a century letter and two digits ('K', "07" gives 2007).
Expected<int> code_to_year(char32_t letter, std::string_view two_digits);
// The two-character packed form of a sequence number 0 to 619.
Expected<std::string> pack_two_digit_sequence(std::int64_t number);
// The sequence number of a base-62 digit followed by a decimal digit.
Expected<int> unpack_two_digit_sequence(std::string_view code);

// Year, half-month letter, second letter and sequence number, packed into seven characters ("K07Tf8A").
Expected<std::string> pack_provisional_minor(std::int64_t year, std::string_view half_month,
                                             std::string_view second_letter, std::int64_t sequence);
struct UnpackedDesignation {
    std::string text;
    NoteList notes;
    friend bool operator==(const UnpackedDesignation&, const UnpackedDesignation&) = default;
};
// "K07Tf8A" gives "2007 TA418" and no notes.
Expected<UnpackedDesignation> unpack_provisional_minor(std::string_view text);

// The parts of an unpacked provisional designation; letters as typed (ASCII).
struct ProvisionalParts {
    int year = 0;
    char half_month = 0;
    char second_letter = 0;
    int sequence = 0;
    friend bool operator==(const ProvisionalParts&, const ProvisionalParts&) = default;
};
Expected<ProvisionalParts> parse_unpacked_provisional_minor(std::string_view text);

}  // namespace mpc_packed
