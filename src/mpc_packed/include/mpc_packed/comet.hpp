// Comets: numbered periodic comets ("67P", "0067P") and provisional comet designations ("C/2023 S3",
// "CK23S030").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mpc_packed/provisional.hpp"
#include "mpc_packed/result.hpp"

namespace mpc_packed {

// A number 1 to 9999 and "P" or "D" packed into five characters ("0067P").
Expected<std::string> pack_numbered_comet(std::int64_t number, std::string_view type_letter);
// "0067P" gives "67P".
Expected<std::string> unpack_numbered_comet(std::string_view text);
// Packs a provisional comet designation: seven characters, or eight with a type letter ("CK23S030").
Expected<std::string> pack_comet_designation(std::int64_t year, std::string_view half_month, std::int64_t sequence,
                                             std::string_view fragment = {}, std::string_view type_letter = {});
// "CK23S030" gives "C/2023 S3" and no notes.
Expected<UnpackedDesignation> unpack_comet_designation(std::string_view text);

// The parts of an unpacked comet designation; letters as typed (ASCII), 0 where absent.
struct CometParts {
    int year = 0;
    char half_month = 0;
    int sequence = 0;
    char fragment = 0;
    char type_letter = 0;
    friend bool operator==(const CometParts&, const CometParts&) = default;
};
Expected<CometParts> parse_unpacked_comet(std::string_view text);

}  // namespace mpc_packed
