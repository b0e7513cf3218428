// The languages of the tables and messages (mpc_messages::Language) and the six display columns, whose names
// come from the catalogues.
#pragma once

#include <array>
#include <string_view>

#include "mpc_messages/language.hpp"
#include "mpc_messages/table.hpp"

namespace mpc_io {

using Language = mpc_messages::Language;
using mpc_messages::language_code;
using mpc_messages::parse_language;

using Columns = std::array<std::string_view, 6>;
// The fields shown in the six display columns, in column order.
inline constexpr std::array<mpc_messages::Field, 6> DISPLAY_FIELDS = {
    mpc_messages::Field::input,       mpc_messages::Field::status, mpc_messages::Field::direction,
    mpc_messages::Field::object_type, mpc_messages::Field::output, mpc_messages::Field::note};
// The six column names of a language, from its catalogue.
const Columns& output_columns(Language lang) noexcept;
inline const Columns& COLUMNS_DE = output_columns(Language::de);
inline const Columns& COLUMNS_EN = output_columns(Language::en);
// The keys of the internal row whose values fill the six columns, position by position: the German names, which
// key the internal row.
inline const Columns& INTERNAL_COLUMNS = COLUMNS_DE;

}  // namespace mpc_io
