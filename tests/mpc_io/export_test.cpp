// The result files: the bytes of every format in German and English, the choice of format by the extension,
// empty tables, the layout of the ODS package, replacing a longer file, reading the files back through the
// import, and a real spreadsheet program reading the ODS and HTML files.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../common/scratch_dir.hpp"
#include "../common/shell_quote.hpp"
#include "mpc_io/detail/formats.hpp"
#include "mpc_io/detail/readers.hpp"
#include "mpc_io/detail/zip.hpp"
#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io {
namespace {

using detail::CandidateRead;
using detail::read_candidates_for_report;

namespace fs = std::filesystem;
using orvel_test::read_bytes;
using orvel_test::ScratchDir;
using orvel_test::shell_quote;
using Texts = std::vector<std::string>;
using Table = std::vector<Texts>;  // rows of cell texts, the header first

// The UTF-8 byte order mark. The expected text, CSV, JSON, XML and HTML files start with it, while
// the ODS package and the entries inside it carry none, which is why format_of looks for the ZIP
// signature before it looks for this mark.
constexpr std::string_view BOM = "\xEF\xBB\xBF";

// A folder of its own for each test, removed afterwards.
void write_bytes(const fs::path& path, std::string_view bytes) {
    // Binary mode keeps the stream from translating line ends, so the file holds exactly the bytes
    // given. The stream is closed when the function returns, and a later write_table to the same
    // path finds the complete old content.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The expected texts below are spelled with "\n"; the text, JSON, XML and HTML files use the platform's separator.
std::string platform(std::string_view text) {
    // Builds the result one character at a time, because LINE_END may be longer than the "\n" it
    // replaces: with a separator of CR LF, "a\nb" grows from three to four bytes. The CSV and ODS
    // texts must not pass through here, since their line ends are fixed.
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += LINE_END;
        } else {
            out += c;
        }
    }
    return out;
}

// The result set every format is shown with: a note with ";" (force-pack of a packed designation), an ambiguous
// row, "1" (digits only, a text cell everywhere), and two error rows, the last with "&", "<", ">", a double quote
// and an umlaut in its input.
std::vector<ConversionResult> sample_results() {
    // The first result is made by the forced packing call, because "K07Tf8A" is already packed and
    // the note about returning it unchanged is what gives the set a cell with ";". The other four
    // go through the general conversion. The order must stay that of SAMPLE_INPUTS and of the rows
    // in the expected tables.
    std::vector<ConversionResult> results{mpc_packed::convert_force_pack("K07Tf8A")};
    // The loop keeps the returned container alive until it ends, so its elements can be moved out
    // instead of copied.
    for (auto& result : convert_designations(Texts{"12345", "1", "ABC1861", "Bär & \"Co\" <x>"}))
        results.push_back(std::move(result));
    return results;
}

// The inputs of sample_results in the same order and spelling. The round trip tests compare the
// whole list with what the import reads, so a change to one of the two needs the same change in
// the other.
const Texts SAMPLE_INPUTS = {"K07Tf8A", "12345", "1", "ABC1861", "Bär & \"Co\" <x>"};

// Unescaped cell texts: markup and quoting belong to the single formats. nlohmann_text builds its
// JSON from this table, and the spreadsheet test compares cells with it. Error rows have three
// empty cells between status and note, and several notes of one result are joined by " | ".
const Table SAMPLE_DE = {
    {"Eingabe", "Status", "Richtung", "Objektart", "Ausgabe", "Hinweis"},
    {"K07Tf8A", "ok", "pack", "provisorischer Kleinplanet", "K07Tf8A",
     "Eingabe war bereits packed; unverändert ausgegeben."},
    {"12345", "ambiguous", "unpack", "nummerierter Kleinplanet", "12345",
     "Packed und ungepackt sind hier identisch. | Zahl unter 100000: packed und ungepackt sehen identisch aus."},
    {"1", "ok", "pack", "nummerierter Kleinplanet", "00001", "Umwandlung erfolgreich."},
    {"ABC1861", "error", "", "", "",
     "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. Unpacked-Prüfung: "
     "Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als gültige MPC packed designation "
     "behandeln."},
    {"Bär & \"Co\" <x>", "error", "", "", "",
     "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. Unpacked-Prüfung: "
     "Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als gültige MPC packed designation "
     "behandeln."},
};

// The headings, object types and note frames are English, but the reasons quoted inside the error
// notes and the sentence on numbers under 100000 are German here too. These texts are compared
// byte for byte, so translating them in the converter means changing the expected files of every
// format.
const Table SAMPLE_EN = {
    {"Input", "Status", "Direction", "Object type", "Output", "Note"},
    {"K07Tf8A", "ok", "pack", "provisional minor planet", "K07Tf8A", "Input was already packed; returned unchanged."},
    {"12345", "ambiguous", "unpack", "numbered minor planet", "12345",
     "Packed and unpacked are identical here. | Zahl unter 100000: packed und ungepackt sehen identisch aus."},
    {"1", "ok", "pack", "numbered minor planet", "00001", "Conversion successful."},
    {"ABC1861", "error", "", "", "",
     "Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. unpacked check: Eingabe "
     "ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid MPC packed designation."},
    {"Bär & \"Co\" <x>", "error", "", "", "",
     "Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. unpacked check: Eingabe "
     "ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid MPC packed designation."},
};

// Anything but "en" selects the German table, so a misspelled language would be compared with
// German texts instead of being reported.
const Table& sample_table(std::string_view lang) {
    return lang == "en" ? SAMPLE_EN : SAMPLE_DE;
}

// ---------------------------------------------------------------------------------------------------------------
// Expected files of the sample, byte for byte

const std::string TEXT_DE =
    std::string(BOM) +
    platform(
        "Eingabe\tStatus\tRichtung\tObjektart\tAusgabe\tHinweis\n"
        "K07Tf8A\tok\tpack\tprovisorischer Kleinplanet\tK07Tf8A\tEingabe war bereits packed; unverändert ausgegeben.\n"
        "12345\tambiguous\tunpack\tnummerierter Kleinplanet\t12345\tPacked und ungepackt sind hier identisch. | Zahl "
        "unter 100000: packed und ungepackt sehen identisch aus.\n"
        "1\tok\tpack\tnummerierter Kleinplanet\t00001\tUmwandlung erfolgreich.\n"
        "ABC1861\terror\t\t\t\tNicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed "
        "designation.. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als "
        "gültige MPC packed designation behandeln.\n"
        "Bär & \"Co\" <x>\terror\t\t\t\tNicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed "
        "designation.. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als "
        "gültige MPC packed designation behandeln.\n");

// Cells are separated by one tab with no quoting or escaping: the double quotes, "&" and angle
// brackets of the last input stand as they are. The four tabs after "error" enclose the three
// empty cells, and the table ends with a line end.
const std::string TEXT_EN =
    std::string(BOM) +
    platform(
        "Input\tStatus\tDirection\tObject type\tOutput\tNote\n"
        "K07Tf8A\tok\tpack\tprovisional minor planet\tK07Tf8A\tInput was already packed; returned unchanged.\n"
        "12345\tambiguous\tunpack\tnumbered minor planet\t12345\tPacked and unpacked are identical here. | Zahl unter "
        "100000: packed und ungepackt sehen identisch aus.\n"
        "1\tok\tpack\tnumbered minor planet\t00001\tConversion successful.\n"
        "ABC1861\terror\t\t\t\tNot safely convertible. packed check: Eingabe ist keine bekannte packed designation.. "
        "unpacked check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid MPC "
        "packed designation.\n"
        "Bär & \"Co\" <x>\terror\t\t\t\tNot safely convertible. packed check: Eingabe ist keine bekannte packed "
        "designation.. unpacked check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat "
        "as a valid MPC packed designation.\n");

// CSV records end with CR LF on every platform.
const std::string CSV_DE =
    std::string(BOM) +
    "Eingabe;Status;Richtung;Objektart;Ausgabe;Hinweis\r\n"
    "K07Tf8A;ok;pack;provisorischer Kleinplanet;K07Tf8A;\"Eingabe war bereits packed; unverändert ausgegeben.\"\r\n"
    "12345;ambiguous;unpack;nummerierter Kleinplanet;12345;Packed und ungepackt sind hier identisch. | Zahl unter "
    "100000: packed und ungepackt sehen identisch aus.\r\n"
    "1;ok;pack;nummerierter Kleinplanet;00001;Umwandlung erfolgreich.\r\n"
    "ABC1861;error;;;;Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
    "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als gültige MPC "
    "packed designation behandeln.\r\n"
    "\"Bär & \"\"Co\"\" <x>\";error;;;;Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed "
    "designation.. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als "
    "gültige MPC packed designation behandeln.\r\n";

// The note of the first row is quoted because it contains ";", and the last input because it
// contains double quotes, which are doubled inside the field. The colon, full stops and "|" of the
// other notes need no quotes. Empty cells are empty fields, hence "error;;;;" before the note.
const std::string CSV_EN =
    std::string(BOM) +
    "Input;Status;Direction;Object type;Output;Note\r\n"
    "K07Tf8A;ok;pack;provisional minor planet;K07Tf8A;\"Input was already packed; returned unchanged.\"\r\n"
    "12345;ambiguous;unpack;numbered minor planet;12345;Packed and unpacked are identical here. | Zahl unter "
    "100000: packed und ungepackt sehen identisch aus.\r\n"
    "1;ok;pack;numbered minor planet;00001;Conversion successful.\r\n"
    "ABC1861;error;;;;Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. "
    "unpacked check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid MPC "
    "packed designation.\r\n"
    "\"Bär & \"\"Co\"\" <x>\";error;;;;Not safely convertible. packed check: Eingabe ist keine bekannte packed "
    "designation.. unpacked check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat "
    "as a valid MPC packed designation.\r\n";

// No line end after the closing bracket.
const std::string JSON_DE = std::string(BOM) + platform(R"([
  {
    "Eingabe": "K07Tf8A",
    "Status": "ok",
    "Richtung": "pack",
    "Objektart": "provisorischer Kleinplanet",
    "Ausgabe": "K07Tf8A",
    "Hinweis": "Eingabe war bereits packed; unverändert ausgegeben."
  },
  {
    "Eingabe": "12345",
    "Status": "ambiguous",
    "Richtung": "unpack",
    "Objektart": "nummerierter Kleinplanet",
    "Ausgabe": "12345",
    "Hinweis": "Packed und ungepackt sind hier identisch. | Zahl unter 100000: packed und ungepackt sehen identisch aus."
  },
  {
    "Eingabe": "1",
    "Status": "ok",
    "Richtung": "pack",
    "Objektart": "nummerierter Kleinplanet",
    "Ausgabe": "00001",
    "Hinweis": "Umwandlung erfolgreich."
  },
  {
    "Eingabe": "ABC1861",
    "Status": "error",
    "Richtung": "",
    "Objektart": "",
    "Ausgabe": "",
    "Hinweis": "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als gültige MPC packed designation behandeln."
  },
  {
    "Eingabe": "Bär & \"Co\" <x>",
    "Status": "error",
    "Richtung": "",
    "Objektart": "",
    "Ausgabe": "",
    "Hinweis": "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als gültige MPC packed designation behandeln."
  }
])");

// The column titles serve as keys, in column order and with the blank in "Object type" kept. Empty
// cells are empty strings rather than null or missing keys. Of the last input only the double
// quotes are escaped; "&", "<" and the umlaut stay literal.
const std::string JSON_EN = std::string(BOM) + platform(R"([
  {
    "Input": "K07Tf8A",
    "Status": "ok",
    "Direction": "pack",
    "Object type": "provisional minor planet",
    "Output": "K07Tf8A",
    "Note": "Input was already packed; returned unchanged."
  },
  {
    "Input": "12345",
    "Status": "ambiguous",
    "Direction": "unpack",
    "Object type": "numbered minor planet",
    "Output": "12345",
    "Note": "Packed and unpacked are identical here. | Zahl unter 100000: packed und ungepackt sehen identisch aus."
  },
  {
    "Input": "1",
    "Status": "ok",
    "Direction": "pack",
    "Object type": "numbered minor planet",
    "Output": "00001",
    "Note": "Conversion successful."
  },
  {
    "Input": "ABC1861",
    "Status": "error",
    "Direction": "",
    "Object type": "",
    "Output": "",
    "Note": "Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. unpacked check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid MPC packed designation."
  },
  {
    "Input": "Bär & \"Co\" <x>",
    "Status": "error",
    "Direction": "",
    "Object type": "",
    "Output": "",
    "Note": "Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. unpacked check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid MPC packed designation."
  }
])");

// Element names come from the column titles of the chosen language. An empty cell is an opening
// and a closing tag with nothing between them, not a self-closing tag. "&", "<" and ">" are
// escaped while double quotes stay, since cell texts appear between tags and not in attributes.
const std::string XML_DE = std::string(BOM) + platform(R"(<?xml version="1.0" encoding="UTF-8"?>
<orvelResults>
  <result>
    <Eingabe>K07Tf8A</Eingabe>
    <Status>ok</Status>
    <Richtung>pack</Richtung>
    <Objektart>provisorischer Kleinplanet</Objektart>
    <Ausgabe>K07Tf8A</Ausgabe>
    <Hinweis>Eingabe war bereits packed; unverändert ausgegeben.</Hinweis>
  </result>
  <result>
    <Eingabe>12345</Eingabe>
    <Status>ambiguous</Status>
    <Richtung>unpack</Richtung>
    <Objektart>nummerierter Kleinplanet</Objektart>
    <Ausgabe>12345</Ausgabe>
    <Hinweis>Packed und ungepackt sind hier identisch. | Zahl unter 100000: packed und ungepackt sehen identisch aus.</Hinweis>
  </result>
  <result>
    <Eingabe>1</Eingabe>
    <Status>ok</Status>
    <Richtung>pack</Richtung>
    <Objektart>nummerierter Kleinplanet</Objektart>
    <Ausgabe>00001</Ausgabe>
    <Hinweis>Umwandlung erfolgreich.</Hinweis>
  </result>
  <result>
    <Eingabe>ABC1861</Eingabe>
    <Status>error</Status>
    <Richtung></Richtung>
    <Objektart></Objektart>
    <Ausgabe></Ausgabe>
    <Hinweis>Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als gültige MPC packed designation behandeln.</Hinweis>
  </result>
  <result>
    <Eingabe>Bär &amp; "Co" &lt;x&gt;</Eingabe>
    <Status>error</Status>
    <Richtung></Richtung>
    <Objektart></Objektart>
    <Ausgabe></Ausgabe>
    <Hinweis>Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als gültige MPC packed designation behandeln.</Hinweis>
  </result>
</orvelResults>
)");

// "Object type" becomes Object_type, because an XML name cannot contain a blank; this is the one
// title in the two languages that xml_element_name has to change. The root and row elements have
// the same names in both languages.
const std::string XML_EN = std::string(BOM) + platform(R"(<?xml version="1.0" encoding="UTF-8"?>
<orvelResults>
  <result>
    <Input>K07Tf8A</Input>
    <Status>ok</Status>
    <Direction>pack</Direction>
    <Object_type>provisional minor planet</Object_type>
    <Output>K07Tf8A</Output>
    <Note>Input was already packed; returned unchanged.</Note>
  </result>
  <result>
    <Input>12345</Input>
    <Status>ambiguous</Status>
    <Direction>unpack</Direction>
    <Object_type>numbered minor planet</Object_type>
    <Output>12345</Output>
    <Note>Packed and unpacked are identical here. | Zahl unter 100000: packed und ungepackt sehen identisch aus.</Note>
  </result>
  <result>
    <Input>1</Input>
    <Status>ok</Status>
    <Direction>pack</Direction>
    <Object_type>numbered minor planet</Object_type>
    <Output>00001</Output>
    <Note>Conversion successful.</Note>
  </result>
  <result>
    <Input>ABC1861</Input>
    <Status>error</Status>
    <Direction></Direction>
    <Object_type></Object_type>
    <Output></Output>
    <Note>Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. unpacked check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid MPC packed designation.</Note>
  </result>
  <result>
    <Input>Bär &amp; "Co" &lt;x&gt;</Input>
    <Status>error</Status>
    <Direction></Direction>
    <Object_type></Object_type>
    <Output></Output>
    <Note>Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. unpacked check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid MPC packed designation.</Note>
  </result>
</orvelResults>
)");

// The whole body stands on line 10; the adjacent literals below are one line, a row each.
const std::string XLS_DE =
    std::string(BOM) +
    platform(
        R"(<!doctype html>
<html>
<head>
  <meta charset="utf-8">
  <title>Orvel Export</title>
</head>
<body>
  <table>
    <thead><tr><th>Eingabe</th><th>Status</th><th>Richtung</th><th>Objektart</th><th>Ausgabe</th><th>Hinweis</th></tr></thead>
    <tbody>)"
        R"(<tr><td>K07Tf8A</td><td>ok</td><td>pack</td><td>provisorischer Kleinplanet</td><td>K07Tf8A</td><td>Eingabe war bereits packed; unverändert ausgegeben.</td></tr>)"
        R"(<tr><td>12345</td><td>ambiguous</td><td>unpack</td><td>nummerierter Kleinplanet</td><td>12345</td><td>Packed und ungepackt sind hier identisch. | Zahl unter 100000: packed und ungepackt sehen identisch aus.</td></tr>)"
        R"(<tr><td>1</td><td>ok</td><td>pack</td><td>nummerierter Kleinplanet</td><td>00001</td><td>Umwandlung erfolgreich.</td></tr>)"
        R"(<tr><td>ABC1861</td><td>error</td><td></td><td></td><td></td><td>Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als gültige MPC packed designation behandeln.</td></tr>)"
        R"(<tr><td>Bär &amp; "Co" &lt;x&gt;</td><td>error</td><td></td><td></td><td></td><td>Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als gültige MPC packed designation behandeln.</td></tr>)"
        R"(</tbody>
  </table>
</body>
</html>
)");

// An HTML document is what the .xls name gets. Unlike in XML, the titles stand unchanged in the
// heading cells. Line breaks come only from inside the raw literals; where one literal ends and
// the next begins nothing is added, so a row moved to a line of its own inside a literal would
// change the expected bytes.
const std::string XLS_EN =
    std::string(BOM) +
    platform(
        R"(<!doctype html>
<html>
<head>
  <meta charset="utf-8">
  <title>Orvel Export</title>
</head>
<body>
  <table>
    <thead><tr><th>Input</th><th>Status</th><th>Direction</th><th>Object type</th><th>Output</th><th>Note</th></tr></thead>
    <tbody>)"
        R"(<tr><td>K07Tf8A</td><td>ok</td><td>pack</td><td>provisional minor planet</td><td>K07Tf8A</td><td>Input was already packed; returned unchanged.</td></tr>)"
        R"(<tr><td>12345</td><td>ambiguous</td><td>unpack</td><td>numbered minor planet</td><td>12345</td><td>Packed and unpacked are identical here. | Zahl unter 100000: packed und ungepackt sehen identisch aus.</td></tr>)"
        R"(<tr><td>1</td><td>ok</td><td>pack</td><td>numbered minor planet</td><td>00001</td><td>Conversion successful.</td></tr>)"
        R"(<tr><td>ABC1861</td><td>error</td><td></td><td></td><td></td><td>Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. unpacked check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid MPC packed designation.</td></tr>)"
        R"(<tr><td>Bär &amp; "Co" &lt;x&gt;</td><td>error</td><td></td><td></td><td></td><td>Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. unpacked check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid MPC packed designation.</td></tr>)"
        R"(</tbody>
  </table>
</body>
</html>
)");

// The ODS entries use LF whatever the platform.
constexpr std::string_view ODS_MANIFEST =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
  <manifest:file-entry manifest:media-type="application/vnd.oasis.opendocument.spreadsheet" manifest:full-path="/"/>
  <manifest:file-entry manifest:media-type="text/xml" manifest:full-path="content.xml"/>
</manifest:manifest>
)";

constexpr std::string_view ODS_CONTENT_HEAD =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">
  <office:body>
    <office:spreadsheet>
      <table:table table:name="Orvel">
)";
// Starts with the line break that ends the line of data rows. That break is there for an empty
// table as well.
constexpr std::string_view ODS_CONTENT_TAIL =
    R"(
      </table:table>
    </office:spreadsheet>
  </office:body>
</office:document-content>
)";

// An ODS table row of already escaped cell texts.
std::string ods_row(std::initializer_list<std::string_view> escaped_cells) {
    // Cells are declared as strings, including ones made of digits, so a spreadsheet keeps "00001"
    // with its zeros instead of reading the number 1. An empty cell still gets its paragraph
    // element. The texts are inserted as they are, so the caller has to escape "&", "<" and ">"
    // first.
    std::string row = "<table:table-row>";
    for (const auto text : escaped_cells)
        row.append(R"(<table:table-cell office:value-type="string"><text:p>)")
            .append(text)
            .append("</text:p></table:table-cell>");
    return row + "</table:table-row>";
}

// The data rows arrive as one string without separators and take a single line after eight blanks.
// With an empty body those eight blanks remain, followed by the line break that opens the tail.
std::string ods_content(const std::string& header_row, const std::string& body) {
    return std::string(ODS_CONTENT_HEAD) + "        " + header_row + "\n        " + body +
           std::string(ODS_CONTENT_TAIL);
}

// The escaped forms are written out by hand rather than produced by markup_escape, so a mistake in
// that function cannot hide by appearing in both the expected and the written text.
const std::string ODS_CONTENT_DE = ods_content(
    ods_row({"Eingabe", "Status", "Richtung", "Objektart", "Ausgabe", "Hinweis"}),
    ods_row({"K07Tf8A", "ok", "pack", "provisorischer Kleinplanet", "K07Tf8A",
             "Eingabe war bereits packed; unverändert ausgegeben."}) +
        ods_row({"12345", "ambiguous", "unpack", "nummerierter Kleinplanet", "12345",
                 "Packed und ungepackt sind hier identisch. | Zahl unter 100000: packed und ungepackt sehen "
                 "identisch aus."}) +
        ods_row({"1", "ok", "pack", "nummerierter Kleinplanet", "00001", "Umwandlung erfolgreich."}) +
        ods_row({"ABC1861", "error", "", "", "",
                 "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
                 "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als "
                 "gültige MPC packed designation behandeln."}) +
        ods_row({"Bär &amp; \"Co\" &lt;x&gt;", "error", "", "", "",
                 "Nicht sicher umwandelbar. Packed-Prüfung: Eingabe ist keine bekannte packed designation.. "
                 "Unpacked-Prüfung: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Nicht als "
                 "gültige MPC packed designation behandeln."}));

// Same structure as the German content, with only the cell texts changed. The table's name in the
// shared head does not depend on the language.
const std::string ODS_CONTENT_EN = ods_content(
    ods_row({"Input", "Status", "Direction", "Object type", "Output", "Note"}),
    ods_row({"K07Tf8A", "ok", "pack", "provisional minor planet", "K07Tf8A",
             "Input was already packed; returned unchanged."}) +
        ods_row({"12345", "ambiguous", "unpack", "numbered minor planet", "12345",
                 "Packed and unpacked are identical here. | Zahl unter 100000: packed und ungepackt sehen identisch "
                 "aus."}) +
        ods_row({"1", "ok", "pack", "numbered minor planet", "00001", "Conversion successful."}) +
        ods_row({"ABC1861", "error", "", "", "",
                 "Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. unpacked "
                 "check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid "
                 "MPC packed designation."}) +
        ods_row({"Bär &amp; \"Co\" &lt;x&gt;", "error", "", "", "",
                 "Not safely convertible. packed check: Eingabe ist keine bekannte packed designation.. unpacked "
                 "check: Eingabe ist keine sicher packbare ungepackte MPC-Bezeichnung.. | Do not treat as a valid "
                 "MPC packed designation."}));

// ---------------------------------------------------------------------------------------------------------------
// Reading a ZIP archive by hand, so that the layout itself is what the test sees

std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t width) {
    // Collects up to four bytes, lowest first in the file, by starting at the last one: for the
    // bytes 34 12 the loop takes 0x12, shifts it to 0x1200 and adds 0x34, giving 0x1234. The cast
    // to unsigned char stops a byte of 0x80 or more from being sign-extended over the higher bits.
    // There is no bounds check, so callers make sure that the field lies inside the data.
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The ZIP checksum worked out one bit at a time, slow but short enough to check by eye. It is the
// yardstick for the quicker detail::crc32 and shares no code with it. An empty text gives 0, since
// the start value is inverted at the end.
std::uint32_t crc32(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        // Subtracting the lowest bit from zero gives a mask of 32 ones when that bit is set and 0
        // otherwise. The polynomial is therefore applied just when a one is shifted out, without a
        // branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One local file header together with its data. The numeric fields are 16 or 32 bits wide in the
// archive and are all held in 32 bits here, so they can be compared and shifted without narrowing.
struct ZipEntry {
    std::string name;
    std::uint32_t flags = 0;
    std::uint32_t method = 0;
    std::uint32_t dos_time = 0;
    std::uint32_t dos_date = 0;
    std::uint32_t crc = 0;
    // Tells read_zip where the data ends and the next header begins. For a stored entry it has to
    // equal the uncompressed size, which expect_ods_package checks.
    std::uint32_t compressed_size = 0;
    std::uint32_t size = 0;
    // Counts the bytes between name and data. The "mimetype" entry of an ODS package needs 0 here,
    // or its content would not start at byte 38.
    std::uint32_t extra_length = 0;
    std::string data;
};

// The entries in the order of their local headers. The local headers must be followed directly by the central
// directory, which the end record at the very end of the file points at; the archive has no comment.
std::vector<ZipEntry> read_zip(std::string_view bytes) {
    // Walks the archive from the front by the local headers instead of looking entries up in the
    // central directory. Entries therefore come out in physical order, and a gap or stray bytes
    // between them end the walk early and show up in the checks after the loop.
    std::vector<ZipEntry> entries;
    std::size_t offset = 0;
    // A local header has 30 fixed bytes before the name. Testing the size first keeps the fixed
    // fields read below inside the data, and a different signature, normally that of the central
    // directory, ends the loop.
    while (bytes.size() >= offset + 30 && bytes.substr(offset, 4) == "PK\x03\x04") {
        ZipEntry entry;
        entry.flags = little_endian(bytes, offset + 6, 2);
        entry.method = little_endian(bytes, offset + 8, 2);
        entry.dos_time = little_endian(bytes, offset + 10, 2);
        entry.dos_date = little_endian(bytes, offset + 12, 2);
        entry.crc = little_endian(bytes, offset + 14, 4);
        entry.compressed_size = little_endian(bytes, offset + 18, 4);
        entry.size = little_endian(bytes, offset + 22, 4);
        const std::size_t name_length = little_endian(bytes, offset + 26, 2);
        entry.extra_length = little_endian(bytes, offset + 28, 2);
        // Name and extra field follow the fixed part, and the data comes after both. In a package
        // whose first entry is "mimetype" with no extra field this gives 30 + 8 + 0 = 38.
        const std::size_t data_offset = offset + 30 + name_length + entry.extra_length;
        // Sizes that lead past the end would make the next offset meaningless, so the walk stops
        // with the entries found so far. ZIP64 entries also end up here, because their 32-bit size
        // field holds 0xFFFFFFFF; the ZIP64 test reads its fields itself.
        if (data_offset + entry.compressed_size > bytes.size()) {
            // GoogleTest's ASSERT macros return without a value and cannot be used in a function
            // that returns one, so the failure is recorded and the function returns by hand.
            ADD_FAILURE() << "local header at " << offset << " runs past the end of the file";
            return entries;
        }
        entry.name = bytes.substr(offset + 30, name_length);
        entry.data = bytes.substr(data_offset, entry.compressed_size);
        entries.push_back(std::move(entry));
        // The entry has been moved into the list, so its size is read from the stored one.
        offset = data_offset + entries.back().compressed_size;
    }
    // The loop never moves the offset beyond the size of the data, so this substr cannot throw.
    // For a file that ends here it gives an empty text, and the comparison fails as it should.
    EXPECT_EQ(bytes.substr(offset, 4), "PK\x01\x02") << "central directory after the local entries";
    if (bytes.size() < 22) {
        ADD_FAILURE() << "no end record";
        return entries;
    }
    // Without a comment the end record is exactly 22 bytes long, so its place follows from the
    // file size and no backward search is needed. A file with bytes left over behind the record
    // fails the signature check below.
    const std::size_t end = bytes.size() - 22;
    EXPECT_EQ(bytes.substr(end, 4), "PK\x05\x06") << "end record in the last 22 bytes, no comment after it";
    EXPECT_EQ(little_endian(bytes, end + 10, 2), entries.size()) << "entries in the central directory";
    // The offset and size together prove that the directory begins right after the last local
    // entry and reaches right up to the end record. A directory shifted by even one byte fails at
    // least one of these two checks.
    EXPECT_EQ(little_endian(bytes, end + 16, 4), offset) << "central directory offset";
    EXPECT_EQ(little_endian(bytes, end + 12, 4), end - offset) << "central directory size";
    EXPECT_EQ(little_endian(bytes, end + 20, 2), 0u) << "comment length";
    return entries;
}

// The layout the OpenDocument packaging asks for, and the three texts.
void expect_ods_package(std::string_view bytes, std::string_view expected_content) {
    // 84 is the 30 bytes of the first header, the 8 of the name "mimetype" and the 46 of the media
    // type. The size is asserted first, because the substr calls below would throw on a file that
    // is too short. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE(bytes.size(), 84u);
    EXPECT_EQ(bytes.substr(30, 8), "mimetype");
    // Programs that recognise OpenDocument files by their first bytes look for the media type at
    // this fixed place. It is right only if "mimetype" is the first entry, is stored uncompressed
    // and has no extra field.
    EXPECT_EQ(bytes.substr(38, 46), "application/vnd.oasis.opendocument.spreadsheet");

    const auto entries = read_zip(bytes);
    // The loop below indexes the entries without checking, so a different count has to end the
    // helper here.
    ASSERT_EQ(entries.size(), 3u);
    const std::string_view names[] = {"mimetype", "META-INF/manifest.xml", "content.xml"};
    const std::string_view contents[] = {"application/vnd.oasis.opendocument.spreadsheet", ODS_MANIFEST,
                                         expected_content};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const auto& entry = entries[i];
        EXPECT_EQ(entry.name, names[i]);
        EXPECT_EQ(entry.method, 0u) << "stored";
        EXPECT_EQ(entry.extra_length, 0u);
        // Bit 3 of the flags says that checksum and sizes follow the data instead of standing in
        // the local header. The header has to hold them, and read_zip relies on that to find the
        // next entry.
        EXPECT_EQ(entry.flags & 0x8u, 0u) << "no data descriptor";
        EXPECT_EQ(entry.size, entry.compressed_size);
        // The checksum is computed from the extracted bytes with the bitwise function above, so an
        // error in the writer's own checksum code cannot confirm itself.
        EXPECT_EQ(entry.crc, crc32(entry.data));
        EXPECT_EQ(entry.data, contents[i]);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The formats, byte for byte

TEST(ExportFileTest, EveryTextFormatByteForByteInBothLanguages) {
    struct Case {
        std::string_view file_name;
        std::string_view lang;
        // A reference is enough, since the expected files are constants at namespace scope that
        // outlive the test.
        const std::string& expected;
    };
    const Case cases[] = {
        {"results.txt", "de", TEXT_DE}, {"results.txt", "en", TEXT_EN},  {"results.csv", "de", CSV_DE},
        {"results.csv", "en", CSV_EN},  {"results.json", "de", JSON_DE}, {"results.json", "en", JSON_EN},
        {"results.xml", "de", XML_DE},  {"results.xml", "en", XML_EN},   {"results.xls", "de", XLS_DE},
        {"results.xls", "en", XLS_EN},
    };
    const ScratchDir dir;
    const auto results = sample_results();
    // The two languages of a format share one file name, so the English file replaces the German
    // one written just before it. Left-over bytes of the first file would show in the comparison.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file_name) + " " + std::string(c.lang));
        const auto path = dir / c.file_name;
        write_table(path, results, mpc_io::parse_language(c.lang));
        EXPECT_EQ(read_bytes(path), c.expected);
    }
}

TEST(ExportFileTest, OdsPackageInBothLanguages) {
    struct Case {
        std::string_view lang;
        const std::string& content;
    };
    const Case cases[] = {{"de", ODS_CONTENT_DE}, {"en", ODS_CONTENT_EN}};
    const ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // Both languages write to the same path, so the second round also replaces an existing
        // package.
        const auto path = dir / "results.ods";
        write_table(path, sample_results(), mpc_io::parse_language(c.lang));
        expect_ods_package(read_bytes(path), c.content);
    }
}

// The entries carry the local date and time of writing, to the two seconds a ZIP time stamp can hold.
TEST(ExportFileTest, OdsEntriesCarryTheLocalTimeOfWriting) {
    // Gives the calendar fields from year down to second as a tuple. Tuples compare from the first
    // element on, so with this order "less or equal" means "not later", and the limits can be
    // compared directly with the decoded time stamps.
    const auto local = [](std::chrono::system_clock::time_point when) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
        std::tm parts{};
        localtime_r(&seconds, &parts);
        return std::tuple(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                          parts.tm_sec);
    };
    const ScratchDir dir;
    // A ZIP time stamp stores half the seconds and loses an odd one: a file written at second 7 is
    // stamped with second 6. Without the two seconds taken off, the stamp could seem to lie before
    // the writing began.
    const auto before = local(std::chrono::system_clock::now() - std::chrono::seconds(2));
    write_table(dir / "results.ods", sample_results());
    const auto after = local(std::chrono::system_clock::now() + std::chrono::seconds(2));
    for (const auto& entry : read_zip(read_bytes(dir / "results.ods"))) {
        SCOPED_TRACE(entry.name);
        // The date packs the years since 1980, the month and the day into 7, 4 and 5 bits, the
        // time the hour, minute and half seconds into 5, 6 and 5. For 13:05:07 the stored time is
        // 13 * 2048 + 5 * 32 + 3 = 26787, which is decoded here as 13, 5 and 6.
        const auto stamp =
            std::tuple(static_cast<int>(entry.dos_date >> 9) + 1980, static_cast<int>((entry.dos_date >> 5) & 0xF),
                       static_cast<int>(entry.dos_date & 0x1F), static_cast<int>(entry.dos_time >> 11),
                       static_cast<int>((entry.dos_time >> 5) & 0x3F), static_cast<int>(entry.dos_time & 0x1F) * 2);
        EXPECT_LE(before, stamp);
        EXPECT_LE(stamp, after);
    }
}

// The JSON file is what nlohmann's ordered_json writes with two blanks of indentation and non-ASCII kept.
std::string nlohmann_text(const Table& table) {
    // The ordered variant keeps keys in the order of insertion, while plain nlohmann::json would
    // sort them and not match the column order.
    auto array = nlohmann::ordered_json::array();
    // Row 0 holds the titles and serves as the keys of the objects, so records start at row 1. A
    // table with only a heading row gives "[]".
    for (std::size_t r = 1; r < table.size(); ++r) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < table[0].size(); ++c)
            object[table[0][c]] = table[r][c];
        array.push_back(std::move(object));
    }
    // The last argument turns off the escaping of non-ASCII characters, so umlauts stay UTF-8.
    // Converting line ends afterwards touches only the layout: a line feed inside a cell has
    // already become a backslash and an "n" in the dumped text.
    return std::string(BOM) + platform(array.dump(2, ' ', false));
}

TEST(ExportOdsTest, Crc32IsTheBitwiseCrcInPiecesOfAnyLengthAndPlace) {
    std::string bytes(300, '\0');
    // The fixed seed gives the same 300 bytes in each run, so a failing length and start can be
    // reproduced.
    std::mt19937 random(7);
    for (char& c : bytes)
        c = static_cast<char>(random());
    // Lengths around the eight bytes taken at a time, from unaligned starts, and continued over a split.
    for (std::size_t start = 0; start < 9; ++start) {
        // The largest start and length together need 8 + 291 = 299 bytes, so no piece is cut short
        // by the end of the 300 bytes.
        for (const std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 100, 291}) {
            const std::string_view piece = std::string_view(bytes).substr(start, length);
            SCOPED_TRACE(std::to_string(start) + "+" + std::to_string(length));
            EXPECT_EQ(detail::crc32(piece), crc32(piece));
            // The checksum of the first third is passed on as the starting value for the rest: a
            // length of 100 is split into 33 and 67 bytes. Lengths 0 and 1 have an empty first
            // part, which checks that the checksum of nothing is a valid starting value.
            const std::size_t split = length / 3;
            EXPECT_EQ(detail::crc32(piece.substr(split), detail::crc32(piece.substr(0, split))), crc32(piece));
        }
    }
}

TEST(ExportOdsTest, EntryGivenOtherThanItsAnnouncedSizeFails) {
    struct Case {
        const char* name;
        std::size_t given;
        bool next_entry;  // the mismatch is found when the next entry begins, else at the end
    };
    // The entry is announced with four bytes, so three are too few and five too many.
    for (const Case& c : {Case{"fewer bytes", 3, false}, Case{"more bytes", 5, false}, Case{"fewer", 3, true}}) {
        SCOPED_TRACE(c.name);
        std::string archive;
        detail::StoredZipWriter zip([&](std::string_view bytes) { archive += bytes; }, 0);
        zip.begin("a", 4, crc32("abcd"));
        // This call is not expected to throw even with too many bytes. The mismatch has to come up
        // in the call that closes the entry, which is either finish() or the start of the next
        // entry.
        zip.append(std::string(c.given, 'x'));
        if (c.next_entry) {
            EXPECT_THROW(zip.add("b", "b"), std::runtime_error);
        } else {
            EXPECT_THROW(zip.finish(), std::runtime_error);
        }
    }
}

// An entry of 4 GiB or more, and an entry after it, take the ZIP64 fields: sizes in the local header's extra
// field, the sizes and the offset beyond 32 bits in the central directory, and the ZIP64 end records. The big
// entry's bytes are counted but not kept.
TEST(ExportOdsTest, EntriesBeyondFourGibibytesTakeZip64Fields) {
    // 5 GiB and 3 bytes. The value needs more than 32 bits and its lower half is not zero, so a
    // size cut to 32 bits would show up as 0x40000003. The three odd bytes also make the last
    // append shorter than the others.
    constexpr std::uint64_t BIG = (std::uint64_t{5} << 30) + 3;
    const std::string chunk(1 << 20, 'z');
    std::string kept;  // every byte but the big entry's
    // The number of bytes passed on so far, which is the file offset of the next one. It counts
    // the big entry's data too, although that is not kept in memory.
    std::uint64_t position = 0;
    std::uint64_t big_at = 0;
    bool in_big = false;
    detail::StoredZipWriter zip(
        [&](std::string_view bytes) {
            // Only the storing is skipped for the big entry. The position has to grow in either
            // case, since later offsets are compared with it.
            if (!in_big) kept += bytes;
            position += bytes.size();
        },
        0);
    zip.add("small", "abc");
    // The size and checksum are announced before the data, so the header can be complete when it
    // is passed on. The checksum is a made-up value that this test never compares with the data.
    zip.begin("big", BIG, 0x12345678);
    // Taken after begin() has passed on the header, name and extra field, so it is the offset of
    // the entry's first data byte.
    big_at = position;
    in_big = true;
    // Gives the data in 5120 pieces of 1 MiB and a last one of 3 bytes, so the test never holds
    // the 5 GiB in memory.
    for (std::uint64_t left = BIG; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        zip.append(std::string_view(chunk).substr(0, n));
        left -= n;
    }
    in_big = false;
    // The local header of "after" starts where the big entry's data ends, at an offset that no
    // longer fits in 32 bits.
    const std::uint64_t after_at = position;
    zip.add("after", "xyz");
    zip.finish();
    // Offsets in `kept` are file offsets below big_at and file offsets less BIG beyond it.
    const auto at = [&](std::uint64_t offset) { return offset < big_at ? offset : offset - BIG; };
    const auto u16 = [&](std::uint64_t offset) { return little_endian(kept, at(offset), 2); };
    const auto u32 = [&](std::uint64_t offset) { return little_endian(kept, at(offset), 4); };
    const auto u64 = [&](std::uint64_t offset) {
        // The upper half has to be widened before it is shifted, because shifting a 32-bit value
        // by 32 is undefined.
        return std::uint64_t{u32(offset)} | std::uint64_t{u32(offset + 4)} << 32;
    };

    // The big entry's local header.
    const std::uint64_t big_header = 30 + 5 + 3;
    ASSERT_EQ(kept.substr(big_header, 4), "PK\x03\x04");
    // Version 4.5, the one that introduced ZIP64, written as 45. A reader that does not know it
    // can refuse the entry instead of misreading its sizes.
    EXPECT_EQ(u16(big_header + 4), 45u);
    // A 32-bit field filled with ones means that the real value stands in the ZIP64 extra field.
    // This applies to the compressed and the uncompressed size, which follow each other.
    EXPECT_EQ(u32(big_header + 18), 0xFFFFFFFFu);
    EXPECT_EQ(u32(big_header + 22), 0xFFFFFFFFu);
    // The extra field has 2 bytes of identifier, 2 of length and two sizes of 8 bytes, 20 in all.
    // It starts after the three letters of the name, at header offset 33, so the sizes are at 37
    // and 45. Both are BIG because the data is stored uncompressed.
    EXPECT_EQ(u16(big_header + 28), 20u);
    EXPECT_EQ(u16(big_header + 33), 1u) << "ZIP64 extra field";
    EXPECT_EQ(u64(big_header + 37), BIG);
    EXPECT_EQ(u64(big_header + 45), BIG);
    EXPECT_EQ(big_at, big_header + 30 + 3 + 20);

    // The end record points at the ZIP64 locator's record, which points at the central directory.
    const std::uint64_t end = position - 22;
    EXPECT_EQ(u32(end), 0x06054b50u);
    EXPECT_EQ(u32(end + 16), 0xFFFFFFFFu) << "directory offset in the ZIP64 record";
    EXPECT_EQ(u32(end - 20), 0x07064b50u);
    // The locator starts 20 bytes before the end record and holds the 64-bit offset of the ZIP64
    // end record at its byte 8, hence end - 12.
    const std::uint64_t zip64_end = u64(end - 12);
    EXPECT_EQ(u32(zip64_end), 0x06064b50u);
    EXPECT_EQ(u64(zip64_end + 32), 3u) << "entries";
    // Found only through the ZIP64 record, as a reader would have to do it. Adding the recorded
    // size must lead exactly to that record, so nothing may stand between the directory and it.
    const std::uint64_t directory = u64(zip64_end + 48);
    EXPECT_EQ(directory + u64(zip64_end + 40), zip64_end) << "directory size";

    // The directory: "small" plain, "big" with its sizes, "after" with its offset.
    struct Expected {
        std::string_view name;
        std::uint64_t offset;
        std::vector<std::uint64_t> extra;
    };
    // "big" needs its two sizes but not its offset, since 38 fits the normal field. "after" is
    // small but starts beyond 4 GiB, so its offset is the one value it needs.
    const Expected entries[] = {{"small", 0, {}}, {"big", big_header, {BIG, BIG}}, {"after", after_at, {after_at}}};
    std::uint64_t record = directory;
    for (const Expected& entry : entries) {
        SCOPED_TRACE(std::string(entry.name));
        // Asserted rather than expected: the lengths that lead to the next record would be
        // meaningless if this were not a directory record.
        ASSERT_EQ(u32(record), 0x02014b50u);
        const std::uint64_t name_length = u16(record + 28);
        const std::uint64_t extra_length = u16(record + 30);
        EXPECT_EQ(kept.substr(at(record + 46), name_length), entry.name);
        const std::uint64_t offset = u32(record + 42);
        if (entry.extra.empty()) {
            EXPECT_EQ(extra_length, 0u);
            EXPECT_EQ(offset, entry.offset);
        } else {
            EXPECT_EQ(u16(record + 6), 45u);
            // Four bytes of identifier and length, and eight for each value: 20 for "big" and 12
            // for "after". An extra field that also listed values which fit in 32 bits would fail
            // here.
            EXPECT_EQ(extra_length, 4 + 8 * entry.extra.size());
            EXPECT_EQ(u16(record + 46 + name_length), 1u);
            for (std::size_t i = 0; i < entry.extra.size(); ++i)
                EXPECT_EQ(u64(record + 46 + name_length + 4 + 8 * i), entry.extra[i]);
        }
        // A directory record has 46 fixed bytes, then the name and the extra field. No entry has a
        // comment, so none is added, and the check after the loop confirms that the three records
        // fill the directory exactly.
        record += 46 + name_length + extra_length;
    }
    EXPECT_EQ(record, zip64_end);
}

TEST(ExportJsonTest, LayoutIsNlohmannsDump) {
    const ScratchDir dir;
    for (const std::string_view lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        write_table(dir / "results.json", sample_results(), mpc_io::parse_language(lang));
        // The library lays out the expected text here, from the same cell texts. This checks the
        // hand-written JSON constants and the writer against an independent source, above all for
        // indentation, separators and the missing final line end.
        EXPECT_EQ(read_bytes(dir / "results.json"), nlohmann_text(sample_table(lang)));
    }
}

// Escapes the results never hold but a cell may: every control character, backslash, slash, and characters
// beyond the Basic Multilingual Plane.
TEST(ExportJsonTest, EscapesAsNlohmannDoes) {
    // Characters 1 to 31; the NUL is left out. 0x7F is added further down because it is a control
    // character too, but one that JSON does not require to be escaped.
    std::string controls;
    for (char c = 1; c < 0x20; ++c)
        controls += c;
    const Texts cells = {
        "quote \" backslash \\ slash /", controls + "\x7F", "ä € \xF0\x9F\x98\x80", "", "</script> & <!--",
        " blanks at both ends "};
    Table table{Texts(COLUMNS_EN.begin(), COLUMNS_EN.end()), cells};
    // A table source consists of the column titles, the number of rows and a function that gives
    // the text of a cell. Here its single row takes the six prepared texts, one for each column,
    // so the renderer can be tried with texts no conversion would give.
    const TableSource source{COLUMNS_EN, 1, [&](std::size_t, std::size_t column) { return cells[column]; }};
    EXPECT_EQ(render_json(source), nlohmann_text(table));

    // With zero rows the cell function has nothing to supply. Both the renderer and the library
    // give "[]" on one line, so the empty table is not a special layout.
    const TableSource empty{COLUMNS_DE, 0, [](std::size_t, std::size_t) { return std::string(); }};
    EXPECT_EQ(render_json(empty), std::string(BOM) + "[]");
    EXPECT_EQ(nlohmann::ordered_json::array().dump(2, ' ', false), "[]");
}

// Quoting only for ";", a double quote, CR and LF: cells the results never hold, given through a table source.
TEST(ExportCsvTest, QuotesOnlyWhatNeedsIt) {
    struct Case {
        std::string_view text;
        std::string_view field;
    };
    // A field with double quotes grows by one for each of them and by two for the enclosing pair:
    // two double quotes alone become six. Commas, tabs, single quotes and blanks at the ends leave
    // the field unquoted, and a line feed in a cell stays a lone LF although records end with CR
    // LF.
    const Case cases[] = {
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"\"", "\"\"\"\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\rx", "\"cr\rx\""},
        {" padded ", " padded "},
        {"", ""},
        {"a,b", "a,b"},
        {"tab\tx", "tab\tx"},
        {"'single' | bar", "'single' | bar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The other five columns hold a plain "x", so a quote put around a neighbouring field
        // would be noticed as well.
        const TableSource source{COLUMNS_EN, 1, [&](std::size_t, std::size_t column) {
                                     return column == 0 ? std::string(c.text) : std::string("x");
                                 }};
        EXPECT_EQ(render_csv(source), std::string(BOM) + "Input;Status;Direction;Object type;Output;Note\r\n" +
                                          std::string(c.field) + ";x;x;x;x;x\r\n");
    }
}

// A CSV field as the rule says: quoted, its double quotes doubled, when it holds ";", a double quote, CR or LF.
std::string csv_field(const std::string& text) {
    // The same rule as the writer's, in its simplest form with one search and one copy. The two
    // tests below compare the writer's block-wise scanning with it.
    if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + "\"";
}

// Cells are looked at in blocks of bytes: a special byte at any place of a cell of any length is found, and the
// special bytes of the cells beside it (within the same block) are not taken for the cell's own.
TEST(ExportCsvTest, SpecialAtAnyPlaceOfAnyLengthAndNoneFromTheNeighbours) {
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t place = 0; place <= length; ++place) {
            for (const char special : {';', '"', '\r', '\n'}) {
                std::string text(length, 'a');
                // The round with place == length leaves the text plain and checks that nothing is
                // quoted without need, even though the neighbouring cells hold a double quote.
                if (place < length) text[place] = special;  // place == length: no special at all
                SCOPED_TRACE(testing::Message() << "length " << length << ", place " << place);
                // Each neighbour holds a double quote and needs quoting itself, becoming an
                // opening quote, x, a doubled quote and a closing quote. Scanning that reads
                // beyond the tested cell would find these bytes and quote the cell wrongly.
                const TableSource source{COLUMNS_EN, 1, [&](std::size_t, std::size_t column) {
                                             return column == 1 ? text : std::string("x\"");
                                         }};
                EXPECT_EQ(render_csv(source), std::string(BOM) +
                                                  "Input;Status;Direction;Object type;Output;Note\r\n"
                                                  "\"x\"\"\";" +
                                                  csv_field(text) + ";\"x\"\"\";\"x\"\"\";\"x\"\"\";\"x\"\"\"\r\n");
            }
        }
    }
}

// A row is looked at whole before its cells are: a single special byte in any cell, at any place of a row of any
// length (within a block, at a block's end, in the overlapping last block, in a row too short or too long to be
// looked at in blocks), quotes that cell alone.
TEST(ExportCsvTest, OneSpecialAnywhereInTheRowQuotesItsCellAlone) {
    // One row is made for each length, column, place and special byte. Unlike in the test above,
    // the other cells are a plain "x", so the tested cell is the one possible reason for a row to
    // need quotes.
    for (const std::size_t length : {0, 1, 7, 15, 16, 17, 40, 200}) {
        for (std::size_t column = 0; column < COLUMNS_EN.size(); ++column) {
            for (std::size_t place = 0; place <= length; ++place) {
                for (const char special : {';', '"', '\r', '\n'}) {
                    std::string text(length, 'a');
                    if (place < length) text[place] = special;  // place == length: no special at all
                    // The special byte is shown as a number, since CR and LF would break up the
                    // message.
                    SCOPED_TRACE(testing::Message() << "length " << length << ", column " << column << ", place "
                                                    << place << ", byte " << static_cast<int>(special));
                    // Built from csv_field for the tested column and a plain "x" elsewhere, so a
                    // neighbour that is quoted as well makes the comparison fail.
                    std::string expected;
                    for (std::size_t c = 0; c < COLUMNS_EN.size(); ++c)
                        expected += (c > 0 ? ";" : "") + (c == column ? csv_field(text) : std::string("x"));
                    const TableSource source{COLUMNS_EN, 1, [&](std::size_t, std::size_t c) {
                                                 return c == column ? text : std::string("x");
                                             }};
                    EXPECT_EQ(
                        render_csv(source),
                        std::string(BOM) + "Input;Status;Direction;Object type;Output;Note\r\n" + expected + "\r\n");
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Choice of format

// The format a written file is in, told by its first bytes.
std::string_view format_of(std::string_view bytes) {
    // The package is told apart first because it has no byte order mark. The text and CSV checks
    // use the first German title and the separator after it, so the files have to be written in
    // German; the test below leaves the language out and thereby also depends on German being the
    // default.
    if (bytes.starts_with("PK\x03\x04")) return "ods";
    if (!bytes.starts_with(BOM)) return "unknown";
    bytes.remove_prefix(BOM.size());
    if (bytes.starts_with("Eingabe;")) return "csv";
    if (bytes.starts_with("Eingabe\t")) return "text";
    if (bytes.starts_with("[")) return "json";
    if (bytes.starts_with("<?xml")) return "xml";
    if (bytes.starts_with("<!doctype html>")) return "xls";
    return "unknown";
}

TEST(ExportFormatTest, ExtensionChoosesTheFormatWhateverItsCase) {
    struct Case {
        std::string_view file_name;
        std::string_view format;
    };
    // Only the last extension counts, so "results.csv.txt" is text and "v1.2.json" is JSON.
    // Unknown or empty extensions give text. A name that is nothing but a dot and letters, such as
    // ".csv", has no extension, and a dot in a folder's name does not matter.
    const Case cases[] = {
        {"RESULTS.CSV", "csv"},    {"list.Json", "json"},   {"table.XmL", "xml"},        {"sheet.ODS", "ods"},
        {"sheet.Xls", "xls"},      {"v1.2.json", "json"},   {"results.csv.txt", "text"}, {"results.xlsx", "text"},
        {"results.tsv", "text"},   {"results.txt", "text"}, {"results", "text"},         {"results.", "text"},
        {"results.json.", "text"}, {".csv", "text"},        {".json", "text"},           {"folder.csv/results", "text"},
    };
    const ScratchDir dir;
    // The folder has to exist before the last case writes into it. Its name ends in .csv to show
    // that the extension is taken from the file name alone.
    fs::create_directory(dir / "folder.csv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name);
        const auto path = dir / c.file_name;
        // No language is given, so the default is used, which format_of needs to be German.
        write_table(path, sample_results());
        EXPECT_EQ(format_of(read_bytes(path)), c.format);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Empty tables

TEST(ExportFileTest, ZeroResultsGiveAValidFileOfEachFormat) {
    struct Case {
        std::string_view file_name;
        std::string_view lang;
        std::string expected;
    };
    // Text and CSV keep their heading line, the HTML table its heading row and an empty body, and
    // XML its root element. JSON has no place for titles without records and is just "[]". A name
    // without an extension gives the text format for an empty table too.
    const Case cases[] = {
        {"empty.txt", "de", std::string(BOM) + platform("Eingabe\tStatus\tRichtung\tObjektart\tAusgabe\tHinweis\n")},
        {"empty", "en", std::string(BOM) + platform("Input\tStatus\tDirection\tObject type\tOutput\tNote\n")},
        {"empty.csv", "de", std::string(BOM) + "Eingabe;Status;Richtung;Objektart;Ausgabe;Hinweis\r\n"},
        {"empty.csv", "en", std::string(BOM) + "Input;Status;Direction;Object type;Output;Note\r\n"},
        {"empty.json", "de", std::string(BOM) + "[]"},
        {"empty.json", "en", std::string(BOM) + "[]"},
        {"empty.xml", "de",
         std::string(BOM) + platform("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvelResults>\n</orvelResults>\n")},
        {"empty.xls", "en", std::string(BOM) + platform(R"(<!doctype html>
<html>
<head>
  <meta charset="utf-8">
  <title>Orvel Export</title>
</head>
<body>
  <table>
    <thead><tr><th>Input</th><th>Status</th><th>Direction</th><th>Object type</th><th>Output</th><th>Note</th></tr></thead>
    <tbody></tbody>
  </table>
</body>
</html>
)")},
    };
    const ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file_name) + " " + std::string(c.lang));
        write_table(dir / c.file_name, {}, mpc_io::parse_language(c.lang));
        EXPECT_EQ(read_bytes(dir / c.file_name), c.expected);
    }

    // Line 7 of the content is eight blanks and nothing else.
    write_table(dir / "empty.ods", {}, mpc_io::Language::de);
    expect_ods_package(read_bytes(dir / "empty.ods"),
                       ods_content(ods_row({"Eingabe", "Status", "Richtung", "Objektart", "Ausgabe", "Hinweis"}), ""));
}

// ---------------------------------------------------------------------------------------------------------------
// Escaping and element names

TEST(MarkupEscapeTest, OnlyAmpersandAndAngleBrackets) {
    struct Case {
        std::string_view text;
        std::string_view escaped;
    };
    // Text that looks like an entity is escaped again, so "&lt;" becomes "&amp;lt;" and a reader
    // gets back the four characters that stood in the cell. The "&" that an escape itself brings
    // in must not be escaped a second time, as "<<>>" shows.
    const Case cases[] = {
        {"", ""},
        {"A&B <x>", "A&amp;B &lt;x&gt;"},
        {"&amp;", "&amp;amp;"},
        {"&lt;", "&amp;lt;"},
        {"<<>>", "&lt;&lt;&gt;&gt;"},
        {"\"quoted\" 'and' apostrophe", "\"quoted\" 'and' apostrophe"},
        {"unverändert Prüfung", "unverändert Prüfung"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(markup_escape(c.text), c.escaped);
    }
}

TEST(XmlElementNameTest, RunsOfOtherCharactersBecomeOneUnderscore) {
    struct Case {
        std::string_view column;
        std::string_view name;
    };
    // An underscore counts as an allowed character, so existing ones are kept one by one: in
    // "a_-_b" only the "-" is replaced, which gives three. Underscores at the ends are dropped,
    // and a name with nothing left becomes "field". The bytes of "öß" form a single run, hence
    // "Gr_e".
    const Case cases[] = {
        {"Object type", "Object_type"},
        {"Eingabe", "Eingabe"},
        {"  a--b  ", "a_b"},
        {"a_-_b", "a___b"},
        {"a__b", "a__b"},
        {"_x_", "x"},
        {"__", "field"},
        {"***", "field"},
        {"", "field"},
        {"Größe", "Gr_e"},
        {"9 lives", "9_lives"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(xml_element_name(c.column), c.name);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Writers of display rows

TEST(ExportRowsTest, RowWritersGiveTheBytesOfWriteTable) {
    const ScratchDir dir;
    const auto results = sample_results();
    for (const std::string_view lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        // These writers take rows prepared for display, with values found by column title, while
        // write_table starts from conversion results. The rows and the columns must be made for
        // the same language, or the titles would not match.
        const auto rows = display_rows(results, mpc_io::parse_language(lang));
        const auto& columns = output_columns(mpc_io::parse_language(lang));
        write_xml(dir / "rows.xml", rows, columns);
        write_xls_html(dir / "rows.xls", rows, columns);
        write_ods(dir / "rows.ods", rows, columns);
        // Compared with the constants that write_table has to meet in the tests above, so the two
        // ways of writing are held to the same bytes.
        EXPECT_EQ(read_bytes(dir / "rows.xml"), lang == "en" ? XML_EN : XML_DE);
        EXPECT_EQ(read_bytes(dir / "rows.xls"), lang == "en" ? XLS_EN : XLS_DE);
        expect_ods_package(read_bytes(dir / "rows.ods"), lang == "en" ? ODS_CONTENT_EN : ODS_CONTENT_DE);
    }
}

// Files of many chunks are written as they are made; their bytes are those of the formats rendered whole, markup
// and control characters among the cells included. The table is large enough that a file is made in blocks of rows
// on two threads, the last block partial and made on the second thread.
TEST(ExportFileTest, FilesOfManyChunksHoldTheRenderedBytes) {
    std::vector<std::string> inputs;
    for (int i = 1; i <= 45'001; ++i) {
        // The test for 7 comes first, so 35 gets the markup text and not the other one. That text
        // also holds a backspace, a double quote and a backslash for the JSON and XML escapes. The
        // multiples of 5 hold U+FFFE, a character XML does not allow.
        inputs.push_back(i % 7 == 0   ? "Bär & <" + std::to_string(i) + ">\b\"\\"
                         : i % 5 == 0 ? "x\xEF\xBF\xBE" + std::to_string(i)
                                      : std::to_string(i));
    }
    const auto results = convert_designations(inputs, {Mode::auto_});
    const ScratchDir dir;
    {
        // The rendered version fetches its cells through this function and builds one string in
        // memory, while write_table passes the file on in pieces. The function refers to the
        // results, which therefore have to outlive the table source.
        const TableSource table{output_columns(Language::en), results.size(),
                                [&](std::size_t r, std::size_t c) { return cell_text(results[r], c, Language::en); }};
        for (const std::string_view name : {"txt", "csv", "json", "xml", "xls", "ods"}) {
            SCOPED_TRACE(name);
            const ResultFormat format = *parse_result_format(name);
            const auto path = dir / ("results." + std::string(name));
            write_table(path, results, Language::en);
            const std::string written = read_bytes(path);
            const std::string rendered = render_format(table, format);
            ASSERT_GT(rendered.size(), std::size_t{1} << 20) << "more than one chunk";
            if (format != ResultFormat::ods) {
                // Compared inside EXPECT_TRUE, because EXPECT_EQ would print two texts of more
                // than a megabyte on a failure.
                EXPECT_TRUE(written == rendered);
                continue;
            }
            // The packages differ at most in their time stamps.
            const auto written_entries = read_zip(written);
            const auto rendered_entries = read_zip(rendered);
            ASSERT_EQ(written_entries.size(), 3u);
            ASSERT_EQ(rendered_entries.size(), 3u);
            // The CRC made in pieces (checked against the bitwise one elsewhere) over the whole entry.
            EXPECT_EQ(written_entries[2].crc, detail::crc32(written_entries[2].data));
            // Entry 2 is content.xml, the one that depends on the results. A changed time stamp
            // stands in the headers and not in the entry's data, so the data has to be identical.
            EXPECT_TRUE(written_entries[2].data == rendered_entries[2].data);
        }
    }
}

// A value missing from a row is an empty cell; the writers take whatever path they are given.
TEST(ExportRowsTest, MissingValueIsAnEmptyCell) {
    const ScratchDir dir;
    // The row names its values out of column order and leaves four of them out. The writer goes by
    // the columns it is given: it puts "Input" before "Note" and writes the missing four as empty
    // elements.
    const std::vector<Row> rows = {{{"Note", "n & m"}, {"Input", "x"}}};
    // The .txt name shows that this function writes XML without looking at the extension, unlike
    // write_table, which chooses the format by it.
    write_xml(dir / "rows.txt", rows, COLUMNS_EN);
    EXPECT_EQ(read_bytes(dir / "rows.txt"), std::string(BOM) + platform(R"(<?xml version="1.0" encoding="UTF-8"?>
<orvelResults>
  <result>
    <Input>x</Input>
    <Status></Status>
    <Direction></Direction>
    <Object_type></Object_type>
    <Output></Output>
    <Note>n &amp; m</Note>
  </result>
</orvelResults>
)"));
    write_xls_html(dir / "rows.html", rows, COLUMNS_EN);
    const auto html = read_bytes(dir / "rows.html");
    EXPECT_NE(html.find(platform("    <tbody><tr><td>x</td><td></td><td></td><td></td><td></td><td>n &amp; m</td></tr>"
                                 "</tbody>\n")),
              std::string::npos)
        << html;
}

// ---------------------------------------------------------------------------------------------------------------
// Replacing a file

TEST(ExportFileTest, ReplacingALongerFileLeavesOnlyTheNewBytes) {
    const ScratchDir dir;
    // Far longer than the tables written over it, so a file that is overwritten in place and not
    // shortened would still end in "x" characters.
    const std::string old_bytes(100000, 'x');
    for (const std::string_view extension : {".txt", ".csv", ".json", ".xml", ".xls"}) {
        SCOPED_TRACE(extension);
        const auto old_file = dir / ("old" + std::string(extension));
        const auto new_file = dir / ("new" + std::string(extension));
        write_bytes(old_file, old_bytes);
        write_table(old_file, {});
        // The same empty table under a name that did not exist before gives the bytes to compare
        // with.
        write_table(new_file, {});
        EXPECT_EQ(read_bytes(old_file), read_bytes(new_file));
    }
    // The package's end record must be the file's last bytes, with nothing of the old file after it.
    write_bytes(dir / "old.ods", old_bytes);
    write_table(dir / "old.ods", sample_results(), mpc_io::Language::en);
    expect_ods_package(read_bytes(dir / "old.ods"), ODS_CONTENT_EN);
}

// ---------------------------------------------------------------------------------------------------------------
// Reading the files back

TEST(ExportRoundTripTest, ImportReadsTheInputColumnBack) {
    struct Case {
        std::string_view file_name;
        std::string_view format_key;
    };
    // The format key names the reader that the import chose. Text files with tabs and CSV files
    // with ";" both come back as "table", and so does the name without an extension.
    const Case cases[] = {
        {"results.txt", "table"}, {"results", "table"},   {"results.csv", "table"},
        {"results.json", "json"}, {"results.xml", "xml"},
    };
    const ScratchDir dir;
    const auto results = sample_results();
    for (const std::string_view lang : {"de", "en"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.file_name) + " " + std::string(lang));
            const auto path = dir / c.file_name;
            write_table(path, results, mpc_io::parse_language(lang));
            const auto read = read_candidates_for_report(path);
            // The list has just the five inputs: the heading row and the other columns must not
            // appear in it. The input with "&", angle brackets and double quotes has to come back
            // with the format's escaping undone.
            EXPECT_EQ(read.candidates, SAMPLE_INPUTS);
            EXPECT_EQ(read.format_key, c.format_key);
        }
    }
}

// A name ending in a compression's extension gets the file of the name before it, compressed, which the import
// reads back as it reads the plain file.
TEST(ExportRoundTripTest, CompressedNamesAreCompressedAndReadBack) {
    struct Case {
        std::string_view file_name;
        std::string_view magic;
        std::string_view format_key;
    };
    // The magic texts are the bytes each compressed format begins with. The one for xz is written
    // as two literals, because a "7" directly after "\xfd" would be read as another hexadecimal
    // digit of the same escape.
    const Case cases[] = {
        {"results.csv.gz", "\x1f\x8b", "table"},
        {"results.json.bz2", "BZh", "json"},
        {"results.xml.xz",
         "\xfd"
         "7zXZ",
         "xml"},
        {"results.zst", "\x28\xb5\x2f\xfd", "table"},
        {"RESULTS.TXT.GZ", "\x1f\x8b", "table"},
    };
    const ScratchDir dir;
    const auto results = sample_results();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name);
        // Support for a compression can be absent from a build; its cases are then passed over
        // without a failure.
        if (!compression_supported(compression_of(c.file_name))) continue;
        const auto path = dir / c.file_name;
        write_table(path, results, Language::en);
        // Shows that the file really is compressed. Without this check a plain file under a
        // compressed name might still be read back correctly and go unnoticed.
        EXPECT_TRUE(read_bytes(path).starts_with(c.magic));
        const auto read = read_candidates_for_report(path);
        EXPECT_EQ(read.candidates, SAMPLE_INPUTS);
        EXPECT_EQ(read.format_key, c.format_key);
    }
    // The compression's extension is taken off first, and then the last extension of what remains
    // decides. "results.gz" leaves a name without an extension and is text. "results.csv.txt" does
    // not end in a compression, so its .csv is not looked at.
    EXPECT_EQ(result_file_format("results.ods.gz"), ResultFormat::ods);
    EXPECT_EQ(result_file_format("results.gz"), ResultFormat::txt);
    EXPECT_EQ(result_file_format("results.csv.txt"), ResultFormat::txt);
}

// A table passed on in pieces is the file's bytes, in every format.
TEST(ExportStreamTest, PiecesAreTheRenderedBytes) {
    std::vector<ConversionResult> results;
    for (int i = 0; i < 40000; ++i)
        results.push_back(mpc_packed::convert_auto(std::to_string(i + 1)));
    for (const std::string_view name : RESULT_FORMAT_NAMES) {
        SCOPED_TRACE(name);
        const ResultFormat format = *parse_result_format(name);
        std::string streamed;
        std::size_t pieces = 0;
        stream_table(
            [&](std::string_view bytes) {
                // The pieces are joined in the order in which they arrive, so a block passed on
                // too early or twice would change the text.
                streamed += bytes;
                ++pieces;
            },
            results, Language::de, format);
        const TableSource table{output_columns(Language::de), results.size(),
                                [&](std::size_t r, std::size_t c) { return cell_text(results[r], c, Language::de); }};
        const std::string rendered = render_format(table, format);
        if (format == ResultFormat::ods) {
            // A time stamp has a fixed width, so even with different times the two packages have
            // the same length.
            EXPECT_EQ(streamed.size(), rendered.size());  // the ZIP entries' times may differ by a second
        } else {
            EXPECT_EQ(streamed, rendered);
        }
        // More than one piece shows that the table was passed on in parts rather than rendered
        // whole and given in a single call.
        EXPECT_GT(pieces, 1U);
    }
}

// A large table in each compressed form: bzip2 refuses a call that gives it no new bytes, which the blocks of a
// large table passed on in order used to make.
TEST(ExportRoundTripTest, LargeTablesCompressInEveryForm) {
    std::vector<std::string> inputs;
    for (int i = 1; i <= 40'000; ++i)
        inputs.push_back(std::to_string(i));
    const auto results = convert_designations(inputs, {Mode::auto_});
    const ScratchDir dir;
    for (const std::string_view name :
         {"results.csv.bz2", "results.txt.bz2", "results.csv.gz", "results.csv.xz", "results.csv.zst"}) {
        SCOPED_TRACE(name);
        // The name's last extension tells the compression, and a build without it leaves that file
        // out.
        if (!compression_supported(compression_of(name))) continue;
        write_table(dir / name, results, Language::en);
        // The inputs are the numbers from 1 to 40000, so comparing the whole list also shows that
        // no block of rows is missing, repeated or out of order after decompression.
        EXPECT_EQ(read_candidates_for_report(dir / name).candidates, inputs);
    }
}

// Results of a table written as they come, with blocks of rows made on other threads: the bytes of write_table
// for the same results, in every format the stream takes, at counts around the size of a block, plain and
// compressed.
TEST(ResultFileStreamTest, FileHoldsTheBytesOfWriteTable) {
    std::vector<std::string> inputs;
    // One input in seven holds a double quote and ";", which CSV has to quote, "&" and angle
    // brackets, which XML and HTML escape, and an umlaut.
    for (int i = 1; i <= 9'000; ++i)
        inputs.push_back(i % 7 == 0 ? "Bär & <" + std::to_string(i) + ">\";" : std::to_string(i));
    const auto all = convert_designations(inputs, {Mode::auto_});
    const ScratchDir dir;
    std::vector<std::string> names;
    for (const std::string_view format : RESULT_FORMAT_NAMES) {
        // ODS is left out, because the stream refuses it; the last line of the test checks that.
        if (format != "ods") names.push_back("results." + std::string(format));
    }
    for (const std::string_view name : {"results.csv.gz", "results.json.bz2", "results.xml.xz", "results.txt.zst"}) {
        if (compression_supported(compression_of(name))) names.emplace_back(name);
    }
    // Covers an empty table, a single row, 4096 rows, one row more, and 9000, which is twice 4096
    // with 808 left over. The results are the first `count` of the same list, seen through a span
    // and not copied.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{4097}, all.size()}) {
        for (const std::string& name : names) {
            for (const Language lang : {Language::de, Language::en}) {
                SCOPED_TRACE(name + " with " + std::to_string(count) + " results");
                const std::span<const ConversionResult> results(all.data(), count);
                // The prefix goes in front of the name, so the expected file has the same
                // extensions and with them the same format and compression.
                write_table(dir / ("expected_" + name), results, lang);
                {
                    // The stream lives in a block of its own and is gone before the file is read.
                    ResultFileStream stream(dir / name, lang, result_file_format(name));
                    for (const ConversionResult& result : results)
                        stream.add(ConversionResult(result));
                    EXPECT_EQ(stream.size(), count);
                    stream.finish();
                }
                // Compressed files are compared as they are, without unpacking. The stream
                // therefore has to give the compressor's output byte for byte as write_table does,
                // not merely the same table.
                EXPECT_TRUE(read_bytes(dir / name) == read_bytes(dir / ("expected_" + name)));
            }
        }
    }
    // The constructor itself throws, so a caller learns of the unsupported format before it has
    // converted anything.
    EXPECT_THROW(ResultFileStream(dir / "results.ods", Language::de, ResultFormat::ods), std::invalid_argument);
}

// The CSV rows of a stream are put together from words rendered once for each combination of status,
// direction, object type and note: for results of every kind, in every mode and rule set (notes, errors quoting
// values, cells that need quotes, more combinations than are kept at once, a result with three notes), the bytes
// of write_table, which looks up every cell.
TEST(ResultFileStreamTest, CsvRowsOfEveryKindOfResultAreThoseOfWriteTable) {
    // Numbers, provisional designations, comets, satellites, interstellar objects and survey
    // designations in packed and unpacked spelling, beside texts that are none of these. Some need
    // CSV quotes, one is empty, and the last is 1100 characters long.
    const std::vector<std::string> inputs = {"1",
                                             "00001",
                                             "A0001",
                                             "~0000",
                                             "620000",
                                             "2024 AB",
                                             "K24A00B",
                                             "1998 SS162",
                                             "J98SA2S",
                                             "2024 AB1",
                                             "1P/Halley",
                                             "C/1995 O1",
                                             "CJ95O010",
                                             "P/2019 LD2",
                                             "0001P",
                                             "S/2003 J 2",
                                             "SJ03J020",
                                             "1I",
                                             "1I/2017 U1",
                                             "2017 U1",
                                             "A/2017 U1",
                                             "1234567890",
                                             "(1)",
                                             "00000",
                                             "!!",
                                             "2024 ZZ999",
                                             "a;b",
                                             "x\"y",
                                             "line\nbreak",
                                             "cr\rhere",
                                             "  12345  ",
                                             "K24A00b",
                                             "PLS2040",
                                             "2040 P-L",
                                             "T1S3138",
                                             "3138 T-1",
                                             "",
                                             std::string(1100, '7')};
    std::vector<ConversionResult> results;
    // The same inputs go through six combinations of rule set and mode, because direction, status
    // and notes of one input change with them. This multiplies the combinations the stream has to
    // tell apart.
    for (const RuleSet rules : {RuleSet::standard, RuleSet::extended}) {
        for (const Mode mode : {Mode::auto_, Mode::pack, Mode::unpack}) {
            for (const ConversionResult& result : convert_designations(inputs, {mode, rules}))
                results.push_back(result);
        }
    }
    // Made by hand from an existing result by replacing its notes, so the row has a set of three
    // notes whatever the conversions above produce.
    ConversionResult three_notes = results.front();
    three_notes.notes = {mpc_packed::NOTE_AMBIGUOUS_NUMBER, mpc_packed::NOTE_NOT_PACKED, mpc_packed::NOTE_EXTENDED};
    results.push_back(three_notes);
    // A result that quotes no values, with a character that needs quotes at every place of a short and a long
    // input or output: its row is not put together from the words.
    for (const std::size_t size : {std::size_t{7}, std::size_t{8}, std::size_t{13}, std::size_t{16}, std::size_t{21}}) {
        for (std::size_t at = 0; at < size; ++at) {
            for (const char special : {';', '"', '\r', '\n'}) {
                // The special character goes through the 7, 8, 13, 16 or 21 places of a text of
                // "K", at even places in the input and at odd ones in the output. The remaining
                // fields stay those of an ordinary result, so the character is the one thing that
                // makes the row unusual.
                ConversionResult odd = results.front();
                std::string text(size, 'K');
                text[at] = special;
                (at % 2 == 0 ? odd.input_text : odd.output_text) = text;
                results.push_back(odd);
            }
        }
    }
    const ScratchDir dir;
    for (const Language lang : {Language::de, Language::en}) {
        // The file of write_table is the expected one, so this test checks that the two agree and
        // not what the rows say; their exact text is covered by the sample files.
        write_table(dir / "expected.csv", results, lang);
        ResultFileStream stream(dir / "streamed.csv", lang, ResultFormat::csv);
        for (const ConversionResult& result : results)
            stream.add(ConversionResult(result));
        // Has to come before the comparison, because the target file is not written until then.
        stream.finish();
        EXPECT_EQ(read_bytes(dir / "streamed.csv"), read_bytes(dir / "expected.csv"));
    }
}

// The target changes only in finish(): a stream given up leaves the old file and no temporary one, a restart
// forgets what came before, and a failure to write is thrown by finish(), not while results come.
TEST(ResultFileStreamTest, TargetChangesOnlyInFinish) {
    std::vector<ConversionResult> many;
    for (int i = 1; i <= 10'000; ++i)
        many.push_back(mpc_packed::convert_auto(std::to_string(i)));
    const ScratchDir dir;
    const auto path = dir / "results.csv";
    write_bytes(path, "old");
    {
        ResultFileStream stream(path, Language::de, ResultFormat::csv);
        // Enough results for several blocks, so the stream has had work under way when it is
        // dropped without finish().
        for (const ConversionResult& result : many)
            stream.add(ConversionResult(result));
    }
    EXPECT_EQ(read_bytes(path), "old");
    // The folder must hold just the old file. A temporary file left behind by the stream would
    // raise the count to 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    const auto few = sample_results();
    {
        ResultFileStream stream(path, Language::de, ResultFormat::csv);
        for (const ConversionResult& result : many)
            stream.add(ConversionResult(result));
        // After this the stream has to behave like a new one: the size is 0 again, and the file
        // must begin with one heading line and hold none of the 10,000 rows added before.
        stream.restart();
        EXPECT_EQ(stream.size(), 0U);
        for (const ConversionResult& result : few)
            stream.add(ConversionResult(result));
        stream.finish();
    }
    write_table(dir / "expected.csv", few, Language::de);
    EXPECT_EQ(read_bytes(path), read_bytes(dir / "expected.csv"));

    // The folder "missing" does not exist, so the file cannot be created. Neither the constructor
    // nor add() may throw, which lets a caller handle a write failure in one place.
    ResultFileStream nowhere(dir / "missing" / "results.csv", Language::de, ResultFormat::csv);
    for (const ConversionResult& result : many)
        EXPECT_NO_THROW(nowhere.add(ConversionResult(result)));
    EXPECT_THROW(nowhere.finish(), fs::filesystem_error);
}

// Control characters that XML cannot hold (found by fuzzing: "\b/22" made an XML file no reader opened) are
// written as U+FFFD in the XML and ODS files, which then read back; the other formats keep them.
TEST(ExportRoundTripTest, ControlCharactersKeepXmlWellFormed) {
    const ScratchDir dir;
    // A backspace, the character 1 and U+FFFF, none of which XML 1.0 allows. "A\x01" and "B" are
    // separate literals, because "B" would otherwise be read as a hexadecimal digit of the escape.
    const std::vector<std::string> inputs = {std::string("\b/22"),
                                             std::string("A\x01"
                                                         "B"),
                                             std::string("x\xEF\xBF\xBFy")};
    const auto results = convert_designations(inputs, {Mode::auto_});
    const auto xml = dir / "results.xml";
    write_table(xml, results, mpc_io::Language::de);
    // Each forbidden character comes back as one U+FFFD, so the length in characters is kept but
    // the original character is lost. The same inputs written as JSON come back unchanged below.
    EXPECT_EQ(read_candidates_for_report(xml).candidates, (std::vector<std::string>{"\xEF\xBF\xBD/22",
                                                                                    "A\xEF\xBF\xBD"
                                                                                    "B",
                                                                                    "x\xEF\xBF\xBDy"}));
    const auto json = dir / "results.json";
    write_table(json, results, mpc_io::Language::de);
    EXPECT_EQ(read_candidates_for_report(json).candidates, inputs);
    const TableSource table{output_columns(mpc_io::Language::de), results.size(), [&](std::size_t r, std::size_t c) {
                                return cell_text(results[r], c, mpc_io::Language::de);
                            }};
    // The package is searched as one string instead of being unpacked. Both checks are needed: the
    // raw backspace must be gone, and the replacement must stand in its place.
    const std::string ods = render_ods(table);
    // content.xml is stored uncompressed, so its text stands in the package as written.
    EXPECT_EQ(ods.find("\b/22"), std::string::npos);
    EXPECT_NE(ods.find("\xEF\xBF\xBD/22"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------------
// A real spreadsheet program

struct CsvCell {
    // One field with its quoting undone, together with whether it had been quoted. The flag is
    // what tells a text cell from a number in LibreOffice's output, since the characters alone are
    // the same.
    std::string text;
    bool quoted = false;
};

// The records of a comma-separated file with double-quote quoting, as LibreOffice writes it.
std::vector<std::vector<CsvCell>> parse_csv(std::string_view text) {
    // Goes through the text once and keeps two states, inside and outside quotes. The line
    // `"a""b",1` gives a quoted cell a"b and an unquoted cell 1.
    std::vector<std::vector<CsvCell>> records;
    std::vector<CsvCell> record;
    CsvCell cell;
    bool in_quotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_quotes) {
            // Two double quotes in a row inside a quoted field stand for one. They have to be
            // looked for before the closing quote, or the field would end at the first of the
            // pair; the extra step skips the second one.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell.text += '"';
                ++i;
            } else if (c == '"') {
                in_quotes = false;
            } else {
                cell.text += c;
            }
        } else if (c == '"') {
            in_quotes = true;
            cell.quoted = true;
        } else if (c == ',') {
            // Takes the finished cell and resets it in one step, including the quoted flag, which
            // would otherwise carry over to the next cell.
            record.push_back(std::exchange(cell, {}));
        } else if (c == '\n') {
            record.push_back(std::exchange(cell, {}));
            records.push_back(std::exchange(record, {}));
        } else if (c != '\r') {
            cell.text += c;
        }
    }
    // The last record may lack a line end. A text that does end with one leaves nothing pending,
    // so no empty record is added.
    if (!record.empty() || !cell.text.empty()) {
        record.push_back(cell);
        records.push_back(record);
    }
    return records;
}

// What a spreadsheet shows for digits read as a number: "00001" gives "1". A text of zeros alone
// gives "0" and not an empty text.
std::string without_leading_zeros(std::string_view digits) {
    const auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
}

// An empty text does not count as digits, so an empty cell is compared as it is and never turned
// into "0".
bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// LibreOffice opens the ODS package and the HTML table under .xls and finds the expected cells. The CSV it writes
// quotes every text cell, so the ODS cells must all come back quoted (text, never numbers); the HTML table has no
// cell types, and Calc reads digits there as numbers, which only have to keep their value.
TEST(ExportSpreadsheetTest, LibreOfficeReadsTheCells) {
    // The shell's exit status tells whether the program can be found. Without it the test is
    // reported as skipped, which is neither a failure nor a silent pass.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice is not on PATH; the files were not opened by a spreadsheet program";
    const ScratchDir dir;
    const auto results = sample_results();
    const std::string_view names[] = {"ods_de.ods", "ods_en.ods", "xls_de.xls", "xls_en.xls"};
    // The profile lies in the test's own folder, so the run neither changes nor waits for the
    // user's LibreOffice. The time limit ends a hanging program with a status that is not zero.
    std::string command = "timeout 600 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                          " --headless --convert-to " +
                          shell_quote("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true") + " --outdir " +
                          shell_quote((dir / "csv").string());
    for (const auto name : names) {
        const auto path = dir / name;
        write_table(path, results,
                    name.find("_en") != std::string_view::npos ? mpc_io::Language::en : mpc_io::Language::de);
        // The four files go to a single call, as starting the program takes much longer than
        // converting a file this small.
        command += " " + shell_quote(path.string());
    }
    // Joins the error output to the normal one, so the messages shown on a failure are complete.
    command += " 2>&1";

    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    // The pipe is read to its end before it is closed; a program with more to say than the pipe
    // can hold would otherwise be stuck.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    ASSERT_EQ(status, 0) << command << "\n" << output;

    for (const auto name : names) {
        SCOPED_TRACE(name);
        const bool ods = name.starts_with("ods");
        const auto& expected = sample_table(name.find("_en") != std::string_view::npos ? "en" : "de");
        // The converted file keeps the name of its source and gets the extension .csv, so
        // "ods_de.ods" becomes "csv/ods_de.csv". The four names differ before the extension, and
        // no output replaces another.
        const auto csv_path = dir / "csv" / fs::path(name).replace_extension(".csv");
        // Checked apart from the exit status, so that a file the program did not convert is
        // reported with its messages and not as an empty table.
        ASSERT_TRUE(fs::exists(csv_path)) << output;
        const auto records = parse_csv(read_bytes(csv_path));
        // The heading row counts as a record on both sides, so 6 records are expected. The sizes
        // are asserted because the loops below use them as indexes.
        ASSERT_EQ(records.size(), expected.size());
        for (std::size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(records[r].size(), expected[r].size()) << "record " << r;
            for (std::size_t c = 0; c < expected[r].size(); ++c) {
                SCOPED_TRACE("record " + std::to_string(r) + " column " + std::to_string(c));
                const auto& cell = records[r][c];
                const auto& want = expected[r][c];
                // An expected "00001" has to come back exactly from ODS. From the HTML table it
                // may come back unquoted, as the number 1, and is then compared without its
                // leading zeros. Cells that are not all digits must match exactly in either file.
                if (ods || cell.quoted || !all_digits(want)) {
                    EXPECT_EQ(cell.text, want);
                } else {
                    EXPECT_EQ(cell.text, without_leading_zeros(want));
                }
                // Empty cells are left out, since quotes are only required where there is text.
                // For the others a missing quote would mean that the spreadsheet had taken the
                // cell for a number.
                if (ods && !want.empty()) {
                    EXPECT_TRUE(cell.quoted) << "a text cell";
                }
            }
        }
    }
}

}  // namespace
}  // namespace mpc_io
