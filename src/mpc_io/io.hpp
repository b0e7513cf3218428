// Batch conversion and the result table: normal forms, de-duplication, recognition, conversion of a list in one
// mode, and the six-column rows in German or English.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mpc_packed/codec.hpp"

namespace mpc_io {

using mpc_packed::ConversionResult;

// ---------------------------------------------------------------------------------------------------------------
// Column names and English wording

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
inline constexpr std::array<Translation, 5> TYPE_EN = {{
    {"nummerierter Kleinplanet", "numbered minor planet"},
    {"provisorischer Kleinplanet", "provisional minor planet"},
    {"Komet", "comet"},
    {"nummerierter periodischer Komet", "numbered periodic comet"},
    {"Planetensatellit", "planetary satellite"},
}};
// The first four replacements of translate_note, in the order they are applied.
inline constexpr std::array<Translation, 4> MESSAGE_EN = {{
    {"Umwandlung erfolgreich.", "Conversion successful."},
    {"Packed und ungepackt sind hier identisch.", "Packed and unpacked are identical here."},
    {"Eingabe war bereits packed; unverändert ausgegeben.", "Input was already packed; returned unchanged."},
    {"Eingabe war bereits ungepackt; unverändert ausgegeben.", "Input was already unpacked; returned unchanged."},
}};
// The replacements that follow MESSAGE_EN.
inline constexpr std::array<Translation, 6> NOTE_EN = {{
    {"Nicht sicher umwandelbar.", "Not safely convertible."},
    {"Nicht sicher packbar.", "Not safely packable."},
    {"Nicht sicher entpackbar.", "Not safely unpackable."},
    {"Nicht als gültige MPC packed designation behandeln.", "Do not treat as a valid MPC packed designation."},
    {"Packed-Prüfung", "packed check"},
    {"Unpacked-Prüfung", "unpacked check"},
}};

// True for the language code "en"; every other code means German.
constexpr bool is_english(std::string_view lang) noexcept {
    return lang == "en";
}

// ---------------------------------------------------------------------------------------------------------------
// Normal form, de-duplication and recognition

// The text with every run of white space replaced by one blank and none at either end; case is kept.
std::string normalize_designation_text(std::string_view item);

// Collects the distinct non-empty normal forms of texts in order of first appearance.
class UniqueTexts {
public:
    // Prepares for `count` texts without growing on the way.
    void reserve(std::size_t count);
    // Adds the normal form of `item`; false when it is empty or was seen before.
    bool add(std::string_view item);
    // Adds a text that is already in normal form.
    bool add_normalized(std::string normal_form);
    [[nodiscard]] std::size_t size() const noexcept { return items_.size(); }
    [[nodiscard]] const std::vector<std::string>& items() const noexcept { return items_; }
    [[nodiscard]] std::vector<std::string> take() && { return std::move(items_); }

private:
    // An open-addressing table of indexes into items_: a million designations cost two flat arrays, not a
    // million nodes.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index_plus_one = 0;  // 0 marks a free slot
    };
    void grow();
    std::vector<std::string> items_;
    std::vector<Slot> slots_;
};

// The distinct non-empty normal forms of `items`, in order of first appearance.
template <std::ranges::input_range R>
std::vector<std::string> unique_preserve(R&& items) {
    UniqueTexts unique;
    if constexpr (std::ranges::sized_range<R>) unique.reserve(std::ranges::size(items));
    for (const auto& item : items)
        unique.add(std::string_view(item));
    return std::move(unique).take();
}

// True when the normal form of `item` is not empty and its automatic conversion is ok (status "ok" or
// "ambiguous"), whatever mode a later conversion uses.
bool is_recognized_designation(std::string_view item);

// The distinct normal forms of the recognised items, in order of first appearance.
template <std::ranges::input_range R>
std::vector<std::string> recognized_designations(R&& items) {
    UniqueTexts unique;
    for (const auto& item : items) {
        if (is_recognized_designation(std::string_view(item))) unique.add(std::string_view(item));
    }
    return std::move(unique).take();
}

// ---------------------------------------------------------------------------------------------------------------
// Batch conversion

using Converter = ConversionResult (*)(std::string_view);

// "pack" gives convert_force_pack, "unpack" convert_force_unpack, every other mode convert_auto.
Converter converter_for_mode(std::string_view mode) noexcept;

// Converts the distinct non-empty normal forms of `values` in order of first appearance: one result per distinct
// value, whose input text is the normal form.
std::vector<ConversionResult> convert_normalized(std::span<const std::string> normal_forms,
                                                 std::string_view mode = "auto");

template <std::ranges::input_range R>
std::vector<ConversionResult> convert_designations(R&& values, std::string_view mode = "auto") {
    const auto unique = unique_preserve(std::forward<R>(values));
    return convert_normalized(unique, mode);
}

// ---------------------------------------------------------------------------------------------------------------
// Result table

using mpc_packed::Row;
using mpc_packed::RowEntry;

// The English text of a German note: the replacements of MESSAGE_EN and NOTE_EN applied in order.
std::string translate_note(std::string_view note);

// The six column names of a language.
const Columns& output_columns(std::string_view lang) noexcept;

// The value of display column `column` (0 to 5) of a result in a language, without building a row.
std::string cell_text(const ConversionResult& result, std::size_t column, std::string_view lang);

// Internal rows, or in English the six keys of INTERNAL_COLUMNS with translated object type and note.
std::vector<Row> rows_from_results(std::span<const ConversionResult> results, std::string_view lang = "de");

// Rows keyed by the language's six column names, in column order.
std::vector<Row> display_rows(std::span<const ConversionResult> results, std::string_view lang = "de");

}  // namespace mpc_io
