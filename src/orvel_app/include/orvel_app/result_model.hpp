// The result table as a model over the window's result list: cells are made when the view asks for them, so a
// million results cost no widget and no text per cell.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QFont>

#include "mpc_io/language.hpp"
#include "mpc_packed/codec.hpp"

namespace orvel_app {

// Row background colours of results that did not convert cleanly.
inline constexpr const char* ERROR_ROW_COLOUR = "#ffe5e0";
inline constexpr const char* AMBIGUOUS_ROW_COLOUR = "#fff6d5";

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

class ResultTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    ResultTableModel(const std::vector<mpc_packed::ConversionResult>& results, QObject* parent = nullptr);

    // Shows the results anew (after they were replaced) in a language.
    void reset(mpc_io::Language lang);
    // Shows the results in `order` (positions into them; empty: as they stand).
    void set_order(std::vector<std::uint32_t> order);
    [[nodiscard]] const std::vector<std::uint32_t>& order() const noexcept { return order_; }
    // Hands the order over to a caller that puts the results in it at once: the rows shown stay the same.
    [[nodiscard]] std::vector<std::uint32_t> take_order() noexcept { return std::exchange(order_, {}); }
    // The result shown in `row`.
    [[nodiscard]] const mpc_packed::ConversionResult& shown(std::size_t row) const noexcept {
        return results_[order_.empty() ? row : order_[row]];
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    const std::vector<mpc_packed::ConversionResult>& results_;
    std::vector<std::uint32_t> order_;
    mpc_io::Language lang_ = mpc_io::Language::de;
    QFont fixed_font_;
};

}  // namespace orvel_app
