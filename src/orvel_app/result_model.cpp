#include "orvel_app/result_model.hpp"

#include <QBrush>
#include <QColor>
#include <QFontDatabase>

#include "mpc_io/io.hpp"

namespace orvel_app {
namespace {

// The columns that hold designations, shown in a fixed-width font so that O and 0, l and 1 stand apart.
constexpr bool is_designation_column(int column) noexcept {
    return column == 0 || column == 4;  // input, output
}

}  // namespace

QString wrap_for_tool_tip(const QString& text, qsizetype width) {
    QString out;
    qsizetype line = 0;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        if (line > 0 && line + 1 + word.size() > width) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out += word;
        line += word.size();
    }
    return out;
}

ResultTableModel::ResultTableModel(const std::vector<mpc_packed::ConversionResult>& results, QObject* parent)
    : QAbstractTableModel(parent),
      results_(results),
      fixed_font_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {}

void ResultTableModel::reset(mpc_io::Language lang) {
    beginResetModel();
    lang_ = lang;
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
            return QString::fromStdString(mpc_io::cell_text(result, static_cast<std::size_t>(index.column()), lang_));
        case Qt::ToolTipRole:
            return wrap_for_tool_tip(
                QString::fromStdString(mpc_io::cell_text(result, static_cast<std::size_t>(index.column()), lang_)));
        case Qt::FontRole:
            return is_designation_column(index.column()) ? QVariant(fixed_font_) : QVariant();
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
