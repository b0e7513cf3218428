// Planetary satellites ("Jupiter XIII", "J013S"): planet codes and names, Roman numerals.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "mpc_packed/result.hpp"

namespace mpc_packed {

struct PlanetName {
    char code;
    std::string_view name;
};
// Planet codes and the German names written in unpacked output.
inline constexpr std::array<PlanetName, 7> PLANETS_DE = {{{'E', "Erde"},
                                                          {'M', "Mars"},
                                                          {'J', "Jupiter"},
                                                          {'S', "Saturn"},
                                                          {'U', "Uranus"},
                                                          {'N', "Neptun"},
                                                          {'P', "Pluto"}}};
// Planet names accepted when packing, in small letters.
inline constexpr std::array<PlanetName, 9> PLANET_NAME_TO_CODE = {{{'E', "erde"},
                                                                   {'E', "earth"},
                                                                   {'M', "mars"},
                                                                   {'J', "jupiter"},
                                                                   {'S', "saturn"},
                                                                   {'U', "uranus"},
                                                                   {'N', "neptun"},
                                                                   {'N', "neptune"},
                                                                   {'P', "pluto"}}};

struct RomanNumeral {
    std::string_view numeral;
    int value;
};
// Roman numerals, greatest first.
inline constexpr std::array<RomanNumeral, 13> ROMAN_VALUES = {{{"M", 1000},
                                                               {"CM", 900},
                                                               {"D", 500},
                                                               {"CD", 400},
                                                               {"C", 100},
                                                               {"XC", 90},
                                                               {"L", 50},
                                                               {"XL", 40},
                                                               {"X", 10},
                                                               {"IX", 9},
                                                               {"V", 5},
                                                               {"IV", 4},
                                                               {"I", 1}}};

// The canonical Roman numeral of 1 to 999.
Expected<std::string> int_to_roman(std::int64_t number);
// The value of a canonical Roman numeral in any case, 1 to 999.
Expected<int> roman_to_int(std::string_view numeral);
// A planet code and a number 1 to 999 packed into five characters ("J013S").
Expected<std::string> pack_satellite(std::string_view planet_code, std::int64_t number);
// "J013S" gives "Jupiter XIII".
Expected<std::string> unpack_satellite(std::string_view text);

struct SatelliteParts {
    char planet_code = 0;  // a capital
    int number = 0;        // not range-tested
    friend bool operator==(const SatelliteParts&, const SatelliteParts&) = default;
};
Expected<SatelliteParts> parse_unpacked_satellite(std::string_view text);

}  // namespace mpc_packed
