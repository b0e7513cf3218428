#include "orvel_app/main_window.hpp"

#include <algorithm>
#include <future>
#include <numeric>
#include <unordered_map>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyleFactory>
#include <QTableView>
#include <QTextCursor>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "mpc_packed/codec.hpp"
#include "orvel_app/app_info.hpp"
#include "orvel_app/texts.hpp"

namespace orvel_app {
namespace {

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// A path for the file system: the bytes of its local 8-bit form, so that every file name the system allows works.
std::filesystem::path local_path(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    const QByteArray bytes = QFile::encodeName(path);
    return std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
#endif
}

constexpr int ROW_HEIGHT = 24;

// Inputs up to this many lines convert at once on the GUI thread (a few milliseconds); longer ones on a worker.
constexpr int CONVERT_AT_ONCE = 20'000;
// Results up to this many sort at once on the GUI thread; more on a worker.
constexpr std::size_t SORT_AT_ONCE = 20'000;
// Designations converted between two looks at the progress and its cancel.
constexpr std::size_t CONVERT_STEP = 20'000;
// How often the progress is shown; a job done sooner never shows its bar.
constexpr int PROGRESS_INTERVAL_MS = 150;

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

// The trimmed non-blank lines of `text`, then those of `more`.
std::vector<std::string> non_blank_lines(std::string_view text, std::span<const std::string> more) {
    std::vector<std::string> lines;
    const auto take = [&lines](std::string_view line) {
        const std::string_view trimmed = mpc_packed::trim(line);
        if (!trimmed.empty()) lines.emplace_back(trimmed);
    };
    for (const std::string_view line : mpc_io::split_lines(text))
        take(line);
    for (const std::string& line : more)
        take(line);
    return lines;
}

QString megabytes(std::uint64_t bytes) {
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1);
}

}  // namespace

// --- Jobs on the worker thread -----------------------------------------------------------------------------------

std::vector<mpc_packed::ConversionResult> convert_in_steps(std::span<const std::string> normal_forms,
                                                           JobProgress& progress) {
    progress.rows_total = std::max<std::uint64_t>(normal_forms.size(), 1);
    std::vector<mpc_packed::ConversionResult> results;
    results.reserve(normal_forms.size());
    for (std::size_t begin = 0; begin < normal_forms.size(); begin += CONVERT_STEP) {
        if (progress.cancel) throw mpc_io::ImportCancelled();
        const auto step = normal_forms.subspan(begin, std::min(CONVERT_STEP, normal_forms.size() - begin));
        for (auto& result : mpc_io::convert_normalized(step, mpc_io::Mode::auto_, progress.rules))
            results.push_back(std::move(result));
        progress.rows_done = begin + step.size();
    }
    return results;
}

Loaded load_and_convert(const std::filesystem::path& path, JobProgress& progress) {
    const mpc_io::ImportOptions options{.rules = progress.rules,
                                        .progress = [&progress](std::uint64_t done, std::uint64_t total) {
                                            progress.bytes_done = done;
                                            progress.bytes_total = total;
                                            return !progress.cancel;
                                        }};
    // The conversions that recognised the designations are the results: nothing is converted twice.
    mpc_io::ConvertedImport converted = mpc_io::import_and_convert(path, mpc_io::Mode::auto_, options);
    Loaded loaded;
    // The editor's lines are the results' inputs. The table waits for them: a long list is copied by two threads.
    std::vector<std::string>& designations = loaded.imported.imported.designations;
    designations.resize(converted.results.size());
    const auto copy_inputs = [&designations, &converted](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            designations[i] = converted.results[i].input_text;
    };
    const std::size_t middle = designations.size() < 50'000 ? designations.size() : designations.size() / 2;
    auto second_half = std::async(middle == designations.size() ? std::launch::deferred : std::launch::async,
                                  copy_inputs, middle, designations.size());
    copy_inputs(0, middle);
    second_half.get();
    loaded.imported.imported.report = std::move(converted.report);
    loaded.imported.rejected = std::move(converted.rejected);
    loaded.results = std::move(converted.results);
    progress.rows_total = progress.rows_done = loaded.results.size();
    return loaded;
}

// The job now running: what the window showed before it, and what the worker shares with the window.
struct OrvelApp::Job {
    struct Shared {
        JobProgress progress;
        std::exception_ptr error;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    QString status_before;
    QString file_name;  // of a load, for its failure message
    // What the progress bar says of work that counts nothing (a sort); empty for loads and conversions.
    QString activity;
    bool locks_editor = false;
    // The worker reads the window's results: it must have ended before they may change or go.
    bool borrows_results = false;
    std::function<void()> done;
    QFutureWatcher<void>* watcher = nullptr;
};

// --- Dialogs -----------------------------------------------------------------------------------------------------

Dialogs Dialogs::standard() {
    return Dialogs{
        .open_file = [](QWidget* parent, const QString& title,
                        const QString& filters) { return QFileDialog::getOpenFileName(parent, title, {}, filters); },
        .save_file =
            [](QWidget* parent, const QString& title, const QString& filters, const QString& default_suffix) {
                QFileDialog dialog(parent, title, {}, filters);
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

// --- HeaderTooltip -----------------------------------------------------------------------------------------------

HeaderTooltip::HeaderTooltip(QTableView* table, std::function<mpc_io::Language()> lang)
    : QObject(table), table_(table), lang_(std::move(lang)) {
    // Pointer motion without a pressed button reaches only widgets that track the mouse.
    table_->horizontalHeader()->setMouseTracking(true);
    table_->viewport()->setMouseTracking(true);
    table_->horizontalHeader()->viewport()->installEventFilter(this);
    table_->horizontalHeader()->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
}

void HeaderTooltip::motion(QPoint local, QPoint global) {
    QHeaderView* header = table_->horizontalHeader();
    if (!header->rect().contains(local)) return hide();
    const int logical = header->logicalIndexAt(local);
    const auto& columns = mpc_io::output_columns(lang_());
    if (logical < 0 || logical >= static_cast<int>(columns.size())) return hide();
    const QString text = qstring(header_help(lang_(), columns[static_cast<std::size_t>(logical)]));
    if (text == current_ && popup_) return;  // stays where it appeared while the pointer is within one heading
    hide();
    current_ = text;
    if (text.isEmpty()) return;
    popup_ = new QLabel(text, table_, Qt::ToolTip | Qt::FramelessWindowHint);
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    popup_->setAttribute(Qt::WA_ShowWithoutActivating);
    popup_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    popup_->setWordWrap(true);
    popup_->setStyleSheet(
        "QLabel { background: #fff8c9; color: #1c2733; border: 1px solid #1c2733; "
        "padding: 4px 6px; }");
    popup_->setMaximumWidth(420);
    popup_->adjustSize();
    popup_->move(global + QPoint(14, 18));
    popup_->show();
}

void HeaderTooltip::hide() {
    current_.clear();
    if (popup_) popup_->close();
    popup_ = nullptr;
}

bool HeaderTooltip::eventFilter(QObject* watched, QEvent* event) {
    // Only pointer events matter; the table's other events include those of its own destruction, when it is no
    // longer a table to ask anything.
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::Leave) return false;
    QHeaderView* header = table_->horizontalHeader();
    const bool on_header = watched == header || watched == header->viewport();
    if (on_header && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QPoint local = static_cast<QWidget*>(watched)->mapTo(header, move->position().toPoint());
        motion(local, move->globalPosition().toPoint());
    } else if ((on_header && event->type() == QEvent::Leave) ||
               (watched == table_->viewport() && event->type() == QEvent::MouseMove)) {
        hide();
    }
    return false;
}

// --- OrvelApp ----------------------------------------------------------------------------------------------------

OrvelApp::OrvelApp(mpc_io::Language language, Dialogs dialogs) : lang(language), dialogs_(std::move(dialogs)) {
    setWindowTitle(tr("title"));
    resize(1120, 720);
    setMinimumSize(900, 560);
    setAcceptDrops(true);

    const auto ico = app_info::resource_path("assets/orvel.ico");
    const auto png = app_info::resource_path("assets/orvel.png");
    QIcon icon;
    if (std::filesystem::exists(ico)) icon.addFile(QString::fromStdString(ico.string()));
    if (std::filesystem::exists(png)) icon.addFile(QString::fromStdString(png.string()));
    if (!icon.isNull()) {
        setWindowIcon(icon);
        QApplication::setWindowIcon(icon);  // every window the program opens afterwards
    }

    build_layout();
    build_menu();
    apply_language();
    reset_placeholder();
}

OrvelApp::~OrvelApp() {
    // A running job is asked to stop and given a moment to do so, so that it does not outlive the program's
    // statics; one that hangs in a read is left behind.
    if (job_) {
        job_->shared->progress.cancel = true;
        if (job_->borrows_results) job_->watcher->waitForFinished();
        job_threads()->waitForDone(2000);
    }
}

QString OrvelApp::tr(std::string_view key) const {
    return QString::fromStdString(window_text(lang, key));
}

QString OrvelApp::status_text() const {
    return status_label_->text();
}

void OrvelApp::build_layout() {
    auto* outer = new QWidget(this);
    auto* column = new QVBoxLayout(outer);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);

    // Header: the logo (a 256-pixel image shown at a quarter of its size), the title and the subtitle.
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    const auto logo_path = app_info::resource_path("assets/orvel_256.png");
    QImage logo(QString::fromStdString(logo_path.string()));
    if (!logo.isNull()) {
        // Shown at a quarter of its stored size, drawn from the full image at the screen's pixel density so that
        // it stays sharp on high-resolution displays.
        auto* logo_label = new QLabel(outer);
        const qreal density = devicePixelRatioF();
        QPixmap pixmap = QPixmap::fromImage(logo.scaled(QSize(logo.width() / 4, logo.height() / 4) * density,
                                                        Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(density);
        logo_label->setPixmap(pixmap);
        header->addWidget(logo_label, 0, Qt::AlignVCenter);
    }
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_label_ = new QLabel(outer);
    QFont title_font("Segoe UI");
    title_font.setPointSize(18);
    title_font.setBold(true);
    title_label_->setFont(title_font);
    subtitle_label_ = new QLabel(outer);
    QFont subtitle_font("Segoe UI");
    subtitle_font.setPointSize(10);
    subtitle_label_->setFont(subtitle_font);
    titles->addWidget(title_label_);
    titles->addWidget(subtitle_label_);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(10);

    // The paned area: input above (weight 1), results below (weight 3).
    auto* panes = new QSplitter(Qt::Vertical, outer);
    panes->setChildrenCollapsible(false);
    input_frame_ = new QGroupBox(panes);
    auto* input_layout = new QVBoxLayout(input_frame_);
    input_text_ = new QPlainTextEdit(input_frame_);
    input_text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    input_text_->setUndoRedoEnabled(true);
    QFont mono("Consolas");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    input_text_->setFont(mono);
    input_text_->setMinimumHeight(QFontMetrics(mono).lineSpacing() * 8 / 2);
    // Tab and Shift+Tab move on as everywhere else; Ctrl+Tab types a tab (see eventFilter).
    input_text_->setTabChangesFocus(true);
    input_text_->installEventFilter(this);
    input_layout->addWidget(input_text_);

    result_frame_ = new QGroupBox(panes);
    auto* result_layout = new QVBoxLayout(result_frame_);
    model_ = new ResultTableModel(results_, this);
    tree_ = new QTableView(result_frame_);
    tree_->setModel(model_);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setWordWrap(false);
    tree_->setShowGrid(false);
    tree_->verticalHeader()->hide();
    tree_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tree_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView* headings = tree_->horizontalHeader();
    QFont heading_font("Segoe UI");
    heading_font.setPointSize(9);
    heading_font.setBold(true);
    headings->setFont(heading_font);
    headings->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    headings->setMinimumSectionSize(70);
    headings->setStretchLastSection(true);
    headings->setSectionsClickable(true);
    headings->setSortIndicatorShown(true);
    headings->setSortIndicator(-1, Qt::AscendingOrder);                // nothing sorted yet
    const std::array<int, 6> widths = {120, 120, 120, 240, 150, 240};  // Objektart, Ausgabe, Hinweis wider
    for (std::size_t i = 0; i < widths.size(); ++i)
        tree_->setColumnWidth(static_cast<int>(i), widths[i]);
    connect(headings, &QHeaderView::sectionClicked, this, [this](int section) {
        const auto& columns = mpc_io::output_columns(lang);
        if (section >= 0 && section < static_cast<int>(columns.size())) {
            sort_by(std::string(columns[static_cast<std::size_t>(section)]));
        }
    });
    header_tooltip_ = new HeaderTooltip(tree_, [this] { return lang; });
    result_layout->addWidget(tree_);
    panes->addWidget(input_frame_);
    panes->addWidget(result_frame_);
    panes->setStretchFactor(0, 1);
    panes->setStretchFactor(1, 3);
    column->addWidget(panes, 1);

    // The button bar.
    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    bar->setContentsMargins(0, 8, 0, 8);
    const std::array<void (OrvelApp::*)(), 6> actions = {&OrvelApp::convert_input, &OrvelApp::insert_examples,
                                                         &OrvelApp::clear_all,     &OrvelApp::copy_rows,
                                                         &OrvelApp::export_rows,   &OrvelApp::open_website};
    for (const auto action : actions) {
        auto* button = new QPushButton(outer);
        connect(button, &QPushButton::clicked, this,
                [this, action] { guarded([this, action] { (this->*action)(); }); });
        bar->addWidget(button);
        buttons_.push_back(button);
    }
    bar->addStretch(1);
    column->addLayout(bar);

    // The status area: the status line, and beside it the progress and Cancel of a running job and the button
    // that shows the last load's whole report.
    auto* status_row = new QHBoxLayout();
    status_row->setSpacing(8);
    status_label_ = new QLabel(outer);
    status_label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long report sentence is cut at the window's edge rather than widening the window.
    status_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_row->addWidget(status_label_, 1);
    progress_bar_ = new QProgressBar(outer);
    progress_bar_->setTextVisible(true);
    progress_bar_->setMinimumWidth(260);
    progress_bar_->hide();
    status_row->addWidget(progress_bar_);
    cancel_button_ = new QPushButton(outer);
    cancel_button_->hide();
    connect(cancel_button_, &QPushButton::clicked, this, &OrvelApp::cancel_job);
    status_row->addWidget(cancel_button_);
    report_button_ = new QPushButton(outer);
    connect(report_button_, &QPushButton::clicked, this, [this] { guarded([this] { show_report(); }); });
    status_row->addWidget(report_button_);
    column->addLayout(status_row);

    setCentralWidget(outer);

    progress_timer_ = new QTimer(this);
    progress_timer_->setInterval(PROGRESS_INTERVAL_MS);
    connect(progress_timer_, &QTimer::timeout, this, &OrvelApp::show_progress);

    // Esc stops a running job; it is live only while one runs, so that it takes the key from nobody otherwise.
    cancel_key_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel_key_->setEnabled(false);
    connect(cancel_key_, &QShortcut::activated, this, &OrvelApp::cancel_job);

    // Control+C copies the result table wherever the focus is, except a selection in the editor (eventFilter).
    auto* copy_key = new QShortcut(QKeySequence::Copy, this);
    copy_key->setContext(Qt::ApplicationShortcut);
    connect(copy_key, &QShortcut::activated, this, [this] { guarded([this] { copy_rows(); }); });
}

void OrvelApp::build_menu() {
    auto* bar = new QMenuBar(this);
    // "&" gives each menu its Alt key without changing the visible text.
    QMenu* file = bar->addMenu("&" + tr("file"));
    file->setTearOffEnabled(false);
    const auto add = [this](QMenu* menu, const QString& text, void (OrvelApp::*action)()) {
        return menu->addAction(text, this, [this, action] { guarded([this, action] { (this->*action)(); }); });
    };
    load_action_ = add(file, tr("load_file"), &OrvelApp::load_file);
    load_action_->setShortcut(QKeySequence::Open);
    // Ctrl+Return converts from anywhere in the window; the entry shows the key.
    convert_action_ = add(file, tr("convert"), &OrvelApp::convert_input);
    convert_action_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    report_action_ = add(file, tr("report_menu"), &OrvelApp::show_report);
    add(file, tr("export"), &OrvelApp::export_rows)->setShortcut(QKeySequence::Save);
    // The key itself is the application-wide shortcut; the entry only names it, the same in both languages.
    add(file, tr("copy") + "\tStrg+C", &OrvelApp::copy_rows);
    file->addSeparator();
    file->addAction(tr("exit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* language = bar->addMenu("&" + tr("language"));
    auto* group = new QActionGroup(language);
    for (const auto& [label, code] :
         {std::pair{"Deutsch", mpc_io::Language::de}, std::pair{"English", mpc_io::Language::en}}) {
        QAction* entry = language->addAction(label);
        entry->setCheckable(true);
        entry->setChecked(lang == code);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, code] { guarded([this, code] { set_language(code); }); });
    }

    // Switching the rules converts nothing by itself; the next conversion or load follows them.
    QMenu* options = bar->addMenu("&" + tr("options"));
    QAction* extended = options->addAction(tr("extended_forms"));
    extended->setCheckable(true);
    extended->setChecked(extended_rules_);
    connect(extended, &QAction::toggled, this, [this](bool on) { extended_rules_ = on; });

    QMenu* help = bar->addMenu("&" + tr("help_menu"));
    add(help, tr("help"), &OrvelApp::show_help)->setShortcut(QKeySequence::HelpContents);
    add(help, tr("open_site"), &OrvelApp::open_website);
    add(help, tr("info"), &OrvelApp::show_info);

    setMenuBar(bar);  // replaces (and deletes) the previous one
    update_enabled();
}

void OrvelApp::apply_language() {
    setWindowTitle(tr("title"));
    title_label_->setText(qstring(app_info::APP_NAME));
    subtitle_label_->setText(tr("subtitle"));
    input_frame_->setTitle(tr("input"));
    result_frame_->setTitle(tr("results"));
    if (filling_input()) finish_fill();
    const std::array<std::string_view, 6> labels = {"convert",     "examples",      "clear",
                                                    "copy_button", "export_button", "site_button"};
    for (std::size_t i = 0; i < labels.size(); ++i)
        buttons_[i]->setText(QString::fromStdString(window_text_with_mnemonic(lang, labels[i])));
    buttons_[0]->setToolTip(tr("convert_tip"));
    cancel_button_->setText(QString::fromStdString(window_text_with_mnemonic(lang, "cancel")));
    cancel_button_->setToolTip(tr("cancel_tip"));
    report_button_->setText(QString::fromStdString(window_text_with_mnemonic(lang, "report")));
    report_button_->setToolTip(tr("report_tip"));
    if (job_) show_progress();
    input_text_->setPlaceholderText(tr("placeholder"));
    refresh_tree();  // the headings follow the language with the cells
    if (status_label_->text().isEmpty()) set_status(tr("ready"));
}

void OrvelApp::set_language(mpc_io::Language wanted) {
    if (wanted == lang) return;
    const bool placeholder_was_showing = placeholder_active_;
    lang = wanted;
    build_menu();
    apply_language();
    if (placeholder_was_showing) {
        input_text_->clear();
        reset_placeholder(true);
    }
}

void OrvelApp::reset_placeholder(bool force) {
    if (!force && !mpc_packed::trim(utf8(input_text_->toPlainText())).empty()) return;
    // Qt draws the grey placeholder itself while the editor is empty.
    input_text_->clear();
    input_text_->setPlaceholderText(tr("placeholder"));
    placeholder_active_ = true;
}

void OrvelApp::clear_placeholder() {
    if (!placeholder_active_) return;
    input_text_->clear();
    placeholder_active_ = false;
}

void OrvelApp::refresh_tree() {
    header_tooltip_->hide();
    model_->reset(lang);
}

std::vector<std::string> OrvelApp::input_lines() const {
    if (placeholder_active_) return {};
    // Lines still on their way into the editor count as if they were there; the lines put in are trimmed and not
    // blank already.
    if (editor_holds_filled_lines()) return *filled_lines_;
    return non_blank_lines(utf8(input_text_->toPlainText()), {});
}

bool OrvelApp::editor_holds_filled_lines() const {
    return filled_lines_ && (filling_input() || input_text_->document()->revision() == filled_revision_);
}

void OrvelApp::set_status(const QString& text) {
    status_label_->setText(text);
}

namespace {
// Lines put into the editor at once; longer lists go in steps of a few milliseconds each, between which the
// event loop runs, so that the window answers while a million lines arrive.
constexpr std::size_t FILL_AT_ONCE = 2'000;
constexpr std::size_t FILL_CHUNK = 500;
constexpr qint64 FILL_SLICE_MS = 20;

QString joined_lines(const std::vector<std::string>& lines, std::size_t begin, std::size_t end) {
    end = std::min(end, lines.size());
    std::string text;
    for (std::size_t i = begin; i < end; ++i)
        text.append(lines[i]).append("\n");
    return QString::fromStdString(text);
}
}  // namespace

void OrvelApp::replace_input(std::vector<std::string> lines) {
    if (filling_input()) finish_fill();
    placeholder_active_ = false;
    filled_lines_ = std::make_shared<const std::vector<std::string>>(std::move(lines));
    pending_next_ = std::min(filled_lines_->size(), FILL_AT_ONCE);
    input_text_->setPlainText(joined_lines(*filled_lines_, 0, pending_next_));
    if (!filling_input()) {
        filled_revision_ = input_text_->document()->revision();
        return;
    }
    input_text_->setReadOnly(true);
    input_text_->setUndoRedoEnabled(false);
    QTimer::singleShot(0, this, &OrvelApp::fill_step);
}

void OrvelApp::fill_step() {
    if (!filling_input()) return;
    QElapsedTimer slice;
    slice.start();
    QTextCursor cursor(input_text_->document());
    cursor.movePosition(QTextCursor::End);
    while (filling_input() && slice.elapsed() < FILL_SLICE_MS) {
        const std::size_t end = std::min(filled_lines_->size(), pending_next_ + FILL_CHUNK);
        cursor.insertText(joined_lines(*filled_lines_, pending_next_, end));
        pending_next_ = end;
    }
    if (!filling_input()) return finish_fill();
    const auto percent = static_cast<int>(100 * pending_next_ / filled_lines_->size());
    input_frame_->setTitle(tr("input") + QString(" … %1 %").arg(percent));
    QTimer::singleShot(0, this, &OrvelApp::fill_step);
}

void OrvelApp::finish_fill() {
    if (filling_input()) {
        QTextCursor cursor(input_text_->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(joined_lines(*filled_lines_, pending_next_, filled_lines_->size()));
    }
    if (filled_lines_) pending_next_ = filled_lines_->size();
    input_text_->setUndoRedoEnabled(true);
    filled_revision_ = input_text_->document()->revision();
    input_frame_->setTitle(tr("input"));
    update_enabled();
}

// --- Actions -----------------------------------------------------------------------------------------------------

void OrvelApp::convert_input() {
    if (busy()) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    const bool filled = !placeholder_active_ && editor_holds_filled_lines();
    const std::size_t line_count =
        filled ? filled_lines_->size() : static_cast<std::size_t>(input_text_->document()->blockCount());
    if (placeholder_active_ || line_count <= CONVERT_AT_ONCE) {
        const std::vector<std::string> lines = input_lines();
        set_results(mpc_io::convert_designations(lines, mpc_io::Mode::auto_, rules()));
        show_conversion(lines.size());
        return;
    }
    // A long input: at most the copy of the text is made here (none when the editor holds the lines a load put
    // there); splitting, de-duplicating and converting run on the worker, and the table shows the input as it was
    // when Convert was pressed.
    struct Converted {
        QString text;
        std::shared_ptr<const std::vector<std::string>> lines;
        std::vector<mpc_packed::ConversionResult> results;
        std::size_t line_count = 0;
    };
    auto converted = std::make_shared<Converted>();
    if (filled) {
        converted->lines = filled_lines_;
    } else {
        converted->text = input_text_->toPlainText();
    }
    start_job(
        tr("converting"), false,
        [converted](JobProgress& progress) {
            if (!converted->lines) {
                converted->lines = std::make_shared<const std::vector<std::string>>(
                    non_blank_lines(utf8(std::exchange(converted->text, {})), {}));
            }
            converted->line_count = converted->lines->size();
            converted->results = convert_in_steps(mpc_io::unique_preserve(*converted->lines), progress);
            converted->lines.reset();
        },
        [this, converted] {
            set_results(std::move(converted->results));
            show_conversion(converted->line_count);
        });
}

void OrvelApp::show_conversion(std::size_t lines) {
    const auto ok = static_cast<std::size_t>(std::ranges::count_if(results_, &mpc_packed::ConversionResult::ok));
    std::string status = fill(window_text(lang, "converted"), {{"total", std::to_string(results_.size())},
                                                               {"ok", std::to_string(ok)},
                                                               {"errors", std::to_string(results_.size() - ok)}});
    // Lines that repeat an earlier one are converted once; say how many there were.
    if (lines > results_.size())
        status += fill(window_text(lang, "repeats_dropped"), {{"repeats", std::to_string(lines - results_.size())}});
    set_status(QString::fromStdString(status));
}

void OrvelApp::insert_examples() {
    if (busy()) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    replace_input(std::vector<std::string>(EXAMPLE_LINES.begin(), EXAMPLE_LINES.end()));
    convert_input();
}

void OrvelApp::load_file() {
    if (busy()) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    const QString filters = "MPC/ADES/Text (*.txt *.obs *.psv *.csv *.json *.xml *.ades);;Alle Dateien (*.*)";
    const QString path = dialogs_.open_file(this, tr("load_file"), filters);
    if (!path.isEmpty()) load_path(path);
}

bool OrvelApp::load_path(const QString& path) {
    if (busy()) {
        dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    auto loaded = std::make_shared<Loaded>();
    start_job(
        QString::fromStdString(fill(window_text(lang, "loading"), {{"name", utf8(name)}})), true,
        [loaded, loader = loader_, file = local_path(path)](JobProgress& progress) {
            *loaded = loader(file, progress);
        },
        [this, loaded, name] {
            last_report_ =
                LoadReport{name, std::move(loaded->imported.imported.report), std::move(loaded->imported.rejected)};
            replace_input(std::move(loaded->imported.imported.designations));
            set_results(std::move(loaded->results));
            set_status(
                QString::fromStdString(fill(window_text(lang, "loaded_report"),
                                            {{"name", utf8(name)}, {"report", last_report_->report.summary(lang)}})));
            update_enabled();
        });
    job_->file_name = name;
    return true;
}

// --- Jobs --------------------------------------------------------------------------------------------------------

void OrvelApp::start_job(QString status, bool locks_editor, std::function<void(JobProgress&)> work,
                         std::function<void()> done) {
    job_ = std::make_unique<Job>();
    job_->status_before = status_text();
    job_->locks_editor = locks_editor;
    job_->done = std::move(done);
    job_->shared->progress.rules = rules();
    job_->watcher = new QFutureWatcher<void>(this);
    connect(job_->watcher, &QFutureWatcher<void>::finished, this, &OrvelApp::finish_job);
    // The worker holds the shared state, not the window: a job abandoned by Cancel ends on its own.
    job_->watcher->setFuture(QtConcurrent::run(job_threads(), [shared = job_->shared, work = std::move(work)] {
        try {
            work(shared->progress);
        } catch (...) {
            shared->error = std::current_exception();
        }
    }));
    set_status(status);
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
        return warn_failed(job->file_name, error);
    }
    guarded(job->done);
}

void OrvelApp::cancel_job() {
    if (!job_) return;
    const std::unique_ptr<Job> job = std::move(job_);
    job->shared->progress.cancel = true;
    // A sort stops at its next look at the flag, a moment later; the results are the window's again after it.
    if (job->borrows_results) job->watcher->waitForFinished();
    // Its result, should it still come, goes nowhere.
    job->watcher->disconnect(this);
    job->watcher->deleteLater();
    end_job();
    set_status(job->status_before);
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
    if (!job_->activity.isEmpty()) {
        progress_bar_->setRange(0, 0);
        text = job_->activity;
    } else if (rows_total > 0) {
        const std::uint64_t rows_done = progress.rows_done;
        progress_bar_->setRange(0, 1000);
        progress_bar_->setValue(static_cast<int>(1000 * std::min(rows_done, rows_total) / rows_total));
        text =
            QString::fromStdString(fill(window_text(lang, "progress_rows"),
                                        {{"done", std::to_string(rows_done)}, {"total", std::to_string(rows_total)}}));
    } else if (bytes_total > 0) {
        const std::uint64_t bytes_done = std::min<std::uint64_t>(progress.bytes_done, bytes_total);
        progress_bar_->setRange(0, 1000);
        progress_bar_->setValue(static_cast<int>(1000 * bytes_done / bytes_total));
        text = QString::fromStdString(
            fill(window_text(lang, "progress_bytes"),
                 {{"done", utf8(megabytes(bytes_done))}, {"total", utf8(megabytes(bytes_total))}}));
    } else {
        progress_bar_->setRange(0, 0);  // nothing to count yet (a file still opening, a pipe still read)
        text = QString::fromStdString(fill(window_text(lang, "progress_read"), {{"done", "0.0"}}));
    }
    // The bar's format is a template of its own, where "%" is special.
    progress_bar_->setFormat(QString(text).replace('%', "%%"));
    progress_bar_->show();
    cancel_button_->show();
}

void OrvelApp::update_enabled() {
    if (convert_action_ == nullptr) return;  // still being built
    const bool idle = !job_;
    for (std::size_t i = 0; i < 3; ++i)  // convert, examples, clear
        buttons_[i]->setEnabled(idle);
    load_action_->setEnabled(idle);
    convert_action_->setEnabled(idle);
    report_action_->setEnabled(idle && last_report_.has_value());
    report_button_->setEnabled(idle && last_report_.has_value());
    cancel_key_->setEnabled(!idle);
    input_text_->setReadOnly(filling_input() || (job_ && job_->locks_editor));
}

void OrvelApp::set_results(std::vector<mpc_packed::ConversionResult> converted) {
    header_tooltip_->hide();
    auto old =
        std::make_shared<std::vector<mpc_packed::ConversionResult>>(std::exchange(results_, std::move(converted)));
    model_->set_order({});
    tree_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Freeing a long list of results takes a noticeable moment: a worker does it.
    if (old->size() > SORT_AT_ONCE) {
        job_threads()->start([old = std::move(old)] {
            old->clear();
            old->shrink_to_fit();
        });
    }
}

void OrvelApp::put_results_in_shown_order() {
    std::vector<std::uint32_t> order = model_->take_order();
    // Each cycle of the permutation moves round once: the result shown at row j comes to position j.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i) continue;
        mpc_packed::ConversionResult first = std::move(results_[i]);
        std::size_t j = i;
        while (order[j] != i) {
            const std::size_t next = order[j];
            results_[j] = std::move(results_[next]);
            order[j] = static_cast<std::uint32_t>(j);
            j = next;
        }
        results_[j] = std::move(first);
        order[j] = static_cast<std::uint32_t>(j);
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

void OrvelApp::warn_failed(const QString& file_name, std::exception_ptr error) {
    const std::string reason = reason_of(error);
    const std::string text =
        file_name.isEmpty() ? fill(window_text(lang, "action_failed"), {{"reason", reason}})
                            : fill(window_text(lang, "load_failed"), {{"name", utf8(file_name)}, {"reason", reason}});
    dialogs_.warning(this, qstring(app_info::APP_NAME), QString::fromStdString(text));
}

void OrvelApp::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        // Showing the box may fail as well (memory may still be short); the window lives on either way.
        try {
            warn_failed({}, std::current_exception());
        } catch (...) {
        }
    }
}

// --- Actions -----------------------------------------------------------------------------------------------------

void OrvelApp::clear_all() {
    if (busy()) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    filled_lines_.reset();
    pending_next_ = 0;
    finish_fill();
    set_results({});
    set_status(tr("ready"));
    reset_placeholder(true);
}

void OrvelApp::sort_by(const std::string& column) {
    const auto& columns = mpc_io::output_columns(lang);
    const auto position = std::ranges::find(columns, column);
    if (position == columns.end()) return;
    if (busy()) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    const auto index = static_cast<std::size_t>(position - columns.begin());
    // Each column alternates, starting descending; the direction counts once the rows show in it.
    const bool descending = !sort_reverse_[column];
    const auto show_sorted = [this, column, index, descending](std::vector<std::uint32_t> order) {
        sort_reverse_[column] = descending;
        header_tooltip_->hide();
        model_->set_order(std::move(order));
        tree_->horizontalHeader()->setSortIndicator(static_cast<int>(index),
                                                    descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    };
    if (results_.size() <= SORT_AT_ONCE)
        return show_sorted(sorted_order(results_, model_->order(), index, lang, descending));
    // A long list sorts on the worker, which reads the results in place; the table keeps its order until the new
    // one is complete.
    auto order = std::make_shared<std::vector<std::uint32_t>>();
    const QString activity = QString::fromStdString(fill(window_text(lang, "sorting"), {{"column", column}}));
    start_job(
        activity, false,
        [order, rows = &results_, shown = std::span<const std::uint32_t>(model_->order()), index, language = lang,
         descending](JobProgress& progress) {
            *order = sorted_order(*rows, shown, index, language, descending, &progress.cancel);
        },
        [this, order, show_sorted, before = status_text()] {
            show_sorted(std::move(*order));
            set_status(before);
        });
    job_->activity = activity;
    job_->borrows_results = true;
}

void OrvelApp::copy_rows() {
    std::string text;
    mpc_io::append_tab_separated(
        text, mpc_io::output_columns(lang), results_.size(),
        [&](std::string& to, std::size_t row, std::size_t column) {
            mpc_io::append_cell_text(to, model_->shown(row), column, lang);
        },
        "\n", [](std::string&) {});
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
    set_status(QString::fromStdString(fill(window_text(lang, "copied"), {{"count", std::to_string(results_.size())}})));
}

void OrvelApp::export_rows() {
    if (results_.empty()) {
        dialogs_.information(this, qstring(app_info::APP_NAME), tr("no_rows"));
        return;
    }
    const QString filters =
        "CSV (*.csv);;Text (*.txt);;JSON (*.json);;XML (*.xml);;OpenDocument Spreadsheet (*.ods);;Excel HTML (*.xls)";
    // A sort on the worker reads the results; they are put in the order shown below.
    if (job_ && job_->borrows_results) return dialogs_.information(this, qstring(app_info::APP_NAME), tr("busy"));
    QString path = dialogs_.save_file(this, tr("export"), filters, "csv");
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith('.')) path += ".csv";
    put_results_in_shown_order();
    try {
        mpc_io::write_table(local_path(path), results_, lang);
    } catch (...) {
        const std::string reason = reason_of(std::current_exception());
        dialogs_.warning(
            this, qstring(app_info::APP_NAME),
            QString::fromStdString(fill(window_text(lang, "export_failed"),
                                        {{"name", utf8(QFileInfo(path).fileName())}, {"reason", reason}})));
        return;
    }
    set_status(
        QString::fromStdString(fill(window_text(lang, "saved"), {{"path", utf8(QFileInfo(path).absoluteFilePath())}})));
}

void OrvelApp::show_help() {
    dialogs_.information(this, tr("help"), tr("help_text"));
}

QString OrvelApp::report_text() const {
    if (!last_report_) return tr("report_none");
    const mpc_io::ImportReport& report = last_report_->report;
    const auto n = [](std::uint64_t value) { return std::to_string(value); };
    std::string text = fill(window_text(lang, "report_body"), {{"name", utf8(last_report_->name)},
                                                               {"format", std::string(report.format_name(lang))},
                                                               {"rows_read", n(report.rows_read)},
                                                               {"candidates", n(report.candidates_found)},
                                                               {"recognized", n(report.recognized_count)},
                                                               {"duplicates", n(report.duplicates_removed)},
                                                               {"rejected", n(report.rejected_count)}});
    const auto& rejected = last_report_->rejected;
    if (!rejected.empty()) text += "\n\n" + window_text(lang, "report_rejected");
    for (const mpc_io::RejectedCandidate& candidate : rejected) {
        text += '\n';
        text += candidate.line == 0
                    ? candidate.text
                    : fill(window_text(lang, "report_line"), {{"line", n(candidate.line)}, {"text", candidate.text}});
    }
    if (report.rejected_count > rejected.size())
        text += "\n" + fill(window_text(lang, "report_more"), {{"count", n(report.rejected_count - rejected.size())}});
    return QString::fromStdString(text);
}

void OrvelApp::show_report() {
    dialogs_.report(this, tr("report"), report_text(), tr("copy_all"), tr("close"));
}

void OrvelApp::show_info() {
    dialogs_.information(this, tr("info"), tr("info_text"));
}

void OrvelApp::open_website() {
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

bool OrvelApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_text_) {
        if (event->type() == QEvent::FocusIn) clear_placeholder();
        if (event->type() == QEvent::FocusOut) reset_placeholder();
        // Control+C copies the editor's selection when there is one; otherwise the key belongs to the table, and
        // the editor does not get to claim it.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            if (input_text_->textCursor().hasSelection()) event->accept();
            return true;
        }
        // Tab leaves the editor; Ctrl+Tab is how a tab character is typed.
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
                if (!input_text_->isReadOnly()) input_text_->insertPlainText("\t");
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void OrvelApp::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void OrvelApp::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        dialogs_.information(this, qstring(app_info::APP_NAME), tr("dropped_many"));
        return;
    }
    event->acceptProposedAction();
    guarded([this, path = urls.front().toLocalFile()] { load_path(path); });
}

}  // namespace orvel_app
