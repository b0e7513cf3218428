#include "orvel_app/result_model.hpp"

#include <algorithm>
#include <cstring>
#include <future>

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

void ResultTableModel::set_order(std::vector<std::uint32_t> order) {
    beginResetModel();
    order_ = std::move(order);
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
    const auto& result = shown(static_cast<std::size_t>(index.row()));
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
