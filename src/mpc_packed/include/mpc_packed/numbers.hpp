// Base-62 digits and permanent minor-planet numbers ("00001", "A0345", "~0000").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mpc_packed/result.hpp"

namespace mpc_packed {

// The base-62 digit alphabet; a character's value is its position.
inline constexpr std::string_view BASE62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The largest number with a packed form: 620000 + 62^4 - 1.
inline constexpr std::int64_t MAX_MINOR_NUMBER = 15396335;

// The value 0 to 61 of a base-62 digit.
Expected<int> base62_value(char32_t c);
// The digit of a value 0 to 61.
Expected<char> base62_char(std::int64_t value);
// `value` in exactly `width` base-62 digits, padded with "0".
Expected<std::string> encode_base62_fixed(std::int64_t value, int width);
// The value of a text of base-62 digits (the empty text is 0). A value beyond 64 bits is refused.
Expected<std::uint64_t> decode_base62(std::string_view digits);

// The packed form of a permanent number: five digits, a block letter and four digits, or "~" and four base-62
// digits. Fails below 1 and above 15396335.
Expected<std::string> pack_minor_number(std::int64_t number);

struct UnpackedMinorNumber {
    std::int64_t number = 0;
    NoteList notes;
    Term status = STATUS_OK;  // "ok", or "ambiguous" for five digits that read the same unpacked
    friend bool operator==(const UnpackedMinorNumber&, const UnpackedMinorNumber&) = default;
};
// The number of a packed permanent number (the text is trimmed first).
Expected<UnpackedMinorNumber> unpack_minor_number(std::string_view text);

}  // namespace mpc_packed
