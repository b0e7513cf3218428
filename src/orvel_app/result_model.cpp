#include "orvel_app/result_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>

#include <QBrush>
#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>

#include "mpc_io/io.hpp"
#include "orvel_app/texts.hpp"

namespace orvel_app {
namespace {

// The columns that hold designations, shown in a fixed-width font so that O and 0, l and 1 stand apart.
constexpr bool is_designation_column(Column column) noexcept {
    return column == Column::input || column == Column::output;
}

// The relative luminance of a colour, as the contrast ratio of the web's accessibility guidelines defines it.
double luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// A sort key: the first sixteen bytes of the case-folded text as two big-endian integers (zero-padded), and the
// whole text in the buffer of its half.
struct SortEntry {
    std::uint64_t head = 0;
    std::uint64_t next = 0;
    const char* text = nullptr;
    std::uint32_t size = 0;
    std::uint32_t position = 0;  // in the order shown now: the last word among equal texts
};

std::uint64_t big_endian_word(const char* text, std::size_t size) noexcept {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
        value = value << 8 | (i < size ? static_cast<unsigned char>(text[i]) : 0U);
    return value;
}

// Texts compare as byte strings; equal texts by their position, ascending in both directions.
struct SortLess {
    bool descending;
    bool operator()(const SortEntry& a, const SortEntry& b) const noexcept {
        if (a.head != b.head) return descending ? b.head < a.head : a.head < b.head;
        if (a.next != b.next) return descending ? b.next < a.next : a.next < b.next;
        if (a.size > 16 && b.size > 16) {
            const int compared = std::string_view(a.text + 16, a.size - 16).compare({b.text + 16, b.size - 16});
            if (compared != 0) return descending ? compared > 0 : compared < 0;
        } else if (a.size != b.size) {
            return descending ? b.size < a.size : a.size < b.size;
        }
        return a.position < b.position;
    }
};

// The keys of the rows shown at positions [begin, end), sorted; their texts live in `buffer`.
std::vector<SortEntry> sorted_half(const std::vector<mpc_packed::ConversionResult>& results,
                                   std::span<const std::uint32_t> shown, std::uint32_t begin, std::uint32_t end,
                                   std::size_t column, mpc_io::Language lang, bool descending,
                                   const std::atomic<bool>* cancel, std::string& buffer) {
    constexpr std::uint32_t CANCEL_STEP = 16'384;
    std::vector<std::uint32_t> starts;
    starts.reserve(end - begin + 1);
    for (std::uint32_t position = begin; position < end; ++position) {
        if ((position - begin) % CANCEL_STEP == 0 && cancel != nullptr && *cancel) throw mpc_io::ImportCancelled();
        const std::size_t start = buffer.size();
        starts.push_back(static_cast<std::uint32_t>(start));
        mpc_io::append_cell_text(buffer, results[shown.empty() ? position : shown[position]], column, lang);
        // ASCII folds by hand; other text through Qt's Unicode case folding.
        const auto key = std::span(buffer).subspan(start);
        if (std::ranges::all_of(key, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            for (char& c : key)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        } else {
            const QByteArray folded =
                QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())).toCaseFolded().toUtf8();
            buffer.resize(start);
            buffer.append(folded.constData(), static_cast<std::size_t>(folded.size()));
        }
    }
    starts.push_back(static_cast<std::uint32_t>(buffer.size()));
    // The buffer no longer grows: pointers into it stay valid.
    std::vector<SortEntry> entries(end - begin);
    for (std::uint32_t i = 0; i < end - begin; ++i) {
        const char* text = buffer.data() + starts[i];
        const std::size_t size = starts[i + 1] - starts[i];
        entries[i] = {big_endian_word(text, size), size > 8 ? big_endian_word(text + 8, size - 8) : 0, text,
                      static_cast<std::uint32_t>(size), begin + i};
    }
    std::ranges::sort(entries, SortLess{descending});
    return entries;
}

}  // namespace

std::vector<std::uint32_t> sorted_order(const std::vector<mpc_packed::ConversionResult>& results,
                                        std::span<const std::uint32_t> shown, std::size_t column, mpc_io::Language lang,
                                        bool descending, const std::atomic<bool>* cancel) {
    const auto count = static_cast<std::uint32_t>(results.size());
    // Short lists are not worth a second thread.
    const std::uint32_t middle = count < 50'000 ? count : count / 2;
    std::string first_buffer;
    std::string second_buffer;
    auto second_half = std::async(count == middle ? std::launch::deferred : std::launch::async, [&] {
        return sorted_half(results, shown, middle, count, column, lang, descending, cancel, second_buffer);
    });
    std::vector<SortEntry> first =
        sorted_half(results, shown, 0, middle, column, lang, descending, cancel, first_buffer);
    const std::vector<SortEntry> second = second_half.get();
    std::vector<std::uint32_t> order(count);
    std::uint32_t out = 0;
    const auto take = [&](const SortEntry& entry) {
        order[out++] = shown.empty() ? entry.position : shown[entry.position];
    };
    const SortLess less{descending};
    auto a = first.begin();
    auto b = second.begin();
    while (a != first.end() && b != second.end())
        take(less(*b, *a) ? *b++ : *a++);
    std::for_each(a, first.end(), take);
    std::for_each(b, second.end(), take);
    return order;
}

RowColours row_colours(std::string_view status, const QPalette& palette) {
    const bool error = status == mpc_packed::STATUS_ERROR;
    if (!error && status != mpc_packed::STATUS_AMBIGUOUS) return {};
    // A dark palette (its base darker than its text) gets dark tints under its own light text; a light one the
    // light tints under dark text, whatever text colour it has.
    const bool dark = luminance(palette.color(QPalette::Base)) < luminance(palette.color(QPalette::Text));
    if (dark) return {QColor(0xf2, 0xf2, 0xf2), QColor(error ? ERROR_ROW_COLOUR_DARK : AMBIGUOUS_ROW_COLOUR_DARK)};
    return {QColor(0x1c, 0x27, 0x33), QColor(error ? ERROR_ROW_COLOUR : AMBIGUOUS_ROW_COLOUR)};
}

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

ResultTableModel::ResultTableModel(QObject* parent)
    : QAbstractTableModel(parent), fixed_font_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {}

std::shared_ptr<const Results> ResultTableModel::set_results(Results results) {
    beginResetModel();
    std::shared_ptr<const Results> old = std::exchange(results_, std::make_shared<Results>(std::move(results)));
    order_.clear();
    apply_filter();
    endResetModel();
    return old;
}

void ResultTableModel::set_language(mpc_io::Language lang) {
    // The same rows in other words: the selection and the current cell stay.
    lang_ = lang;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, COLUMN_COUNT - 1));
    emit headerDataChanged(Qt::Horizontal, 0, COLUMN_COUNT - 1);
}

void ResultTableModel::set_order(std::vector<std::uint32_t> order) {
    beginResetModel();
    order_ = std::move(order);
    apply_filter();
    endResetModel();
}

std::vector<std::uint32_t> ResultTableModel::shown_positions() const {
    if (filter_ == StatusFilter::all) return order_;
    std::vector<std::uint32_t> positions(visible_.size());
    for (std::size_t row = 0; row < visible_.size(); ++row)
        positions[row] = static_cast<std::uint32_t>(position(row));
    return positions;
}

void ResultTableModel::set_filter(StatusFilter filter) {
    if (filter == filter_) return;
    beginResetModel();
    filter_ = filter;
    apply_filter();
    endResetModel();
}

void ResultTableModel::apply_filter() {
    visible_.clear();
    if (filter_ == StatusFilter::all) {
        visible_.shrink_to_fit();
        return;
    }
    const mpc_packed::Term wanted = filter_ == StatusFilter::errors ? mpc_packed::Term(mpc_packed::STATUS_ERROR)
                                                                    : mpc_packed::Term(mpc_packed::STATUS_AMBIGUOUS);
    const std::size_t count = results_->size();
    for (std::size_t row = 0; row < count; ++row) {
        if ((*results_)[order_.empty() ? row : order_[row]].status == wanted)
            visible_.push_back(static_cast<std::uint32_t>(row));
    }
}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_count());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto& result = shown(static_cast<std::size_t>(index.row()));
    const auto column = static_cast<Column>(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(mpc_io::cell_text(result, column_index(column), lang_));
        case Qt::ToolTipRole:
            return wrap_for_tool_tip(QString::fromStdString(mpc_io::cell_text(result, column_index(column), lang_)));
        case Qt::FontRole:
            return is_designation_column(column) ? QVariant(fixed_font_) : QVariant();
        case Qt::BackgroundRole:
        case Qt::ForegroundRole: {
            const RowColours colours = row_colours(result.status.view(), QGuiApplication::palette());
            const QColor& colour = role == Qt::BackgroundRole ? colours.background : colours.text;
            return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const std::string_view name = mpc_io::output_columns(lang_)[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        case Qt::ToolTipRole: {
            const std::string_view help = header_help(lang_, name);
            return QString::fromUtf8(help.data(), static_cast<qsizetype>(help.size()));
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

}  // namespace orvel_app
