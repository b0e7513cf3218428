// The console's table lines that several tests expect, byte for byte.
#pragma once

#include <string_view>

namespace mpc_cli {

// Header and rows hold six cells split by five tabs and closed by a line feed, so a changed column
// order has to be made in the rows as well.
constexpr std::string_view HEADER_DE = "Eingabe\tStatus\tRichtung\tObjektart\tAusgabe\tHinweis\n";
constexpr std::string_view HEADER_EN = "Input\tStatus\tDirection\tObject type\tOutput\tNote\n";
constexpr std::string_view ROW_2007_TA418_EN =
    "2007 TA418\tok\tpack\tprovisional minor planet\tK07Tf8A\tConversion successful.\n";
constexpr std::string_view ROW_00001 = "00001\tok\tunpack\tnummerierter Kleinplanet\t1\tUmwandlung erfolgreich.\n";
constexpr std::string_view ROW_1491 = "1491\tok\tpack\tnummerierter Kleinplanet\t01491\tUmwandlung erfolgreich.\n";
constexpr std::string_view ROW_K07TF8A =
    "K07Tf8A\tok\tunpack\tprovisorischer Kleinplanet\t2007 TA418\tUmwandlung erfolgreich.\n";
// An error leaves direction, object type and output empty but keeps their tabs: the four in a row
// after "error" hold the note in the sixth cell.
constexpr std::string_view ROW_ABC1861 =
    "ABC1861\terror\t\t\t\tNicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed "
    "designation.. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als "
    "gültige MPC packed designation behandeln.\n";

}  // namespace mpc_cli
