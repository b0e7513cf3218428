// The extended rule set: designation forms of current MPC data beyond the four standard families.
//
// unpacked                    packed
// 2025 DA620                  _PD0000        provisional designation past cycle 619 (years 2000 to 2061)
// P/2023 BA, P/2025 DA620     PK23B00A, P_PD0000   comet-style ("cometified") provisional designation
// A/2017 U1, C/1750 M1        AK17U010, CH50M010   comet type letters A and I, comets from 1000 to 1799
// C/240 V1                    C240V010       comet of the years 1 to 999
// P/1930 J1-AA, 1930 J1-AA    PJ30J01aa, J30J01aa  comet fragment of two letters
// 1I                          0001I          numbered interstellar object
// 73P-B, 73P-BC               0073Pb, 0073Pbc      fragment of a numbered comet
// 1P/1986 F1                  0001PJ86F010   numbered comet with its provisional designation
// 2040 P-L, 3138 T-1          PLS2040, T1S3138     survey designation (P-L, T-1, T-2, T-3; 1 to 9999)
// S/2019 S 22, S/2005 P 1     SK19S220, SK05P010   provisional satellite designation (J, S, U, N, P)
//
// Input forms, which pack but are never written unpacked: old-style designations before 1925 (A908 CJ = J08C00J,
// unpacked 1908 CJ) and comet designations with the comet's name (1P/Halley = 0001P, C/1995 O1 (Hale-Bopp) =
// CJ95O010; the name is dropped).
//
// The conversion modes reach these forms through their RuleSet overloads (codec.hpp), which try them only where
// the standard rules give an error. Comets before 1800 without a type letter are not read (1750 M1 is the number
// 1750 with a name).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mpc_packed/codec.hpp"

namespace mpc_packed {

// The cycles and letters of the extended provisional form: the letter's place in A to Z without I (0 to 24) and
// the cycle count from 620 make one number of four base-62 digits, (cycle - 620) * 25 + place.
inline constexpr std::string_view CYCLE_LETTERS = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
inline constexpr std::int64_t FIRST_EXTENDED_CYCLE = 620;
// The largest designation of the form: cycle 591673 with the letter L ("zzzz").
inline constexpr std::int64_t LAST_EXTENDED_CYCLE = 591673;

// "_", the year minus 2000 as one base-62 digit, the half-month letter and the four base-62 digits of the cycle
// and the second letter ("_PD0000" for 2025, "D", "A", 620). Fails for a year outside 2000 to 2061, a cycle
// below 620, a second letter I or outside A to Z, and a cycle and letter beyond "zzzz".
Expected<std::string> pack_extended_provisional(std::int64_t year, std::string_view half_month,
                                                std::string_view second_letter, std::int64_t cycle);
// "_PD0000" gives "2025 DA620" and no notes.
Expected<UnpackedDesignation> unpack_extended_provisional(std::string_view text);

// The unpack side of the extended forms: reads `text` as one of their packed forms. The result is labelled as a
// chain result and carries the note "Erweiterte MPC-Form."; fails when no form takes the text, or with the reason
// of the form that refused it.
Expected<ConversionResult> unpack_extended(std::string_view text);
// The pack side of the extended forms: reads `text` as one of their unpacked forms.
Expected<ConversionResult> pack_extended(std::string_view text);

}  // namespace mpc_packed
