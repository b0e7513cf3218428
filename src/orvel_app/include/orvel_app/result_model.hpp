// The result table as a model over the window's result list: cells are made when the view asks for them, so a
// million results cost no widget and no text per cell.
#pragma once

#include <string>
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

class ResultTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    ResultTableModel(const std::vector<mpc_packed::ConversionResult>& results, QObject* parent = nullptr);

    // Shows the results anew (after they were replaced or reordered) in a language.
    void reset(mpc_io::Language lang);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    const std::vector<mpc_packed::ConversionResult>& results_;
    mpc_io::Language lang_ = mpc_io::Language::de;
    QFont fixed_font_;
};

}  // namespace orvel_app
