#include "orvel_app/result_model.hpp"

#include <QBrush>
#include <QColor>

#include "mpc_io/io.hpp"

namespace orvel_app {

ResultTableModel::ResultTableModel(const std::vector<mpc_packed::ConversionResult>& results, QObject* parent)
    : QAbstractTableModel(parent), results_(results) {}

void ResultTableModel::reset(std::string_view lang) {
    beginResetModel();
    lang_ = std::string(lang);
    endResetModel();
}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(mpc_io::COLUMNS_DE.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto& result = results_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return QString::fromStdString(mpc_io::cell_text(result, static_cast<std::size_t>(index.column()), lang_));
        case Qt::BackgroundRole:
            if (result.status == mpc_packed::STATUS_ERROR) return QBrush(QColor(ERROR_ROW_COLOUR));
            if (result.status == mpc_packed::STATUS_AMBIGUOUS) return QBrush(QColor(AMBIGUOUS_ROW_COLOUR));
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(
            mpc_io::output_columns(lang_)[static_cast<std::size_t>(section)].data(),
            static_cast<qsizetype>(mpc_io::output_columns(lang_)[static_cast<std::size_t>(section)].size()));
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

}  // namespace orvel_app
