// The two languages of the tables and messages: the six column names and the English wording of the codec's
// German object types, messages and notes.
#pragma once

#include <array>
#include <string_view>

#include "mpc_messages/language.hpp"
#include "mpc_packed/result.hpp"

namespace mpc_io {

using Columns = std::array<std::string_view, 6>;
inline constexpr Columns COLUMNS_DE = {"Eingabe", "Status", "Richtung", "Objektart", "Ausgabe", "Hinweis"};
inline constexpr Columns COLUMNS_EN = {"Input", "Status", "Direction", "Object type", "Output", "Note"};
// The keys of the internal row whose values fill the six columns, position by position.
inline constexpr Columns INTERNAL_COLUMNS = {"Eingabe", "Status", "Richtung", "Objektart", "Ausgabe", "Hinweis"};

struct Translation {
    std::string_view de;
    std::string_view en;
};
// English names of the object types.
inline constexpr std::array<Translation, 6> TYPE_EN = {{
    {"nummerierter Kleinplanet", "numbered minor planet"},
    {"provisorischer Kleinplanet", "provisional minor planet"},
    {"Komet", "comet"},
    {"nummerierter periodischer Komet", "numbered periodic comet"},
    {"Planetensatellit", "planetary satellite"},
    {"nummeriertes interstellares Objekt", "numbered interstellar object"},
}};
// The first four replacements of translate_note, in the order they are applied.
inline constexpr std::array<Translation, 4> MESSAGE_EN = {{
    {"Umwandlung erfolgreich.", "Conversion successful."},
    {"Packed und ungepackt sind hier identisch.", "Packed and unpacked are identical here."},
    {"Eingabe war bereits packed; unverändert ausgegeben.", "Input was already packed; returned unchanged."},
    {"Eingabe war bereits ungepackt; unverändert ausgegeben.", "Input was already unpacked; returned unchanged."},
}};
// The replacements that follow MESSAGE_EN. The reasons that the codec's checks give stay German, except the one
// that tells how to convert a survey designation, which names a remedy the reader must understand.
inline constexpr std::array<Translation, 8> NOTE_EN = {{
    {"Nicht sicher umwandelbar.", "Not safely convertible."},
    {"Nicht sicher packbar.", "Not safely packable."},
    {"Nicht sicher entpackbar.", "Not safely unpackable."},
    {"Nicht als gültige MPC packed designation behandeln.", "Do not treat as a valid MPC packed designation."},
    {"Packed-Prüfung", "packed check"},
    {"Unpacked-Prüfung", "unpacked check"},
    {"Erweiterte MPC-Form.", "Extended MPC form."},
    {mpc_packed::MSG_SURVEY_DESIGNATION,
     "Input is a survey designation (P-L, T-1, T-2, T-3), not a minor-planet number with a name; the extended MPC "
     "forms convert it."},
}};

using Language = mpc_messages::Language;
using mpc_messages::language_code;
using mpc_messages::parse_language;

}  // namespace mpc_io
