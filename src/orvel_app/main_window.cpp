#include "orvel_app/main_window.hpp"

#include <algorithm>
#include <future>
#include <numeric>
#include <optional>
#include <unordered_set>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifndef _WIN32
#include <unistd.h>
#endif

#include "mpc_io/input.hpp"
#include "mpc_packed/codec.hpp"
#include "orvel_app/app_info.hpp"
#include "orvel_app/texts.hpp"

namespace orvel_app {
namespace {

namespace fs = std::filesystem;

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// A path for the file system: the bytes of its local 8-bit form, so that every file name the system allows works.
fs::path local_path(const QString& path) {
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    const QByteArray bytes = QFile::encodeName(path);
    return fs::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
#endif
}

constexpr int ROW_HEIGHT = 24;
constexpr QSize DESIGNED_SIZE{1120, 720};

// Inputs up to this many lines convert at once on the GUI thread (a few milliseconds); longer ones on a worker.
constexpr int CONVERT_AT_ONCE = 20'000;
// Results up to this many sort, or are searched, at once on the GUI thread; more on a worker.
constexpr std::size_t SORT_AT_ONCE = 20'000;
// Blocks of this size and more the C library maps straight from the system (keep_large_blocks_apart).
constexpr std::size_t LARGE_BLOCK = std::size_t{1} << 20;
// Designations converted between two looks at the progress and its cancel. The results of one step stay below a
// large block, so that each step reuses the heap instead of mapping and touching fresh pages.
constexpr std::size_t CONVERT_STEP = 8'000;
static_assert(CONVERT_STEP * sizeof(mpc_packed::ConversionResult) < LARGE_BLOCK);
// How often the progress is shown; a job done sooner never shows its bar.
constexpr int PROGRESS_INTERVAL_MS = 150;
// Editor contents up to this many lines are kept for Ctrl+Z when a load, the examples or Clear replace them:
// typed text is never lost, while a replaced file of a million lines is not held twice.
constexpr int KEEP_FOR_UNDO_LINES = 100'000;
// Selections and pastes beyond this many characters are edited by replacing the document, which the editor's
// own edit would take seconds over (it records every removed character for its undo).
constexpr qsizetype LARGE_EDIT_CHARACTERS = 200'000;
// Documents of more lines than this are freed on a worker.
constexpr int FREE_AT_ONCE_LINES = 20'000;
// Files offered in the Recent Files menu.
constexpr int RECENT_FILES = 8;

// The file names the import reads, for the open dialog: every format, compressed or not, and the MPC's own files.
constexpr std::string_view IMPORT_PATTERNS =
    "*.txt *.obs *.obs80 *.mpc *.psv *.ades *.csv *.tsv *.json *.xml *.dat *.DAT MPCORB.DAT *.gz *.bz2 *.xz *.zst";

// The threads that run the window's jobs. Deliberately never destroyed: a job abandoned by Cancel may still hang
// in a read (a pipe that never ends), and waiting for it at exit would hang the program.
QThreadPool* job_threads() {
    static auto* pool = [] {
        auto* threads = new QThreadPool();
        threads->setMaxThreadCount(4);
        return threads;
    }();
    return pool;
}

// Large blocks straight from the system, at a fixed size. The C library would otherwise raise that size to each
// large block freed (up to 32 MiB), and the editor's document, which grows by reallocating, would then grow inside
// the heap, copying and leaving holes beside what the load freed: about 100 MiB more after two million lines.
void keep_large_blocks_apart() {
#ifdef __GLIBC__
    static const bool once = [] { return mallopt(M_MMAP_THRESHOLD, static_cast<int>(LARGE_BLOCK)) == 1; }();
    static_cast<void>(once);
#endif
}

// Gives the memory of large freed lists back to the system, so that a long day of loads does not keep the
// peak of every one of them.
void return_free_memory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The trimmed non-blank lines of `text`.
std::vector<std::string> non_blank_lines(std::string_view text) {
    std::vector<std::string> lines;
    for (const std::string_view line : mpc_io::split_lines(text)) {
        const std::string_view trimmed = mpc_packed::trim(line);
        if (!trimmed.empty()) lines.emplace_back(trimmed);
    }
    return lines;
}

// `text` cut at its line feeds, the last piece (after the last line feed) included even when empty.
LineStore verbatim_lines(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    LineStore lines;
    lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1,
                  static_cast<std::size_t>(bytes.size()));
    const char* begin = bytes.constData();
    const char* const end = begin + bytes.size();
    while (true) {
        const char* feed = std::find(begin, end, '\n');
        lines.push_back(std::string_view(begin, feed));
        if (feed == end) break;
        begin = feed + 1;
    }
    return lines;
}

QLocale locale_of(mpc_io::Language lang) {
    return lang == mpc_io::Language::en ? QLocale(QLocale::English, QLocale::UnitedStates)
                                        : QLocale(QLocale::German, QLocale::Germany);
}

std::string megabytes(std::uint64_t bytes, mpc_io::Language lang) {
    return utf8(locale_of(lang).toString(static_cast<double>(bytes) / 1e6, 'f', 1));
}

std::string grouped(std::uint64_t count, mpc_io::Language lang) {
    return utf8(locale_of(lang).toString(static_cast<qulonglong>(count)));
}

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

QSettings settings() {
    return QSettings(qstring(app_info::APP_ID), qstring(app_info::APP_ID));
}

// The status line: a long sentence is cut at the line's end with an ellipsis, and the whole sentence is its tool
// tip.
class ElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;

    void set_full_text(const QString& text) {
        full_ = text;
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() {
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(contentsRect().width(), 0));
        setText(shown);
        setToolTip(shown == full_ ? QString() : full_);
    }

    QString full_;
};

}  // namespace

// --- Jobs on the worker thread -----------------------------------------------------------------------------------

std::vector<mpc_packed::ConversionResult> convert_in_steps(std::span<const std::string> normal_forms,
                                                           mpc_packed::ConvertOptions conversion,
                                                           JobProgress& progress) {
    progress.rows_total = std::max<std::uint64_t>(normal_forms.size(), 1);
    std::vector<mpc_packed::ConversionResult> results;
    results.reserve(normal_forms.size());
    for (std::size_t begin = 0; begin < normal_forms.size(); begin += CONVERT_STEP) {
        if (progress.cancel) throw mpc_io::ImportCancelled();
        const auto step = normal_forms.subspan(begin, std::min(CONVERT_STEP, normal_forms.size() - begin));
        for (auto& result : mpc_io::convert_normalized(step, conversion))
            results.push_back(std::move(result));
        progress.rows_done = begin + step.size();
    }
    return results;
}

Loaded load_and_convert(const fs::path& path, mpc_packed::ConvertOptions conversion, JobProgress& progress) {
    // In mode auto the conversions that recognised the designations are the results: nothing is converted twice.
    Loaded loaded = mpc_io::import_designations({.source = path,
                                                 .conversion = conversion,
                                                 .gives = mpc_io::ImportGives::conversions,
                                                 .progress = [&progress](std::uint64_t done, std::uint64_t total) {
                                                     progress.bytes_done = done;
                                                     progress.bytes_total = total;
                                                     return !progress.cancel;
                                                 }});
    // The editor's lines are the results' inputs. The table waits for them: a long list is copied by two threads.
    std::vector<std::string>& designations = loaded.designations;
    designations.resize(loaded.results.size());
    const auto copy_inputs = [&designations, &loaded](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            designations[i] = loaded.results[i].input_text;
    };
    const std::size_t middle = designations.size() < 50'000 ? designations.size() : designations.size() / 2;
    auto second_half = std::async(middle == designations.size() ? std::launch::deferred : std::launch::async,
                                  copy_inputs, middle, designations.size());
    copy_inputs(0, middle);
    second_half.get();
    progress.rows_total = progress.rows_done = loaded.results.size();
    return loaded;
}

void export_results(const fs::path& target, std::span<const mpc_packed::ConversionResult> results,
                    mpc_io::Language lang, JobProgress& progress) {
    // The writer's own file beside the target takes its place only at commit: a cancel between two pieces throws
    // out of the writing, and the writer removes its file. Compressed names go the same way, so every export
    // keeps the writer's rules on permissions, owners, hard links and descriptors.
    mpc_io::write_table(target, results, lang, mpc_io::result_file_format(target), [&](std::size_t bytes) {
        if (progress.cancel) throw mpc_io::ImportCancelled();
        progress.bytes_done += bytes;
    });
}

// The job now running: what the window showed before it, and what the worker shares with the window.
struct OrvelApp::Job {
    struct Shared {
        JobProgress progress;
        std::exception_ptr error;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::function<QString()> status_before;
    // The file a load or an export failed on, for its message.
    std::function<QString()> file_name;
    // What the progress bar says of work that counts nothing (a sort, a search); empty for the others.
    std::function<QString()> activity;
    // An export: closing the window waits for it, and its progress is the bytes it wrote.
    bool exports = false;
    bool locks_editor = false;
    std::function<void()> done;
    QFutureWatcher<void>* watcher = nullptr;
};

// A long list on its way into the editor's new document.
struct OrvelApp::Fill {
    QTextDocument* document = nullptr;
    QTextCursor cursor;
    std::size_t next = 0;
    qsizetype cursor_at = -1;
};

namespace {
// Exports still writing after the window gave them up (Cancel): they remove their file when they end, and the
// program waits for them before it ends, so that none is cut off half-written and left behind.
std::vector<QFuture<void>>& abandoned_exports() {
    static std::vector<QFuture<void>> futures;
    return futures;
}

}  // namespace

// --- Dialogs -----------------------------------------------------------------------------------------------------

Dialogs Dialogs::standard() {
    return Dialogs{
        .open_files =
            [](QWidget* parent, const QString& title, const QString& filters, const QString& directory) {
                return QFileDialog::getOpenFileNames(parent, title, directory, filters);
            },
        .save_file =
            [](QWidget* parent, const QString& title, const QString& filters, const QString& default_suffix,
               const QString& proposed) {
                QFileDialog dialog(parent, title, proposed, filters);
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                dialog.setDefaultSuffix(default_suffix);
                return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                           ? dialog.selectedFiles().front()
                           : QString();
            },
        .information = [](QWidget* parent, const QString& title,
                          const QString& text) { QMessageBox::information(parent, title, text); },
        .warning = [](QWidget* parent, const QString& title,
                      const QString& text) { QMessageBox::warning(parent, title, text); },
        .report =
            [](QWidget* parent, const QString& title, const QString& text, const QString& copy_label,
               const QString& close_label) {
                QDialog dialog(parent);
                dialog.setWindowTitle(title);
                dialog.resize(640, 480);
                auto* layout = new QVBoxLayout(&dialog);
                auto* view = new QPlainTextEdit(&dialog);
                view->setReadOnly(true);
                view->setLineWrapMode(QPlainTextEdit::NoWrap);
                view->setPlainText(text);
                layout->addWidget(view);
                auto* buttons = new QDialogButtonBox(&dialog);
                buttons->addButton(close_label, QDialogButtonBox::RejectRole);
                QPushButton* copy = buttons->addButton(copy_label, QDialogButtonBox::ActionRole);
                QObject::connect(copy, &QPushButton::clicked, &dialog,
                                 [text] { QApplication::clipboard()->setText(text); });
                QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
                layout->addWidget(buttons);
                dialog.exec();
            },
    };
}

QSize initial_window_size(QSize available) {
    // Room for the window's frame and title bar, which the free area does not count.
    const QSize frame(40, 80);
    return DESIGNED_SIZE.boundedTo(available - frame).expandedTo(MINIMUM_WINDOW_SIZE);
}

// --- OrvelApp ----------------------------------------------------------------------------------------------------

OrvelApp::OrvelApp(mpc_io::Language language, Dialogs dialogs) : lang(language), dialogs_(std::move(dialogs)) {
    keep_large_blocks_apart();
    setWindowTitle(tr("title"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    resize(screen != nullptr ? initial_window_size(screen->availableGeometry().size()) : DESIGNED_SIZE);
    setMinimumSize(MINIMUM_WINDOW_SIZE);
    setAcceptDrops(true);

    const auto ico = app_info::resource_path("assets/orvel.ico");
    const auto png = app_info::resource_path("assets/orvel.png");
    QIcon icon;
    if (fs::exists(ico)) icon.addFile(QString::fromStdString(ico.string()));
    if (fs::exists(png)) icon.addFile(QString::fromStdString(png.string()));
    if (!icon.isNull()) {
        setWindowIcon(icon);
        QApplication::setWindowIcon(icon);  // every window the program opens afterwards
    }

    qt_translator_ = new QTranslator(this);
    use_qt_translations();
    build_layout();
    build_menu();
    apply_language();
    reset_placeholder();
}

OrvelApp::~OrvelApp() {
    // The parts go one by one from here on: none of their events is the window's any more.
    for (QObject* part : {static_cast<QObject*>(input_text_), static_cast<QObject*>(input_text_->viewport()),
                          static_cast<QObject*>(table_->viewport())})
        part->removeEventFilter(this);
    if (job_) {
        job_->shared->progress.cancel = true;
        // An export ends by removing its file; the others are given a moment to stop, so that they do not outlive
        // the program's statics. One that hangs in a read is left behind.
        if (job_->exports) job_->watcher->waitForFinished();
        job_threads()->waitForDone(2000);
    }
    for (QFuture<void>& future : abandoned_exports())
        future.waitForFinished();
    abandoned_exports().clear();
    QCoreApplication::removeTranslator(qt_translator_);
}

QString OrvelApp::tr(std::string_view key) const {
    return QString::fromStdString(window_text(lang, key));
}

QString OrvelApp::status_text() const {
    return status_ ? status_() : QString();
}

// --- Layout ------------------------------------------------------------------------------------------------------

void OrvelApp::build_layout() {
    auto* outer = new QWidget(this);
    auto* column = new QVBoxLayout(outer);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);
    column->addLayout(build_header());
    column->addSpacing(10);

    // The paned area: input above (weight 1), results below (weight 3).
    auto* panes = new QSplitter(Qt::Vertical, outer);
    panes->setChildrenCollapsible(false);
    panes->addWidget(build_input_frame(panes));
    panes->addWidget(build_result_frame(panes));
    panes->setStretchFactor(0, 1);
    panes->setStretchFactor(1, 3);
    column->addWidget(panes, 1);
    column->addLayout(build_button_bar());
    column->addLayout(build_status_row());
    setCentralWidget(outer);

    // Tab goes down the window: editor, table, find and filter, then the buttons left to right.
    QWidget* previous = input_text_;
    for (QWidget* next : std::initializer_list<QWidget*>{table_, find_field_, filter_box_}) {
        setTabOrder(previous, next);
        previous = next;
    }
    for (QPushButton* button : buttons_) {
        setTabOrder(previous, button);
        previous = button;
    }
    setTabOrder(previous, report_button_);
    build_shortcuts();
}

QLayout* OrvelApp::build_header() {
    // The logo (a 256-pixel image shown at a quarter of its size), the title and the subtitle.
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    const auto logo_path = app_info::resource_path("assets/orvel_256.png");
    QImage logo(QString::fromStdString(logo_path.string()));
    logo_label_ = new QLabel();
    if (!logo.isNull()) {
        // Drawn from the full image at the screen's pixel density so that it stays sharp on high-resolution
        // displays.
        const qreal density = devicePixelRatioF();
        QPixmap pixmap = QPixmap::fromImage(logo.scaled(QSize(logo.width() / 4, logo.height() / 4) * density,
                                                        Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(density);
        logo_label_->setPixmap(pixmap);
    }
    header->addWidget(logo_label_, 0, Qt::AlignVCenter);
    logo_label_->setVisible(!logo.isNull());
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    // The system's fonts, the title larger and bold: the window looks at home on every platform.
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    title_label_ = new QLabel();
    QFont title_font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title_font.setPointSizeF(general.pointSizeF() * 1.8);
    title_font.setBold(true);
    title_label_->setFont(title_font);
    subtitle_label_ = new QLabel();
    subtitle_label_->setFont(general);
    titles->addWidget(title_label_);
    titles->addWidget(subtitle_label_);
    header->addLayout(titles, 1);
    return header;
}

QWidget* OrvelApp::build_input_frame(QWidget* parent) {
    input_frame_ = new QGroupBox(parent);
    auto* layout = new QVBoxLayout(input_frame_);
    input_text_ = new QPlainTextEdit(input_frame_);
    input_text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    input_text_->setFont(mono);
    input_text_->setDocument(new_document());
    input_text_->setMinimumHeight(QFontMetrics(mono).lineSpacing() * 4);
    // Tab and Shift+Tab move on as everywhere else; Ctrl+Tab types a tab (see eventFilter).
    input_text_->setTabChangesFocus(true);
    input_text_->installEventFilter(this);
    input_text_->viewport()->installEventFilter(this);  // drops arrive at the viewport
    input_text_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(input_text_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu* menu = editor_menu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(input_text_->viewport()->mapToGlobal(at));
    });
    // Whatever is typed ends the placeholder, wherever the focus was when it was shown.
    connect(input_text_, &QPlainTextEdit::textChanged, this, [this] {
        if (!input_text_->document()->isEmpty()) placeholder_active_ = false;
    });
    layout->addWidget(input_text_);
    return input_frame_;
}

QWidget* OrvelApp::build_result_frame(QWidget* parent) {
    result_frame_ = new QGroupBox(parent);
    auto* layout = new QVBoxLayout(result_frame_);
    model_ = new ResultTableModel(this);
    table_ = new QTableView(result_frame_);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next part of the window; the arrow keys move between cells.
    table_->setTabKeyNavigation(false);
    table_->setWordWrap(false);
    table_->setShowGrid(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->viewport()->setAcceptDrops(true);
    table_->viewport()->installEventFilter(this);
    connect(table_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu* menu = table_menu(at);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(table_->viewport()->mapToGlobal(at));
    });
    QHeaderView* headings = table_->horizontalHeader();
    QFont heading_font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    heading_font.setBold(true);
    headings->setFont(heading_font);
    headings->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    headings->setMinimumSectionSize(70);
    headings->setStretchLastSection(true);
    headings->setSectionsClickable(true);
    headings->setSortIndicatorShown(true);
    headings->setSortIndicator(-1, Qt::AscendingOrder);  // nothing sorted yet
    // Object type and note wider, output a little; the others at 120 pixels.
    constexpr std::array<std::pair<Column, int>, COLUMN_COUNT> WIDTHS = {{{Column::input, 120},
                                                                          {Column::status, 120},
                                                                          {Column::direction, 120},
                                                                          {Column::object_type, 240},
                                                                          {Column::output, 150},
                                                                          {Column::note, 240}}};
    for (const auto& [column, width] : WIDTHS)
        table_->setColumnWidth(static_cast<int>(column), width);
    // Qt turns the indicator itself on a click; the sort puts it where the rows are once they are sorted, so
    // the click starts from the indicator as it stood when the button went down.
    connect(headings, &QHeaderView::sectionPressed, this, [this, headings] {
        indicator_before_click_ = {headings->sortIndicatorSection(), headings->sortIndicatorOrder()};
    });
    connect(headings, &QHeaderView::sectionClicked, this, [this, headings](int section) {
        headings->setSortIndicator(indicator_before_click_.first, indicator_before_click_.second);
        if (section >= 0 && section < COLUMN_COUNT) guarded([this, section] { sort_by_column(Column(section)); });
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &OrvelApp::update_counts);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &OrvelApp::update_counts);
    layout->addWidget(table_);

    // Below the table: find (Ctrl+F, Return for the next row) and the filter by status.
    auto* tools = new QHBoxLayout();
    find_field_ = new QLineEdit(result_frame_);
    find_field_->setClearButtonEnabled(true);
    connect(find_field_, &QLineEdit::returnPressed, this,
            [this] { guarded([this] { find_next(find_field_->text()); }); });
    filter_box_ = new QComboBox(result_frame_);
    filter_box_->addItems({QString(), QString(), QString()});
    connect(filter_box_, &QComboBox::activated, this,
            [this](int index) { guarded([this, index] { set_status_filter(static_cast<StatusFilter>(index)); }); });
    tools->addWidget(find_field_, 1);
    tools->addWidget(filter_box_);
    layout->addLayout(tools);
    return result_frame_;
}

QLayout* OrvelApp::build_button_bar() {
    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    bar->setContentsMargins(0, 8, 0, 8);
    constexpr std::array<std::pair<Button, void (OrvelApp::*)()>, BUTTON_COUNT> ACTIONS = {{
        {Button::convert, &OrvelApp::convert_input},
        {Button::examples, &OrvelApp::insert_examples},
        {Button::clear, &OrvelApp::clear_all},
        {Button::copy, &OrvelApp::copy_rows},
        {Button::export_, &OrvelApp::export_rows},
        {Button::website, &OrvelApp::open_website},
    }};
    for (const auto& [which, action] : ACTIONS) {
        auto* button = new QPushButton();
        connect(button, &QPushButton::clicked, this,
                [this, action] { guarded([this, action] { (this->*action)(); }); });
        bar->addWidget(button);
        buttons_[static_cast<std::size_t>(which)] = button;
    }
    bar->addStretch(1);
    return bar;
}

QLayout* OrvelApp::build_status_row() {
    // The status line; beside it the indicator of the extended rules, the row counts, the progress and Cancel of
    // a running job and the button that shows the last load's whole report.
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* status = new ElidedLabel();
    status_label_ = status;
    status_label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long report sentence is shortened at the window's edge rather than widening the window.
    status_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(status_label_, 1);
    extended_label_ = new QLabel();
    extended_label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    extended_label_->hide();
    row->addWidget(extended_label_);
    count_label_ = new QLabel();
    count_label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    row->addWidget(count_label_);
    progress_bar_ = new QProgressBar();
    progress_bar_->setTextVisible(true);
    progress_bar_->setMinimumWidth(200);
    progress_bar_->hide();
    row->addWidget(progress_bar_);
    cancel_button_ = new QPushButton();
    cancel_button_->hide();
    connect(cancel_button_, &QPushButton::clicked, this, &OrvelApp::cancel_job);
    row->addWidget(cancel_button_);
    report_button_ = new QPushButton();
    connect(report_button_, &QPushButton::clicked, this, [this] { guarded([this] { show_report(); }); });
    row->addWidget(report_button_);
    return row;
}

void OrvelApp::build_shortcuts() {
    progress_timer_ = new QTimer(this);
    progress_timer_->setInterval(PROGRESS_INTERVAL_MS);
    connect(progress_timer_, &QTimer::timeout, this, &OrvelApp::show_progress);

    // Esc stops a running job; it is live only while one runs, so that it takes the key from nobody otherwise.
    cancel_key_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel_key_->setEnabled(false);
    connect(cancel_key_, &QShortcut::activated, this, &OrvelApp::cancel_job);

    // Control+C copies the table's selection, or the whole table, wherever the focus is, except a selection in
    // the editor (eventFilter).
    auto* copy_key = new QShortcut(QKeySequence::Copy, this);
    copy_key->setContext(Qt::ApplicationShortcut);
    connect(copy_key, &QShortcut::activated, this, [this] { guarded([this] { copy_rows(); }); });
}

// --- Menus -------------------------------------------------------------------------------------------------------

void OrvelApp::build_menu() {
    auto* bar = new QMenuBar(this);
    const auto menu = [this, bar](std::string_view key) {
        QMenu* added = bar->addMenu(QString::fromStdString(window_text_with_mnemonic(lang, key)));
        added->setTearOffEnabled(false);
        return added;
    };
    build_file_menu(menu("file"));
    build_edit_menu(menu("edit_menu"));
    build_language_menu(menu("language"));
    build_options_menu(menu("options"));
    build_help_menu(menu("help_menu"));
    setMenuBar(bar);  // replaces (and deletes) the previous one
    update_enabled();
}

namespace {
template <typename Action>
QAction* add_entry(QMenu* menu, const QString& text, OrvelApp* window, Action action) {
    return menu->addAction(text, window, action);
}
}  // namespace

void OrvelApp::build_file_menu(QMenu* file) {
    const auto add = [this, file](std::string_view key, void (OrvelApp::*action)()) {
        return add_entry(file, tr(key), this, [this, action] { guarded([this, action] { (this->*action)(); }); });
    };
    load_action_ = add("load_file", &OrvelApp::load_file);
    load_action_->setShortcut(QKeySequence::Open);
    recent_menu_ = file->addMenu(tr("recent"));
    fill_recent_menu();
    // Ctrl+Return converts from anywhere in the window; the entry shows the key.
    convert_action_ = add("convert", &OrvelApp::convert_input);
    convert_action_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    report_action_ = add("report_menu", &OrvelApp::show_report);
    add("export", &OrvelApp::export_rows)->setShortcut(QKeySequence::Save);
    // The key itself is the window's shortcut (build_shortcuts); the entry names it as Qt does in the window's
    // language.
    add_entry(file, tr("copy") + "\t" + QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText), this,
              [this] { guarded([this] { copy_rows(); }); });
    file->addSeparator();
    file->addAction(tr("exit"), QKeySequence::Quit, this, &QWidget::close);
}

void OrvelApp::build_edit_menu(QMenu* edit) {
    add_entry(edit, tr("copy_selection"), this, [this] { guarded([this] { copy_selected_rows(); }); });
    add_entry(edit, tr("copy_output"), this, [this] { guarded([this] { copy_column(Column::output); }); });
    edit->addSeparator();
    add_entry(edit, tr("find"), this, [this] {
        find_field_->setFocus(Qt::ShortcutFocusReason);
        find_field_->selectAll();
    })->setShortcut(QKeySequence::Find);
    add_entry(edit, tr("find_next"), this, [this] {
        guarded([this] { find_next(find_field_->text()); });
    })->setShortcut(QKeySequence::FindNext);
}

void OrvelApp::build_language_menu(QMenu* language) {
    auto* group = new QActionGroup(language);
    for (const auto& [label, code] :
         {std::pair{"Deutsch", mpc_io::Language::de}, std::pair{"English", mpc_io::Language::en}}) {
        QAction* entry = language->addAction(label);
        entry->setCheckable(true);
        entry->setChecked(lang == code);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, code] { guarded([this, code] { set_language(code); }); });
    }
}

void OrvelApp::build_options_menu(QMenu* options) {
    // Switching the rules converts nothing by itself; the next conversion or load follows them.
    extended_action_ = options->addAction(tr("extended_forms"));
    extended_action_->setCheckable(true);
    extended_action_->setChecked(extended_rules());
    connect(extended_action_, &QAction::toggled, this, &OrvelApp::set_extended_rules);
}

void OrvelApp::build_help_menu(QMenu* help) {
    const auto add = [this, help](std::string_view key, void (OrvelApp::*action)()) {
        return add_entry(help, tr(key), this, [this, action] { guarded([this, action] { (this->*action)(); }); });
    };
    add("help", &OrvelApp::show_help)->setShortcut(QKeySequence::HelpContents);
    add("open_site", &OrvelApp::open_website);
    add("info", &OrvelApp::show_info);
}

void OrvelApp::fill_recent_menu() {
    recent_menu_->clear();
    const QStringList files = recent_files();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        // "&1" to "&8" give the entries their keys; the folder is in the tool tip.
        QAction* entry = recent_menu_->addAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()), this,
                                                 [this, path] { guarded([this, path] { load_path(path); }); });
        entry->setToolTip(QDir::toNativeSeparators(path));
        entry->setEnabled(!busy());
    }
    if (files.isEmpty()) recent_menu_->addAction(tr("recent_none"))->setEnabled(false);
    recent_menu_->addSeparator();
    recent_menu_->addAction(tr("recent_clear"), this, [this] { clear_recent_files(); })->setEnabled(!files.isEmpty());
    recent_menu_->setToolTipsVisible(true);
}

QStringList OrvelApp::recent_files() const {
    return settings().value("recent_files").toStringList();
}

void OrvelApp::clear_recent_files() {
    settings().remove("recent_files");
    fill_recent_menu();
}

void OrvelApp::remember_loaded(const QStringList& paths) {
    QStringList files = recent_files();
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        files.removeAll(absolute);
        files.prepend(absolute);
    }
    while (files.size() > RECENT_FILES)
        files.removeLast();
    QSettings stored = settings();
    stored.setValue("recent_files", files);
    if (!paths.isEmpty()) stored.setValue("last_folder", QFileInfo(paths.back()).absolutePath());
    fill_recent_menu();
}

// --- Languages ---------------------------------------------------------------------------------------------------

void OrvelApp::apply_language() {
    setWindowTitle(tr("title"));
    title_label_->setText(qstring(app_info::APP_NAME));
    subtitle_label_->setText(tr("subtitle"));
    input_frame_->setTitle(tr("input"));
    result_frame_->setTitle(tr("results"));
    if (filling_input()) finish_fill();
    constexpr std::array<std::pair<std::string_view, std::string_view>, BUTTON_COUNT> LABELS = {{
        {"convert", "convert_tip"},
        {"examples", "examples_tip"},
        {"clear", "clear_tip"},
        {"copy_button", "copy_tip"},
        {"export_button", "export_tip"},
        {"site_button", "site_tip"},
    }};
    for (std::size_t i = 0; i < BUTTON_COUNT; ++i) {
        buttons_[i]->setText(QString::fromStdString(window_text_with_mnemonic(lang, LABELS[i].first)));
        buttons_[i]->setToolTip(tr(LABELS[i].second));
    }
    cancel_button_->setText(QString::fromStdString(window_text_with_mnemonic(lang, "cancel")));
    cancel_button_->setToolTip(tr("cancel_tip"));
    report_button_->setText(QString::fromStdString(window_text_with_mnemonic(lang, "report")));
    report_button_->setToolTip(tr("report_tip"));
    find_field_->setPlaceholderText(tr("find_placeholder"));
    filter_box_->setToolTip(tr("filter_tip"));
    for (const auto& [index, key] :
         {std::pair{StatusFilter::all, "filter_all"}, std::pair{StatusFilter::errors, "filter_errors"},
          std::pair{StatusFilter::ambiguous, "filter_ambiguous"}})
        filter_box_->setItemText(static_cast<int>(index), tr(key));
    extended_label_->setText(tr("extended_on"));
    extended_label_->setToolTip(tr("extended_tip"));
    input_text_->setAccessibleName(tr("a11y_editor"));
    table_->setAccessibleName(tr("a11y_table"));
    logo_label_->setAccessibleName(tr("a11y_logo"));
    progress_bar_->setAccessibleName(tr("a11y_progress"));
    status_label_->setAccessibleName(tr("a11y_status"));
    count_label_->setAccessibleName(tr("a11y_counts"));
    find_field_->setAccessibleName(tr("find_placeholder"));
    filter_box_->setAccessibleName(tr("filter_tip"));
    if (job_) show_progress();
    input_text_->setPlaceholderText(tr("placeholder"));
    refresh_tree();  // the headings follow the language with the cells
    // The status sentence is made anew in the new language.
    if (!status_) set_status_key("ready");
    set_status(status_);
    update_counts();
}

void OrvelApp::use_qt_translations() {
    // Qt's own texts (the file dialog, message box buttons, the editor's context menu, key names) in the
    // window's language; English is Qt's own.
    QCoreApplication::removeTranslator(qt_translator_);
    if (lang == mpc_io::Language::de &&
        (!qt_translator_->isEmpty() ||
         qt_translator_->load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))) {
        QCoreApplication::installTranslator(qt_translator_);
    }
}

void OrvelApp::set_language(mpc_io::Language wanted) {
    if (wanted == lang) return;
    const bool placeholder_was_showing = placeholder_active_;
    lang = wanted;
    use_qt_translations();
    build_menu();
    apply_language();
    if (placeholder_was_showing) reset_placeholder(true);
}

void OrvelApp::set_extended_rules(bool on) {
    conversion_.rules = on ? mpc_packed::RuleSet::extended : mpc_packed::RuleSet::standard;
    if (extended_action_ != nullptr && extended_action_->isChecked() != on) extended_action_->setChecked(on);
    extended_label_->setVisible(on);
}

// --- The editor --------------------------------------------------------------------------------------------------

QTextDocument* OrvelApp::new_document() {
    // Owned by the editor widget, not by its text control, which would delete a document it is given away from.
    auto* document = new QTextDocument(input_text_);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(input_text_->font());
    return document;
}

void OrvelApp::drop_document(QTextDocument* document) {
    if (document == nullptr) return;
    if (document->blockCount() <= FREE_AT_ONCE_LINES) {
        delete document;
        return;
    }
    // A document of a million lines takes a noticeable moment to free: a worker does it, once the document
    // belongs to no thread and so may be deleted from any.
    document->setParent(nullptr);
    document->moveToThread(nullptr);
    job_threads()->start([document] {
        delete document;
        return_free_memory();
    });
}

void OrvelApp::swap_document(QTextDocument* next, bool keep_for_undo) {
    QTextDocument* old = input_text_->document();
    input_text_->setDocument(next);
    if (previous_document_ != nullptr && previous_document_ != old) drop_document(previous_document_);
    previous_document_ = nullptr;
    if (keep_for_undo && !old->isEmpty() && old->blockCount() <= KEEP_FOR_UNDO_LINES) {
        previous_document_ = old;
    } else {
        drop_document(old);
    }
}

bool OrvelApp::undo_replacement() {
    if (previous_document_ == nullptr || input_text_->document()->isUndoAvailable() || filling_input()) return false;
    QTextDocument* previous = previous_document_;
    previous_document_ = nullptr;
    swap_document(previous, false);
    filled_lines_.reset();
    QTextCursor end(previous);
    end.movePosition(QTextCursor::End);
    input_text_->setTextCursor(end);
    placeholder_active_ = false;
    return true;
}

void OrvelApp::reset_placeholder(bool force) {
    QTextDocument* document = input_text_->document();
    if (!force) {
        // A long document is not read back for this: a hundred thousand blank lines are no one's input.
        if (document->blockCount() > FREE_AT_ONCE_LINES) return;
        if (!mpc_packed::trim(utf8(document->toPlainText())).empty()) return;
    }
    if (filling_input()) {
        fill_.reset();
        input_text_->setReadOnly(false);
        input_frame_->setTitle(tr("input"));
    }
    filled_lines_.reset();
    // Qt draws the grey placeholder itself while the editor is empty; whatever it held stays for Ctrl+Z.
    if (!document->isEmpty()) swap_document(new_document(), true);
    input_text_->setPlaceholderText(tr("placeholder"));
    placeholder_active_ = true;
    update_enabled();
}

void OrvelApp::clear_placeholder() {
    // The editor is empty while the placeholder shows: there is nothing to remove, and typed text never goes.
    placeholder_active_ = false;
}

void OrvelApp::refresh_tree() {
    model_->set_language(lang);
}

std::vector<std::string> OrvelApp::input_lines() const {
    if (placeholder_active_) return {};
    // Lines still on their way into the editor count as if they were there.
    if (editor_holds_filled_lines()) {
        std::vector<std::string> lines;
        lines.reserve(filled_lines_->size());
        for (const std::string_view line : filled_lines_->lines()) {
            const std::string_view trimmed = filled_lines_trimmed_ ? line : mpc_packed::trim(line);
            if (filled_lines_trimmed_ || !trimmed.empty()) lines.emplace_back(trimmed);
        }
        return lines;
    }
    return non_blank_lines(utf8(input_text_->toPlainText()));
}

bool OrvelApp::editor_holds_filled_lines() const {
    return filled_lines_ && (filling_input() || input_text_->document()->revision() == filled_revision_);
}

namespace {
// Lines put into the editor at once; longer lists go in steps of a few milliseconds each, between which the
// event loop runs, so that the window answers while a million lines arrive.
constexpr std::size_t FILL_AT_ONCE = 2'000;
constexpr std::size_t FILL_CHUNK = 500;
constexpr qint64 FILL_SLICE_MS = 20;

// Lines [begin, end) as the editor's text: each followed by a line feed, or (verbatim) a line feed between
// lines only, so that a text cut at its line feeds comes back exactly.
QString joined_lines(const LineStore& lines, std::size_t begin, std::size_t end, bool trimmed) {
    end = std::min(end, lines.size());
    std::string text;
    for (std::size_t i = begin; i < end; ++i) {
        text.append(lines[i]);
        if (trimmed || i + 1 < lines.size()) text += '\n';
    }
    return QString::fromStdString(text);
}
}  // namespace

void OrvelApp::replace_input(LineStore lines, bool trimmed, qsizetype cursor_at) {
    if (filling_input()) finish_fill();
    placeholder_active_ = false;
    filled_lines_ = std::make_shared<const LineStore>(std::move(lines));
    filled_lines_trimmed_ = trimmed;
    auto fill = std::make_unique<Fill>();
    fill->document = new_document();
    fill->document->setUndoRedoEnabled(false);
    fill->cursor = QTextCursor(fill->document);
    fill->next = std::min(filled_lines_->size(), FILL_AT_ONCE);
    fill->cursor_at = cursor_at;
    fill->cursor.insertText(joined_lines(*filled_lines_, 0, fill->next, trimmed));
    // What the editor held before stays for Ctrl+Z, when it is small enough to keep.
    swap_document(fill->document, true);
    fill_ = std::move(fill);
    if (fill_->next >= filled_lines_->size()) return finish_fill();
    input_text_->setReadOnly(true);
    QTimer::singleShot(0, this, &OrvelApp::fill_step);
}

void OrvelApp::fill_step() {
    if (!filling_input()) return;
    QElapsedTimer slice;
    slice.start();
    while (fill_->next < filled_lines_->size() && slice.elapsed() < FILL_SLICE_MS) {
        const std::size_t end = std::min(filled_lines_->size(), fill_->next + FILL_CHUNK);
        fill_->cursor.insertText(joined_lines(*filled_lines_, fill_->next, end, filled_lines_trimmed_));
        fill_->next = end;
    }
    if (fill_->next >= filled_lines_->size()) return finish_fill();
    const auto percent = static_cast<int>(100 * fill_->next / filled_lines_->size());
    input_frame_->setTitle(tr("input") + QString(" … %1 %").arg(percent));
    QTimer::singleShot(0, this, &OrvelApp::fill_step);
}

void OrvelApp::finish_fill() {
    if (!fill_) return;
    const std::unique_ptr<Fill> fill = std::move(fill_);
    if (fill->next < filled_lines_->size())
        fill->cursor.insertText(joined_lines(*filled_lines_, fill->next, filled_lines_->size(), filled_lines_trimmed_));
    fill->document->setUndoRedoEnabled(true);
    if (fill->cursor_at >= 0) {
        QTextCursor cursor(fill->document);
        cursor.setPosition(std::min<qsizetype>(fill->cursor_at, fill->document->characterCount() - 1));
        input_text_->setTextCursor(cursor);
    }
    filled_revision_ = fill->document->revision();
    input_frame_->setTitle(tr("input"));
    update_enabled();
}

bool OrvelApp::large_edit(Edit edit, const QString& typed) {
    if (input_text_->isReadOnly()) return false;
    const QTextCursor cursor = input_text_->textCursor();
    const qsizetype start = cursor.selectionStart();
    const qsizetype end = cursor.selectionEnd();
    const bool large_selection = end - start > LARGE_EDIT_CHARACTERS;
    QString inserted = typed;
    if (edit == Edit::paste) {
        inserted = QApplication::clipboard()->text();
        if (inserted.size() <= LARGE_EDIT_CHARACTERS && !large_selection) return false;
    } else if (!large_selection) {
        return false;
    }
    // All of it replaced: nothing of the old text is needed but what is cut.
    if (start == 0 && end == input_text_->document()->characterCount() - 1 && edit != Edit::copy && edit != Edit::cut) {
        replace_input(verbatim_lines(inserted), false, inserted.size());
        return true;
    }
    // The document's text in one piece is quick; the editor's own selection text and removal are not.
    const QString text = input_text_->document()->toPlainText();
    if (edit == Edit::copy || edit == Edit::cut) QApplication::clipboard()->setText(text.mid(start, end - start));
    if (edit == Edit::copy) return true;
    replace_input(verbatim_lines(text.left(start) + inserted + text.mid(end)), false, start + inserted.size());
    return true;
}

bool OrvelApp::large_edit(const QKeyEvent* key) {
    if (key->matches(QKeySequence::Copy)) return large_edit(Edit::copy);
    if (key->matches(QKeySequence::Cut)) return large_edit(Edit::cut);
    if (key->matches(QKeySequence::Paste)) return large_edit(Edit::paste);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && modifiers == Qt::NoModifier)
        return large_edit(Edit::erase);
    if (!key->text().isEmpty() && key->text().front().isPrint() && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier)
        return large_edit(Edit::type, key->text());
    return false;
}

QMenu* OrvelApp::editor_menu() {
    // The editor's own menu, in the window's language through Qt's translations; its edits take the same ways
    // as the keys, so that a large selection or paste never freezes the window from here either.
    QMenu* menu = input_text_->createStandardContextMenu();
    const auto reroute = [this, menu](const char* name, std::function<void()> action) {
        if (auto* entry = menu->findChild<QAction*>(name)) {
            entry->disconnect();
            connect(entry, &QAction::triggered, this, [this, action = std::move(action)] { guarded(action); });
        }
    };
    reroute("edit-undo", [this] {
        if (!undo_replacement()) input_text_->undo();
    });
    reroute("edit-cut", [this] {
        if (!large_edit(Edit::cut)) input_text_->cut();
    });
    reroute("edit-copy", [this] {
        if (!large_edit(Edit::copy)) input_text_->copy();
    });
    reroute("edit-paste", [this] {
        if (!large_edit(Edit::paste)) input_text_->paste();
    });
    reroute("edit-delete", [this] {
        if (!large_edit(Edit::erase)) input_text_->textCursor().removeSelectedText();
    });
    // Undo is offered whenever Ctrl+Z would bring something back.
    if (auto* undo = menu->findChild<QAction*>("edit-undo"))
        undo->setEnabled(undo->isEnabled() || (previous_document_ != nullptr && !input_text_->isReadOnly()));
    return menu;
}

// --- Status and counts -------------------------------------------------------------------------------------------

void OrvelApp::set_status(std::function<QString()> text) {
    status_ = std::move(text);
    static_cast<ElidedLabel*>(status_label_)->set_full_text(status_text());
}

void OrvelApp::set_status_key(std::string_view key) {
    set_status([this, key = std::string(key)] { return tr(key); });
}

void OrvelApp::update_counts() {
    if (count_label_ == nullptr) return;
    const std::size_t shown = model_->shown_count();
    const std::size_t total = model_->results().size();
    std::string text = shown == total ? fill(plural_text(lang, "rows_count", total), {{"rows", grouped(total, lang)}})
                                      : fill(window_text(lang, "rows_filtered"),
                                             {{"rows", grouped(shown, lang)}, {"total", grouped(total, lang)}});
    // The selection's rows from its ranges: a million selected rows are not listed one by one.
    std::size_t selected = 0;
    for (const QItemSelectionRange& range : table_->selectionModel()->selection())
        selected += static_cast<std::size_t>(range.bottom() - range.top() + 1);
    if (selected > 0) text += fill(window_text(lang, "rows_selected"), {{"selected", grouped(selected, lang)}});
    count_label_->setText(QString::fromStdString(text));
}

// --- Actions -----------------------------------------------------------------------------------------------------

void OrvelApp::convert_input() {
    if (busy()) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    // The table no longer shows what the last load found: its report goes with it.
    last_reports_.clear();
    update_enabled();
    const bool filled = !placeholder_active_ && editor_holds_filled_lines();
    const std::size_t line_count =
        filled ? filled_lines_->size() : static_cast<std::size_t>(input_text_->document()->blockCount());
    if (placeholder_active_ || line_count <= CONVERT_AT_ONCE) {
        const std::vector<std::string> lines = input_lines();
        set_results(mpc_io::convert_designations(lines, conversion_));
        show_conversion(lines.size());
        return;
    }
    // A long input: at most the copy of the text is made here (none when the editor holds the lines a load put
    // there); splitting, de-duplicating and converting run on the worker, and the table shows the input as it was
    // when Convert was pressed.
    struct Converted {
        QString text;
        std::shared_ptr<const LineStore> lines;
        bool trimmed = true;
        std::vector<mpc_packed::ConversionResult> results;
        std::size_t line_count = 0;
    };
    auto converted = std::make_shared<Converted>();
    if (filled) {
        converted->lines = filled_lines_;
        converted->trimmed = filled_lines_trimmed_;
    } else {
        converted->text = input_text_->toPlainText();
    }
    start_job([this] { return tr("converting"); }, false,
              [converted, conversion = conversion_](JobProgress& progress) {
                  std::vector<std::string> unique;
                  if (!converted->lines) {
                      const std::vector<std::string> lines = non_blank_lines(utf8(std::exchange(converted->text, {})));
                      converted->line_count = lines.size();
                      unique = mpc_io::unique_preserve(lines);
                  } else if (converted->trimmed) {
                      converted->line_count = converted->lines->size();
                      unique = mpc_io::unique_preserve(converted->lines->lines());
                  } else {
                      // Views of the held lines: the editor's text is not copied for this.
                      std::vector<std::string_view> lines;
                      for (const std::string_view line : converted->lines->lines()) {
                          const std::string_view trimmed = mpc_packed::trim(line);
                          if (!trimmed.empty()) lines.push_back(trimmed);
                      }
                      converted->line_count = lines.size();
                      unique = mpc_io::unique_preserve(lines);
                  }
                  converted->lines.reset();
                  converted->results = convert_in_steps(unique, conversion, progress);
              },
              [this, converted] {
                  set_results(std::move(converted->results));
                  show_conversion(converted->line_count);
              });
}

void OrvelApp::show_conversion(std::size_t lines) {
    const auto& results = model_->results();
    const auto ok = static_cast<std::size_t>(std::ranges::count_if(results, &mpc_packed::ConversionResult::ok));
    const std::size_t total = results.size();
    set_status([this, total, ok, lines] {
        std::string status = fill(plural_text(lang, "converted", total),
                                  {{"total", number(total)}, {"ok", number(ok)}, {"errors", number(total - ok)}});
        // Lines that repeat an earlier one are converted once; say how many there were.
        if (lines > total) {
            status += fill(plural_text(lang, "repeats_dropped", lines - total), {{"repeats", number(lines - total)}});
        }
        return QString::fromStdString(status);
    });
}

void OrvelApp::insert_examples() {
    if (busy()) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    replace_input(LineStore(EXAMPLE_LINES), true);
    convert_input();
}

void OrvelApp::load_file() {
    if (busy()) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    const QString filters = "MPC/ADES/Text (" + qstring(IMPORT_PATTERNS) + ");;" + tr("all_files") + " (*)";
    const QStringList paths =
        dialogs_.open_files(this, tr("load_file"), filters, settings().value("last_folder").toString());
    if (!paths.isEmpty()) load_paths(paths);
}

bool OrvelApp::load_path(const QString& path) {
    return load_paths({path});
}

bool OrvelApp::load_paths(const QStringList& paths) {
    if (busy()) {
        dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
        return false;
    }
    if (paths.isEmpty()) return false;
    struct Files {
        std::vector<fs::path> paths;
        QStringList names;
        std::vector<LoadReport> reports;
        LineStore designations;
        std::vector<mpc_packed::ConversionResult> results;
        std::atomic<int> current{0};  // the file being read, for a failure's message
    };
    auto files = std::make_shared<Files>();
    for (const QString& path : paths) {
        files->paths.push_back(local_path(path));
        files->names << QFileInfo(path).fileName();
    }
    start_job(
        [this, name = files->names.front()] {
            return QString::fromStdString(fill(window_text(lang, "loading"), {{"name", utf8(name)}}));
        },
        true,
        [files, loader = loader_, conversion = conversion_](JobProgress& progress) {
            // One file after another into one table: a designation already there from an earlier file is not
            // shown twice.
            std::unordered_set<std::string> seen;
            for (std::size_t i = 0; i < files->paths.size(); ++i) {
                files->current = static_cast<int>(i);
                Loaded loaded = loader(files->paths[i], conversion, progress);
                files->reports.push_back(LoadReport{files->names[static_cast<qsizetype>(i)], std::move(loaded.report),
                                                    std::move(loaded.rejected)});
                if (files->paths.size() == 1) {
                    files->designations = LineStore(std::exchange(loaded.designations, {}));
                    files->results = std::move(loaded.results);
                    break;
                }
                for (mpc_packed::ConversionResult& result : loaded.results) {
                    if (!seen.insert(result.input_text).second) continue;
                    files->designations.push_back(result.input_text);
                    files->results.push_back(std::move(result));
                }
            }
            files->designations.shrink_to_fit();
            // What reading and converting freed stays with the process otherwise, beside the editor's document
            // that is about to be filled.
            return_free_memory();
        },
        [this, files, paths] {
            last_reports_ = std::move(files->reports);
            last_loaded_name_ = files->names.back();
            replace_input(std::move(files->designations), true);
            set_results(std::move(files->results));
            if (last_reports_.size() == 1) {
                set_status([this, name = files->names.front()] {
                    return QString::fromStdString(
                        fill(window_text(lang, "loaded_report"),
                             {{"name", utf8(name)},
                              {"report", last_reports_.empty() ? "" : last_reports_[0].report.summary(lang)}}));
                });
            } else {
                set_status([this, names = files->names.join(", "), count = model_->results().size()] {
                    return QString::fromStdString(
                        fill(window_text(lang, "loaded_many"),
                             {{"count", number(static_cast<std::uint64_t>(last_reports_.size()))},
                              {"names", utf8(names)},
                              {"designations", number(count)}}));
                });
            }
            remember_loaded(paths);
            update_enabled();
        });
    // A failure names the file it happened in.
    job_->file_name = [files] { return files->names[files->current]; };
    return true;
}

// --- Jobs --------------------------------------------------------------------------------------------------------

void OrvelApp::start_job(std::function<QString()> status, bool locks_editor, std::function<void(JobProgress&)> work,
                         std::function<void()> done) {
    job_ = std::make_unique<Job>();
    job_->status_before = status_;
    job_->locks_editor = locks_editor;
    job_->done = std::move(done);
    job_->watcher = new QFutureWatcher<void>(this);
    // The worker holds the shared state, not the window: a job abandoned by Cancel ends on its own.
    job_->watcher->setFuture(QtConcurrent::run(job_threads(), [shared = job_->shared, work = std::move(work)] {
        try {
            work(shared->progress);
        } catch (...) {
            shared->error = std::current_exception();
        }
    }));
    connect(job_->watcher, &QFutureWatcher<void>::finished, this, &OrvelApp::finish_job);
    set_status(std::move(status));
    progress_timer_->start();
    update_enabled();
}

void OrvelApp::finish_job() {
    if (!job_) return;
    const std::unique_ptr<Job> job = std::move(job_);
    end_job();
    job->watcher->deleteLater();
    if (const std::exception_ptr error = job->shared->error) {
        set_status(job->status_before);
        try {
            std::rethrow_exception(error);
        } catch (const mpc_io::ImportCancelled&) {
            return;  // asked to stop: the window stays as it was
        } catch (...) {
        }
        return warn_failed(job->file_name ? job->file_name() : QString(), error,
                           job->exports ? "export_failed" : "load_failed");
    }
    guarded(job->done);
}

void OrvelApp::cancel_job() {
    if (!job_) return;
    // An export that has just taken its target's place is done, not cancelled: the window says so.
    if (job_->exports && job_->watcher->isFinished()) return finish_job();
    const std::unique_ptr<Job> job = std::move(job_);
    job->shared->progress.cancel = true;
    // Its result, should it still come, goes nowhere; an export still writing removes its file when it ends.
    job->watcher->disconnect(this);
    if (job->exports && !job->watcher->isFinished()) abandoned_exports().push_back(job->watcher->future());
    job->watcher->deleteLater();
    end_job();
    set_status_key("cancelled");
}

void OrvelApp::wait_for_job() {
    while (job_)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void OrvelApp::end_job() {
    progress_timer_->stop();
    progress_bar_->hide();
    cancel_button_->hide();
    update_enabled();
}

void OrvelApp::show_progress() {
    if (!job_) return;
    const JobProgress& progress = job_->shared->progress;
    const std::uint64_t rows_total = progress.rows_total;
    const std::uint64_t bytes_total = progress.bytes_total;
    QString text;
    if (job_->activity) {
        progress_bar_->setRange(0, 0);
        text = job_->activity();
    } else if (job_->exports) {
        progress_bar_->setRange(0, 0);
        text = QString::fromStdString(
            fill(window_text(lang, "progress_written"), {{"done", megabytes(progress.bytes_done, lang)}}));
    } else if (rows_total > 0) {
        const std::uint64_t rows_done = progress.rows_done;
        progress_bar_->setRange(0, 1000);
        progress_bar_->setValue(static_cast<int>(1000 * std::min(rows_done, rows_total) / rows_total));
        text = QString::fromStdString(fill(window_text(lang, "progress_rows"),
                                           {{"done", grouped(rows_done, lang)}, {"total", grouped(rows_total, lang)}}));
    } else if (bytes_total > 0) {
        const std::uint64_t bytes_done = std::min<std::uint64_t>(progress.bytes_done, bytes_total);
        progress_bar_->setRange(0, 1000);
        progress_bar_->setValue(static_cast<int>(1000 * bytes_done / bytes_total));
        text = QString::fromStdString(
            fill(window_text(lang, "progress_bytes"),
                 {{"done", megabytes(bytes_done, lang)}, {"total", megabytes(bytes_total, lang)}}));
    } else {
        // No size to count against (a pipe, a file still opening): the bar runs, and says how much was read.
        progress_bar_->setRange(0, 0);
        text = QString::fromStdString(
            fill(window_text(lang, "progress_read"), {{"done", megabytes(progress.bytes_done, lang)}}));
    }
    // The bar's format is a template of its own, where "%" is special. A running bar without a size shows no
    // text in most styles: its tool tip has it.
    progress_bar_->setFormat(QString(text).replace('%', "%%"));
    progress_bar_->setToolTip(text);
    progress_bar_->show();
    cancel_button_->show();
}

void OrvelApp::update_enabled() {
    if (convert_action_ == nullptr) return;  // still being built
    const bool idle = !job_;
    for (const Button which : {Button::convert, Button::examples, Button::clear, Button::export_})
        button(which)->setEnabled(idle);
    load_action_->setEnabled(idle);
    convert_action_->setEnabled(idle);
    recent_menu_->setEnabled(idle);
    report_action_->setEnabled(idle && !last_reports_.empty());
    report_button_->setEnabled(idle && !last_reports_.empty());
    cancel_key_->setEnabled(!idle);
    input_text_->setReadOnly(filling_input() || (job_ && job_->locks_editor));
}

void OrvelApp::set_results(std::vector<mpc_packed::ConversionResult> converted) {
    std::shared_ptr<const Results> old = model_->set_results(std::move(converted));
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Freeing a long list of results takes a noticeable moment: a worker does it (or the job still reading it,
    // when it lets go).
    if (old->size() > SORT_AT_ONCE) {
        job_threads()->start([old = std::move(old)]() mutable {
            old.reset();
            return_free_memory();
        });
    }
}

// --- Failures ----------------------------------------------------------------------------------------------------

std::string OrvelApp::reason_of(std::exception_ptr error) const {
    try {
        std::rethrow_exception(error);
    } catch (const mpc_io::ImportError& failure) {
        return failure.message(lang);
    } catch (const std::filesystem::filesystem_error& failure) {
        return failure.code().message();
    } catch (const std::system_error& failure) {
        return failure.code().message();
    } catch (const std::bad_alloc&) {
        return window_text(lang, "out_of_memory");
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return window_text(lang, "unknown_error");
    }
}

void OrvelApp::warn_failed(const QString& file_name, std::exception_ptr error, std::string_view template_key) {
    const std::string reason = reason_of(error);
    const std::string text =
        file_name.isEmpty() ? fill(window_text(lang, "action_failed"), {{"reason", reason}})
                            : fill(window_text(lang, template_key), {{"name", utf8(file_name)}, {"reason", reason}});
    dialogs_.warning(this, qstring(app_info::APP_NAME), QString::fromStdString(text));
}

void OrvelApp::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        // Showing the box may fail as well (memory may still be short); the window lives on either way.
        try {
            warn_failed({}, std::current_exception(), {});
        } catch (...) {
        }
    }
}

// --- Actions -----------------------------------------------------------------------------------------------------

void OrvelApp::clear_all() {
    if (busy()) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    last_reports_.clear();
    set_results({});
    set_status_key("ready");
    reset_placeholder(true);
    // Whoever clears wants to type anew: the keys go to the editor, also after Alt+L moved them to the button.
    if (isActiveWindow()) input_text_->setFocus(Qt::OtherFocusReason);
}

void OrvelApp::sort_by(const std::string& column) {
    const auto& columns = mpc_io::output_columns(lang);
    const auto position = std::ranges::find(columns, column);
    if (position != columns.end()) sort_by_column(static_cast<Column>(position - columns.begin()));
}

void OrvelApp::sort_by_column(Column column) {
    if (busy()) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    const int section = static_cast<int>(column);
    QHeaderView* header = table_->horizontalHeader();
    // The header's indicator is the sort state: the sorted column alternates, any other starts descending.
    const bool descending =
        header->sortIndicatorSection() != section || header->sortIndicatorOrder() == Qt::AscendingOrder;
    const auto show_sorted = [this, section, descending](std::vector<std::uint32_t> order) {
        model_->set_order(std::move(order));
        table_->horizontalHeader()->setSortIndicator(section, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    };
    const std::size_t index = column_index(column);
    if (model_->results().size() <= SORT_AT_ONCE)
        return show_sorted(sorted_order(model_->results(), model_->order(), index, lang, descending));
    // A long list sorts on the worker, which holds the results as they are; the table keeps its order until the
    // new one is complete.
    auto order = std::make_shared<std::vector<std::uint32_t>>();
    start_job(
        [this, index] {
            return QString::fromStdString(
                fill(window_text(lang, "sorting"), {{"column", std::string(mpc_io::output_columns(lang)[index])}}));
        },
        false,
        [order, rows = model_->shared_results(), shown = model_->order(), index, language = lang,
         descending](JobProgress& progress) {
            *order = sorted_order(*rows, shown, index, language, descending, &progress.cancel);
        },
        [this, order, show_sorted, before = status_] {
            show_sorted(std::move(*order));
            set_status(before);
        });
    job_->activity = status_;
}

void OrvelApp::copy_text(const QString& text, std::function<QString()> status) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    set_status(std::move(status));
}

void OrvelApp::copy_rows() {
    if (table_->selectionModel()->hasSelection()) return copy_selected_rows();
    copy_table();
}

void OrvelApp::copy_table() {
    const std::size_t count = model_->shown_count();
    // An empty table has nothing for the clipboard; what it held stays.
    if (count == 0) return set_status_key("no_rows");
    std::string text;
    mpc_io::append_tab_separated(
        text, mpc_io::output_columns(lang), count,
        [&](std::string& to, std::size_t row, std::size_t column) {
            mpc_io::append_cell_text(to, model_->shown(row), column, lang);
        },
        "\n", [](std::string&) {});
    copy_text(QString::fromStdString(text), [this, count] {
        return QString::fromStdString(fill(plural_text(lang, "copied", count), {{"count", number(count)}}));
    });
}

void OrvelApp::copy_selected_rows() {
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : table_->selectionModel()->selection())
        ranges.emplace_back(range.top(), range.bottom());
    if (ranges.empty()) {
        const int current = table_->currentIndex().row();
        if (current < 0) return copy_table();
        ranges.emplace_back(current, current);
    }
    std::ranges::sort(ranges);
    // The rows in the order shown, without headings, as a spreadsheet copies cells; each row once.
    std::string text;
    std::size_t count = 0;
    int next = 0;
    for (const auto& [top, bottom] : ranges) {
        for (int row = std::max(top, next); row <= bottom; ++row) {
            mpc_io::append_tab_separated_row(
                text, COLUMN_COUNT,
                [&](std::string& to, std::size_t column) {
                    mpc_io::append_cell_text(to, model_->shown(static_cast<std::size_t>(row)), column, lang);
                },
                "\n");
            ++count;
        }
        next = std::max(next, bottom + 1);
    }
    copy_text(QString::fromStdString(text), [this, count] {
        return QString::fromStdString(fill(plural_text(lang, "copied", count), {{"count", number(count)}}));
    });
}

void OrvelApp::copy_cell(const QModelIndex& index) {
    if (!index.isValid()) return;
    copy_text(model_->data(index).toString(), [this] {
        return QString::fromStdString(fill(plural_text(lang, "copied_values", 1), {{"count", "1"}}));
    });
}

void OrvelApp::copy_column(Column column) {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : table_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::ranges::sort(rows);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty()) {
        rows.resize(model_->shown_count());
        std::iota(rows.begin(), rows.end(), 0);
    }
    if (rows.empty()) return set_status_key("no_rows");
    std::string text;
    for (const int row : rows) {
        mpc_io::append_cell_text(text, model_->shown(static_cast<std::size_t>(row)), column_index(column), lang);
        text += '\n';
    }
    copy_text(QString::fromStdString(text), [this, count = rows.size()] {
        return QString::fromStdString(fill(plural_text(lang, "copied_values", count), {{"count", number(count)}}));
    });
}

QMenu* OrvelApp::table_menu(QPoint at) {
    auto* menu = new QMenu(this);
    const QModelIndex index = table_->indexAt(at);
    const auto column = static_cast<Column>(std::max(index.column(), 0));
    menu->addAction(tr("copy_cell"), this, [this, index] { guarded([this, index] { copy_cell(index); }); })
        ->setEnabled(index.isValid());
    menu->addAction(tr("copy_row"), this,
                    [this, index] {
                        guarded([this, index] {
                            // The row under the pointer joins the selection, as in every table that copies what is
                            // marked.
                            if (index.isValid() && !table_->selectionModel()->isRowSelected(index.row(), {}))
                                table_->selectRow(index.row());
                            copy_selected_rows();
                        });
                    })
        ->setEnabled(index.isValid());
    menu->addAction(tr("copy_column"), this, [this, column] { guarded([this, column] { copy_column(column); }); })
        ->setEnabled(index.isValid());
    menu->addAction(tr("copy_output"), this, [this] { guarded([this] { copy_column(Column::output); }); })
        ->setEnabled(model_->shown_count() > 0);
    menu->addSeparator();
    menu->addAction(tr("copy"), this, [this] { guarded([this] { copy_table(); }); });
    return menu;
}

namespace {
// The first row from `start` on, wrapping round, of the `count` rows shown whose cells hold `text` case-folded:
// `positions` gives each row's result (empty: the results as they stand). Throws mpc_io::ImportCancelled when
// `cancel` becomes true.
std::optional<std::size_t> find_row(const Results& results, std::span<const std::uint32_t> positions, std::size_t count,
                                    std::size_t start, const QString& text, mpc_io::Language lang,
                                    const std::atomic<bool>* cancel) {
    constexpr std::size_t CANCEL_STEP = 16'384;
    std::string cell;
    for (std::size_t step = 0; step < count; ++step) {
        if (step % CANCEL_STEP == 0 && cancel != nullptr && *cancel) throw mpc_io::ImportCancelled();
        const std::size_t row = (start + step) % count;
        const mpc_packed::ConversionResult& result = results[positions.empty() ? row : positions[row]];
        for (std::size_t column = 0; column < COLUMN_COUNT; ++column) {
            cell.clear();
            mpc_io::append_cell_text(cell, result, column, lang);
            if (QString::fromStdString(cell).contains(text, Qt::CaseInsensitive)) return row;
        }
    }
    return std::nullopt;
}
}  // namespace

bool OrvelApp::find_next(const QString& text) {
    if (text.isEmpty()) return false;
    if (busy()) {
        dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
        return false;
    }
    const std::size_t count = model_->shown_count();
    const std::size_t start =
        table_->currentIndex().isValid() ? static_cast<std::size_t>(table_->currentIndex().row()) + 1 : 0;
    const auto show_found = [this, text](std::optional<std::size_t> found) {
        if (!found) {
            set_status([this, text] {
                return QString::fromStdString(fill(window_text(lang, "not_found"), {{"text", utf8(text)}}));
            });
            return false;
        }
        const QModelIndex cell = model_->index(static_cast<int>(*found), 0);
        table_->setCurrentIndex(cell);
        table_->selectRow(cell.row());
        table_->scrollTo(cell);
        set_status([this, row = *found] {
            return QString::fromStdString(fill(window_text(lang, "found"), {{"row", grouped(row + 1, lang)}}));
        });
        return true;
    };
    if (count <= SORT_AT_ONCE)
        return show_found(find_row(model_->results(), model_->shown_positions(), count, start, text, lang, nullptr));
    // A long table is searched on the worker, over the results as they stand now.
    auto found = std::make_shared<std::optional<std::size_t>>();
    start_job(
        [this, text] {
            return QString::fromStdString(fill(window_text(lang, "searching"), {{"text", utf8(text)}}));
        },
        false,
        [found, rows = model_->shared_results(), positions = model_->shown_positions(), count, start, text,
         language = lang](JobProgress& progress) {
            *found = find_row(*rows, positions, count, start, text, language, &progress.cancel);
        },
        [found, show_found] { show_found(*found); });
    job_->activity = status_;
    return false;
}

void OrvelApp::set_status_filter(StatusFilter filter) {
    model_->set_filter(filter);
    if (filter_box_->currentIndex() != static_cast<int>(filter)) filter_box_->setCurrentIndex(static_cast<int>(filter));
    update_counts();
}

void OrvelApp::export_rows() {
    if (model_->shown_count() == 0) {
        dialogs_.information(this, qstring(app_info::APP_NAME), tr("no_rows"));
        return;
    }
    if (busy()) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    const QString filters =
        "CSV (*.csv);;Text (*.txt);;JSON (*.json);;XML (*.xml);;OpenDocument Spreadsheet (*.ods);;Excel HTML (*.xls)";
    // The dialog starts in the folder of the last export (the import's folder may be one the user cannot write)
    // with a name made from the last loaded file.
    QString folder = settings().value("export_folder").toString();
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString base = last_loaded_name_.isEmpty() ? qstring(app_info::APP_ID).toLower()
                                                     : QFileInfo(last_loaded_name_).completeBaseName();
    const QString proposed = QDir(folder).filePath(base + "_" + tr("export_name") + ".csv");
    QString path = dialogs_.save_file(this, tr("export"), filters, "csv", proposed);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith('.')) path += ".csv";
    // The file holds what the table shows, in its order; a sorted or filtered table is put in that order on the
    // worker, while the table goes on showing the results it holds.
    std::shared_ptr<const Results> rows = model_->shared_results();
    std::vector<std::uint32_t> positions = model_->shown_positions();
    const fs::path target = local_path(path);
    const QString name = QFileInfo(path).fileName();
    start_job(
        [this, name] {
            return QString::fromStdString(fill(window_text(lang, "exporting"), {{"name", utf8(name)}}));
        },
        false,
        [rows, positions = std::move(positions), target, language = lang, exporter = exporter_](JobProgress& progress) {
            if (positions.empty()) return exporter(target, *rows, language, progress);
            Results shown;
            shown.reserve(positions.size());
            for (const std::uint32_t position : positions)
                shown.push_back((*rows)[position]);
            exporter(target, shown, language, progress);
        },
        [this, path] {
            settings().setValue("export_folder", QFileInfo(path).absolutePath());
            set_status([this, full = QFileInfo(path).absoluteFilePath()] {
                return QString::fromStdString(fill(window_text(lang, "saved"), {{"path", utf8(full)}}));
            });
        });
    job_->file_name = [name] { return name; };
    job_->exports = true;
}

void OrvelApp::show_help() {
    dialogs_.information(this, tr("help"), tr("help_text"));
}

QString OrvelApp::report_text() const {
    if (last_reports_.empty()) return tr("report_none");
    std::string text;
    for (const LoadReport& loaded : last_reports_) {
        if (!text.empty()) text += "\n\n";
        const mpc_io::ImportReport& report = loaded.report;
        text += fill(window_text(lang, "report_body"), {{"name", utf8(loaded.name)},
                                                        {"format", std::string(report.format_name(lang))},
                                                        {"rows_read", number(report.rows_read)},
                                                        {"candidates", number(report.candidates_found)},
                                                        {"recognized", number(report.recognized_count)},
                                                        {"duplicates", number(report.duplicates_removed)},
                                                        {"rejected", number(report.rejected_count)}});
        const auto& rejected = loaded.rejected;
        if (!rejected.empty()) text += "\n\n" + window_text(lang, "report_rejected");
        for (const mpc_io::RejectedCandidate& candidate : rejected) {
            text += '\n';
            text += candidate.line == 0 ? candidate.text
                                        : fill(window_text(lang, "report_line"),
                                               {{"line", number(candidate.line)}, {"text", candidate.text}});
            // The import shows a candidate too long to be a designation by its first 64 characters and "…".
            if (candidate.text.ends_with("…") && QString::fromStdString(candidate.text).size() == 65 &&
                candidate.text.find(' ') == std::string::npos) {
                text +=
                    fill(window_text(lang, "report_too_long"), {{"limit", number(mpc_io::MAX_CANDIDATE_BYTES / 1024)}});
            }
        }
        if (report.rejected_count > rejected.size()) {
            text += "\n" + fill(window_text(lang, "report_more"),
                                {{"count", number(report.rejected_count - rejected.size())}});
        }
    }
    return QString::fromStdString(text);
}

void OrvelApp::show_report() {
    dialogs_.report(this, tr("report"), report_text(), tr("copy_all"), tr("close"));
}

void OrvelApp::show_info() {
    dialogs_.information(this, tr("info"), tr("info_text"));
}

void OrvelApp::open_website() {
    // The manual's start page. Further pages of the local website that the window offers open here as well,
    // each through app_info like this one.
    switch (app_info::open_local_website()) {
        case app_info::WebsiteOpen::opened:
            return;
        case app_info::WebsiteOpen::not_found:
            dialogs_.warning(this, qstring(app_info::APP_NAME), tr("site_missing"));
            return;
        case app_info::WebsiteOpen::browser_failed: {
            const auto index = app_info::find_website_index();
            dialogs_.warning(this, qstring(app_info::APP_NAME),
                             QString::fromStdString(fill(window_text(lang, "browser_failed"),
                                                         {{"path", index ? index->string() : std::string()}})));
            return;
        }
    }
}

// --- Events ------------------------------------------------------------------------------------------------------

namespace {
// The local files of a drag, or none when it carries something else.
QStringList dropped_files(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}
}  // namespace

bool OrvelApp::eventFilter(QObject* watched, QEvent* event) {
    // Files dragged onto the editor or the table are loaded, as onto the window, never pasted as their names.
    // Events come while the window is still being built; its parts are asked only once they are there.
    const bool drop_target = (input_text_ != nullptr && watched == input_text_->viewport()) ||
                             (table_ != nullptr && watched == table_->viewport());
    if (drop_target) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!dropped_files(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!dropped_files(drop->mimeData()).isEmpty()) {
                dropEvent(drop);
                return true;
            }
        }
    }
    if (watched == input_text_) {
        if (event->type() == QEvent::FocusIn) clear_placeholder();
        if (event->type() == QEvent::FocusOut) reset_placeholder();
        // Control+C copies the editor's selection when there is one; otherwise the key belongs to the table, and
        // the editor does not get to claim it.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            if (input_text_->textCursor().hasSelection()) event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Tab leaves the editor; Ctrl+Tab is how a tab character is typed.
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
                if (!input_text_->isReadOnly()) input_text_->insertPlainText("\t");
                return true;
            }
            // Ctrl+Z after a load, the examples or Clear brings back what the editor held before.
            if (key->matches(QKeySequence::Undo) && undo_replacement()) return true;
            if (large_edit(key)) return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void OrvelApp::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void OrvelApp::dropEvent(QDropEvent* event) {
    const QStringList paths = dropped_files(event->mimeData());
    if (paths.isEmpty()) {
        dialogs_.information(this, qstring(app_info::APP_NAME), tr("dropped_no_file"));
        return;
    }
    event->acceptProposedAction();
    guarded([this, paths] { load_paths(paths); });
}

}  // namespace orvel_app
