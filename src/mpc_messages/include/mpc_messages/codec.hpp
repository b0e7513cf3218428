// The codes of the codec: the words of a result's status, direction, object type and forms, the result's
// message and notes, and the reasons a building block refuses a text. Each enum names its last code last_: the
// catalogues check their tables against it.
#pragma once

#include <cstdint>

namespace mpc_messages {

// A word of a result's status, direction, object type or form; none is the empty text.
enum class Term : std::uint8_t {
    none,
    ok,
    ambiguous,
    error,
    pack,
    unpack,
    numbered_minor_planet,
    provisional_minor_planet,
    comet,
    numbered_periodic_comet,
    planetary_satellite,
    packed,
    unpacked,
    packed_comet_number,
    packed_satellite,
    // Only the extended rules give this type (1I, 1I/2017 U1).
    numbered_interstellar_object,
    last_ = numbered_interstellar_object
};

// The message of a result. The last three are errors that quote the reasons of both checks, in the order the
// mode ran them.
enum class Message : std::uint8_t {
    none,
    success,
    empty_input,
    identical,
    already_packed,
    already_unpacked,
    not_convertible,
    not_packable,
    not_unpackable,
    // A value that is missing (None, NaN, pandas.NA in Python): no text to convert.
    missing_value,
    last_ = missing_value
};

// A note of a result.
enum class Note : std::uint8_t {
    ambiguous_number,
    not_a_packed_designation,
    // Every result that only the extended rules give.
    extended_form,
    last_ = extended_form
};

// The two checks an error message quotes.
enum class Check : std::uint8_t { packed, unpacked, last_ = unpacked };

// Why a building block or a chain refuses a text. A reason whose text names a value ({number}, {value}, ...)
// travels with that value.
enum class Reason : std::uint8_t {
    none,
    empty_input,
    no_known_packed,
    no_packable_unpacked,
    no_extended_packed,
    no_extended_unpacked,
    // A survey designation such as "3138 T-1" under the standard rules, which would otherwise read as the number
    // of another minor planet followed by a name.
    survey_designation,
    comet_number_range,
    numbered_comet_type,
    not_packed_numbered_comet,
    zero_comet_number,
    comet_half_month,
    comet_sequence_range,
    comet_fragment_letter,
    comet_type,
    not_packed_comet,
    not_unpacked_comet,
    half_month,
    extended_second_letter,
    extended_year_range,
    extended_cycle_start,
    extended_beyond_zzzz,
    not_packed_extended_provisional,
    number_above_tilde_range,  // {number}
    unknown_base62_character,  // {character}
    base62_value_range,        // {value}
    negative_base62,
    base62_width,  // {value}, {width}
    base62_too_large,
    minor_number_start,
    zero_minor_number,
    not_packed_minor_number,
    year_range,
    unknown_year_code,
    sequence_range,
    packed_sequence,
    second_letter,
    not_packed_provisional,
    not_unpacked_provisional,
    satellite_range,
    roman_numeral,
    unknown_planet_code,
    not_packed_satellite,
    zero_satellite,
    not_unpacked_satellite,
    unknown_planet,
    last_ = unknown_planet
};

}  // namespace mpc_messages
