// Planetary satellites ("Jupiter XIII", packed "J013S"): canonical Roman numerals, planet names and codes.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "expect.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_packed {

[[maybe_unused]] static void PrintTo(const SatelliteParts& p, std::ostream* os) {
    *os << "planet '" << p.planet_code << "' number " << p.number;
}

namespace {

constexpr std::string_view NUMBER_RANGE = "Satellitennummer muss im Bereich 1 bis 999 liegen.";
constexpr std::string_view BAD_ROMAN = "Ungültige römische Zahl.";
constexpr std::string_view BAD_PLANET_CODE = "Unbekannter Planetencode für Satelliten.";
constexpr std::string_view NOT_PACKED_SATELLITE = "Keine gepackte Planetensatellitenbezeichnung.";
constexpr std::string_view NOT_UNPACKED_SATELLITE = "Keine ungepackte Planetensatellitenbezeichnung.";
constexpr std::string_view UNKNOWN_PLANET = "Unbekannter Planet.";

TEST(RomanNumeralTest, FromInteger) {
    struct Case {
        std::int64_t number;
        std::string_view numeral;
        std::string_view error;
    };
    const Case cases[] = {
        {1, "I", ""},           {3, "III", ""},        {4, "IV", ""},
        {9, "IX", ""},          {13, "XIII", ""},      {14, "XIV", ""},
        {40, "XL", ""},         {49, "XLIX", ""},      {90, "XC", ""},
        {400, "CD", ""},        {900, "CM", ""},       {888, "DCCCLXXXVIII", ""},
        {999, "CMXCIX", ""},    {0, "", NUMBER_RANGE}, {1000, "", NUMBER_RANGE},
        {-1, "", NUMBER_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        expect_outcome(int_to_roman(c.number), std::string(c.numeral), c.error);
    }
}

TEST(RomanNumeralTest, ToInteger) {
    struct Case {
        std::string_view numeral;
        int number;
        std::string_view error;
    };
    const Case cases[] = {
        {"XIV", 14, ""},
        {"xiv", 14, ""},
        {"xIv", 14, ""},
        {"CM", 900, ""},
        {"CMXCIX", 999, ""},
        // Only the canonical spelling is accepted.
        {"IIII", 0, BAD_ROMAN},
        {"XIIII", 0, BAD_ROMAN},
        {"IM", 0, BAD_ROMAN},
        {"VX", 0, BAD_ROMAN},
        {"IIX", 0, BAD_ROMAN},
        {"CMM", 0, BAD_ROMAN},
        {"ABC", 0, BAD_ROMAN},
        {"X I", 0, BAD_ROMAN},
        // Canonical numerals outside 1 to 999, the empty one (worth 0) included, fail with the range message.
        {"M", 0, NUMBER_RANGE},
        {"MCM", 0, NUMBER_RANGE},
        {"", 0, NUMBER_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numeral);
        expect_outcome(roman_to_int(c.numeral), c.number, c.error);
    }
}

TEST(RomanNumeralTest, RoundTripOverTheWholeRange) {
    for (std::int64_t n = 1; n <= 999; ++n) {
        SCOPED_TRACE(n);
        const Expected<std::string> numeral = int_to_roman(n);
        ASSERT_TRUE(numeral) << numeral.error().message();
        expect_outcome(roman_to_int(*numeral), static_cast<int>(n), "");
    }
}

TEST(SatelliteTest, Pack) {
    struct Case {
        std::string_view code;
        std::int64_t number;
        std::string_view packed;
        std::string_view error;
    };
    const Case cases[] = {
        {"J", 13, "J013S", ""},        {"j", 13, "J013S", ""},         {"P", 5, "P005S", ""},
        {"E", 1, "E001S", ""},         {"N", 999, "N999S", ""},        {"X", 1, "", BAD_PLANET_CODE},
        {"", 1, "", BAD_PLANET_CODE},  {"JU", 1, "", BAD_PLANET_CODE}, {"J", 0, "", NUMBER_RANGE},
        {"J", 1000, "", NUMBER_RANGE}, {"X", 0, "", BAD_PLANET_CODE},  // the code is tested first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.number));
        expect_outcome(pack_satellite(c.code, c.number), std::string(c.packed), c.error);
    }
}

TEST(SatelliteTest, Unpack) {
    struct Case {
        std::string_view packed;
        std::string_view unpacked;
        std::string_view error;
    };
    const Case cases[] = {
        {"J013S", "Jupiter XIII", ""},
        {"j013s", "Jupiter XIII", ""},  // packed satellites ignore case
        {"u005s", "Uranus V", ""},
        {"S001S", "Saturn I", ""},
        {"N002S", "Neptun II", ""},  // always the German name
        {"E001S", "Erde I", ""},
        {"M002S", "Mars II", ""},
        {"P005S", "Pluto V", ""},
        {"J999S", "Jupiter CMXCIX", ""},
        {" J013S ", "Jupiter XIII", ""},
        {"J000S", "", "Satellitennummer 000 ist ungültig."},
        {"X013S", "", NOT_PACKED_SATELLITE},
        {"J13S", "", NOT_PACKED_SATELLITE},
        {"J0013S", "", NOT_PACKED_SATELLITE},
        {"J013", "", NOT_PACKED_SATELLITE},
        {"J013T", "", NOT_PACKED_SATELLITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        expect_outcome(unpack_satellite(c.packed), std::string(c.unpacked), c.error);
    }
}

TEST(SatelliteTest, ParseUnpacked) {
    struct Case {
        std::string_view text;
        SatelliteParts parts;
        std::string_view error;
    };
    const Case cases[] = {
        {"Jupiter XIII", {'J', 13}, ""},
        {"jupiter xiii", {'J', 13}, ""},
        {" Jupiter \t XIII ", {'J', 13}, ""},
        {"NEPTUNE II", {'N', 2}, ""},
        {"neptun ii", {'N', 2}, ""},
        {"Earth 1", {'E', 1}, ""},
        {"Erde I", {'E', 1}, ""},
        {"J 13", {'J', 13}, ""},
        {"j 13", {'J', 13}, ""},
        {"Jupiter 013", {'J', 13}, ""},
        {"P 5", {'P', 5}, ""},
        {"Pluto iv", {'P', 4}, ""},
        {"Saturn xlix", {'S', 49}, ""},
        {"Jupiter 999", {'J', 999}, ""},
        {"Mars 0", {'M', 0}, ""},  // the range is the packer's business
        {"Ceres 1", {}, UNKNOWN_PLANET},
        {"I 1", {}, UNKNOWN_PLANET},  // a single letter must be one of the seven codes
        {"Xyz IV", {}, UNKNOWN_PLANET},
        {"Xyz IIII", {}, UNKNOWN_PLANET},  // the planet is settled before the numeral
        {"Jupiter IIII", {}, BAD_ROMAN},
        {"Jupiter M", {}, NUMBER_RANGE},
        {"Jupiter 1000", {}, NOT_UNPACKED_SATELLITE},
        {"Jupiter 0013", {}, NOT_UNPACKED_SATELLITE},
        {"JupiterXIII", {}, NOT_UNPACKED_SATELLITE},
        {"Jupiter", {}, NOT_UNPACKED_SATELLITE},
        {"Jupiter XIII b", {}, NOT_UNPACKED_SATELLITE},
        {"Jupiter 1V", {}, NOT_UNPACKED_SATELLITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_outcome(parse_unpacked_satellite(c.text), c.parts, c.error);
    }
}

TEST(SatelliteTest, AutoConversions) {
    struct Case {
        std::string_view input;
        std::string_view output;
        std::string_view direction;
    };
    const Case cases[] = {
        {"J013S", "Jupiter XIII", DIRECTION_UNPACK},
        {"j013s", "Jupiter XIII", DIRECTION_UNPACK},
        {"u005s", "Uranus V", DIRECTION_UNPACK},
        {"S001S", "Saturn I", DIRECTION_UNPACK},
        {"N002S", "Neptun II", DIRECTION_UNPACK},
        {"J999S", "Jupiter CMXCIX", DIRECTION_UNPACK},
        {"Jupiter XIII", "J013S", DIRECTION_PACK},
        {"Neptune II", "N002S", DIRECTION_PACK},
        {"neptun ii", "N002S", DIRECTION_PACK},
        {"NEPTUNE II", "N002S", DIRECTION_PACK},
        {"Earth 1", "E001S", DIRECTION_PACK},
        {"Erde I", "E001S", DIRECTION_PACK},
        {"J 13", "J013S", DIRECTION_PACK},
        {"Jupiter 013", "J013S", DIRECTION_PACK},
        {"P 5", "P005S", DIRECTION_PACK},  // Pluto's fifth satellite, not a comet
        {"Pluto iv", "P004S", DIRECTION_PACK},
        {"Saturn xlix", "S049S", DIRECTION_PACK},
        {"Jupiter CMXCIX", "J999S", DIRECTION_PACK},
        {"Jupiter cmxcix", "J999S", DIRECTION_PACK},
        {"Jupiter 999", "J999S", DIRECTION_PACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ConversionResult r = convert_auto(c.input);
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.output_text, c.output);
        EXPECT_EQ(r.direction, c.direction);
        EXPECT_EQ(r.object_type, TYPE_SATELLITE);
        EXPECT_EQ(r.input_form, c.direction == DIRECTION_PACK ? FORM_UNPACKED : FORM_PACKED_SATELLITE);
        EXPECT_EQ(r.message, MSG_SUCCESS);
    }
}

// Both satellite rows drop their reasons, so a rejected satellite ends with the final messages of both chains.
TEST(SatelliteTest, AutoFailures) {
    const std::string final_failure =
        "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
        "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung..";
    for (const std::string_view input : {"J000S", "Mars 0", "Jupiter IIII", "Jupiter M", "Jupiter 1000", "Jupiter 0013",
                                         "I 1", "Xyz IV", "Ceres 1", "Jupiter1"}) {
        SCOPED_TRACE(input);
        const ConversionResult r = convert_auto(input);
        EXPECT_EQ(r.status, STATUS_ERROR);
        EXPECT_EQ(r.message_text(), final_failure);
    }
}

// Every planet with every number, by name and Roman numeral, there and back.
TEST(SatelliteTest, RoundTrip) {
    for (const PlanetName& planet : PLANETS_DE) {
        for (std::int64_t n = 1; n <= 999; ++n) {
            const Expected<std::string> numeral = int_to_roman(n);
            ASSERT_TRUE(numeral);
            const std::string unpacked = std::string(planet.name) + ' ' + *numeral;
            SCOPED_TRACE(unpacked);
            const ConversionResult packed = convert_auto(unpacked);
            ASSERT_EQ(packed.status, STATUS_OK) << packed.message_text();
            std::string code_and_number(1, planet.code);
            code_and_number += std::to_string(1000 + n).substr(1);
            EXPECT_EQ(packed.output_text, code_and_number + "S");
            EXPECT_EQ(convert_auto(packed.output_text).output_text, unpacked);
        }
    }
}

}  // namespace
}  // namespace mpc_packed
