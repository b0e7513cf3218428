// The result table as a model that owns the window's results: cells are made when the view asks for them, so a
// million results cost no widget and no text per cell.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPalette>

#include "mpc_io/language.hpp"
#include "mpc_packed/codec.hpp"

namespace orvel_app {

// The table's columns, in the order of mpc_io::output_columns.
enum class Column { input, status, direction, object_type, output, note };
inline constexpr int COLUMN_COUNT = 6;
static_assert(static_cast<int>(Column::note) + 1 == COLUMN_COUNT);
constexpr std::size_t column_index(Column column) noexcept {
    return static_cast<std::size_t>(column);
}

// Row background colours of results that did not convert cleanly, on a light palette.
inline constexpr const char* ERROR_ROW_COLOUR = "#ffe5e0";
inline constexpr const char* AMBIGUOUS_ROW_COLOUR = "#fff6d5";
// The same on a dark palette, where the palette's light text stands on them.
inline constexpr const char* ERROR_ROW_COLOUR_DARK = "#5c2323";
inline constexpr const char* AMBIGUOUS_ROW_COLOUR_DARK = "#4d4216";

// The text and background colours of a row of `status` under `palette`; invalid colours for a row that keeps
// the palette's own.
struct RowColours {
    QColor text;
    QColor background;
};
RowColours row_colours(std::string_view status, const QPalette& palette);

// Which rows the table shows.
enum class StatusFilter { all, errors, ambiguous };

// `text` broken into lines of at most `width` characters at its blanks (a longer word stands alone), for a tool
// tip that wraps at a readable width. Runs of blanks become one.
QString wrap_for_tool_tip(const QString& text, qsizetype width = 80);

// The order in which to show `results` sorted by the text of `column` in `lang`, case-folded, ascending or
// descending: positions into `results`. `shown` is the order they show in now (empty: as they stand); rows with
// equal texts keep their order in it, in both directions. Long lists are sorted in two halves at once, each half's
// texts in one buffer with their first sixteen bytes as integers beside them, so that most comparisons touch no
// text. Throws mpc_io::ImportCancelled when `cancel` becomes true while the texts are gathered.
std::vector<std::uint32_t> sorted_order(const std::vector<mpc_packed::ConversionResult>& results,
                                        std::span<const std::uint32_t> shown, std::size_t column, mpc_io::Language lang,
                                        bool descending, const std::atomic<bool>* cancel = nullptr);

using Results = std::vector<mpc_packed::ConversionResult>;

class ResultTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultTableModel(QObject* parent = nullptr);

    // The results in the order they were converted (or last put in the shown order).
    [[nodiscard]] const Results& results() const noexcept { return *results_; }
    // The results held, for a worker that reads them while the window goes on: they stay as they are for as long
    // as it holds them, whatever the table shows meanwhile.
    [[nodiscard]] std::shared_ptr<const Results> shared_results() const noexcept { return results_; }
    // Shows new results, unsorted and unfiltered; returns the old ones, for the caller to free where it suits.
    std::shared_ptr<const Results> set_results(Results results);
    // Shows the results in a language.
    void set_language(mpc_io::Language lang);
    // Shows the results in `order` (positions into them; empty: as they stand).
    void set_order(std::vector<std::uint32_t> order);
    [[nodiscard]] const std::vector<std::uint32_t>& order() const noexcept { return order_; }
    void set_filter(StatusFilter filter);
    [[nodiscard]] StatusFilter filter() const noexcept { return filter_; }

    // The result shown in `row`.
    [[nodiscard]] const mpc_packed::ConversionResult& shown(std::size_t row) const noexcept {
        return (*results_)[position(row)];
    }
    // The position in the results of each row shown; empty when the rows show the results as they stand.
    [[nodiscard]] std::vector<std::uint32_t> shown_positions() const;
    // The rows shown: all results, or those the filter lets through.
    [[nodiscard]] std::size_t shown_count() const noexcept {
        return filter_ == StatusFilter::all ? results_->size() : visible_.size();
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    [[nodiscard]] std::size_t position(std::size_t row) const noexcept {
        if (filter_ != StatusFilter::all) row = visible_[row];
        return order_.empty() ? row : order_[row];
    }
    // The rows of the order that the filter lets through, as positions into the order.
    void apply_filter();

    std::shared_ptr<Results> results_ = std::make_shared<Results>();
    std::vector<std::uint32_t> order_;
    StatusFilter filter_ = StatusFilter::all;
    std::vector<std::uint32_t> visible_;
    mpc_io::Language lang_ = mpc_io::Language::de;
    QFont fixed_font_;
};

}  // namespace orvel_app
