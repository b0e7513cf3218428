#include "orvel_app/main_window.hpp"

#include <algorithm>
#include <numeric>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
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
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyleFactory>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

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

}  // namespace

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
    };
}

// --- HeaderTooltip -----------------------------------------------------------------------------------------------

HeaderTooltip::HeaderTooltip(QTableView* table, std::function<std::string()> lang)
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

OrvelApp::OrvelApp(std::string language, Dialogs dialogs) : lang(std::move(language)), dialogs_(std::move(dialogs)) {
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

OrvelApp::~OrvelApp() = default;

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
    input_text_->installEventFilter(this);
    input_layout->addWidget(input_text_);

    result_frame_ = new QGroupBox(panes);
    auto* result_layout = new QVBoxLayout(result_frame_);
    model_ = new ResultTableModel(results, this);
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
    headings->setSortIndicatorShown(false);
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
        connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        bar->addWidget(button);
        buttons_.push_back(button);
    }
    bar->addStretch(1);
    column->addLayout(bar);

    status_label_ = new QLabel(outer);
    status_label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(status_label_);

    setCentralWidget(outer);

    // Ctrl+Return converts from anywhere in the window (the buttons are reachable with Tab and Space as well).
    auto* convert_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(convert_key, &QShortcut::activated, this, &OrvelApp::convert_input);

    // Control+C copies the result table wherever the focus is.
    auto* copy_key = new QShortcut(QKeySequence::Copy, this);
    copy_key->setContext(Qt::ApplicationShortcut);
    connect(copy_key, &QShortcut::activated, this, &OrvelApp::copy_rows);
}

void OrvelApp::build_menu() {
    auto* bar = new QMenuBar(this);
    // "&" gives each menu its Alt key without changing the visible text.
    QMenu* file = bar->addMenu("&" + tr("file"));
    file->setTearOffEnabled(false);
    file->addAction(tr("load_file"), QKeySequence::Open, this, &OrvelApp::load_file);
    file->addAction(tr("export"), QKeySequence::Save, this, &OrvelApp::export_rows);
    // The key itself is the application-wide shortcut; the entry only names it, the same in both languages.
    file->addAction(tr("copy") + "\tStrg+C", this, &OrvelApp::copy_rows);
    file->addSeparator();
    file->addAction(tr("exit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* language = bar->addMenu("&" + tr("language"));
    auto* group = new QActionGroup(language);
    for (const auto& [label, code] : {std::pair{"Deutsch", "de"}, std::pair{"English", "en"}}) {
        QAction* entry = language->addAction(label);
        entry->setCheckable(true);
        entry->setChecked(lang == code);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, code = std::string(code)] { set_language(code); });
    }

    // Switching the rules converts nothing by itself; the next conversion or load follows them.
    QMenu* options = bar->addMenu("&" + tr("options"));
    QAction* extended = options->addAction(tr("extended_forms"));
    extended->setCheckable(true);
    extended->setChecked(extended_rules);
    connect(extended, &QAction::toggled, this, [this](bool on) { extended_rules = on; });

    QMenu* help = bar->addMenu("&" + tr("help_menu"));
    help->addAction(tr("help"), QKeySequence::HelpContents, this, &OrvelApp::show_help);
    help->addAction(tr("open_site"), this, &OrvelApp::open_website);
    help->addAction(tr("info"), this, &OrvelApp::show_info);

    setMenuBar(bar);  // replaces (and deletes) the previous one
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
        buttons_[i]->setText(tr(labels[i]));
    input_text_->setPlaceholderText(tr("placeholder"));
    refresh_tree();  // the headings follow the language with the cells
    if (status_label_->text().isEmpty()) set_status(tr("ready"));
}

void OrvelApp::set_language(const std::string& language) {
    const std::string wanted = language == "en" ? "en" : "de";
    if (wanted == lang) return;
    const bool placeholder_was_showing = placeholder_active;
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
    placeholder_active = true;
}

void OrvelApp::clear_placeholder() {
    if (!placeholder_active) return;
    input_text_->clear();
    placeholder_active = false;
}

void OrvelApp::refresh_tree() {
    header_tooltip_->hide();
    model_->reset(lang);
}

std::vector<std::string> OrvelApp::input_lines() const {
    if (placeholder_active) return {};
    std::vector<std::string> lines;
    const auto take = [&lines](std::string_view line) {
        const std::string_view trimmed = mpc_packed::trim(line);
        if (!trimmed.empty()) lines.emplace_back(trimmed);
    };
    const std::string text = utf8(input_text_->toPlainText());
    for (const std::string_view line : mpc_io::split_lines(text))
        take(line);
    // Lines still on their way into the editor count as if they were there.
    for (std::size_t i = pending_next_; i < pending_lines_.size(); ++i)
        take(pending_lines_[i]);
    return lines;
}

void OrvelApp::set_status(const QString& text) {
    status_label_->setText(text);
}

namespace {
constexpr std::size_t FILL_AT_ONCE = 20'000;  // lines put into the editor at once; longer lists go in steps
constexpr std::size_t FILL_STEP = 50'000;

QString joined_lines(const std::vector<std::string>& lines, std::size_t begin, std::size_t end) {
    std::string text;
    for (std::size_t i = begin; i < end; ++i)
        text.append(lines[i]).append("\n");
    return QString::fromStdString(text);
}
}  // namespace

void OrvelApp::replace_input(std::vector<std::string> lines) {
    if (filling_input()) finish_fill();
    pending_lines_.clear();
    pending_next_ = 0;
    placeholder_active = false;
    const std::size_t first = std::min(lines.size(), FILL_AT_ONCE);
    input_text_->setPlainText(joined_lines(lines, 0, first));
    if (first == lines.size()) return;
    pending_lines_ = std::move(lines);
    pending_next_ = first;
    input_text_->setReadOnly(true);
    input_text_->setUndoRedoEnabled(false);
    QTimer::singleShot(0, this, &OrvelApp::fill_step);
}

void OrvelApp::fill_step() {
    if (!filling_input()) return;
    const std::size_t end = std::min(pending_lines_.size(), pending_next_ + FILL_STEP);
    QTextCursor cursor(input_text_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(joined_lines(pending_lines_, pending_next_, end));
    pending_next_ = end;
    if (!filling_input()) return finish_fill();
    const auto percent = static_cast<int>(100 * pending_next_ / pending_lines_.size());
    input_frame_->setTitle(tr("input") + QString(" … %1 %").arg(percent));
    QTimer::singleShot(0, this, &OrvelApp::fill_step);
}

void OrvelApp::finish_fill() {
    if (filling_input()) {
        QTextCursor cursor(input_text_->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(joined_lines(pending_lines_, pending_next_, pending_lines_.size()));
    }
    pending_lines_.clear();
    pending_next_ = 0;
    input_text_->setReadOnly(false);
    input_text_->setUndoRedoEnabled(true);
    input_frame_->setTitle(tr("input"));
}

// --- Actions -----------------------------------------------------------------------------------------------------

void OrvelApp::convert_input() {
    results = mpc_io::convert_designations(input_lines(), "auto", rules());
    refresh_tree();
    const auto ok = static_cast<std::size_t>(std::ranges::count_if(results, &mpc_packed::ConversionResult::ok));
    set_status(QString::fromStdString(
        fill(window_text(lang, "converted"), {{"total", std::to_string(results.size())},
                                              {"ok", std::to_string(ok)},
                                              {"errors", std::to_string(results.size() - ok)}})));
}

void OrvelApp::insert_examples() {
    replace_input(std::vector<std::string>(EXAMPLE_LINES.begin(), EXAMPLE_LINES.end()));
    convert_input();
}

void OrvelApp::load_file() {
    const QString filters = "MPC/ADES/Text (*.txt *.obs *.psv *.csv *.json *.xml *.ades);;Alle Dateien (*.*)";
    const QString path = dialogs_.open_file(this, tr("load_file"), filters);
    if (!path.isEmpty()) load_path(path);
}

bool OrvelApp::load_path(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    mpc_io::ImportResult imported;
    try {
        imported = mpc_io::read_designations_with_report(local_path(path), {.rules = rules()});
    } catch (const mpc_io::ImportError& error) {
        dialogs_.warning(this, qstring(app_info::APP_NAME),
                         QString::fromStdString(fill(window_text(lang, "load_failed"),
                                                     {{"name", utf8(name)}, {"reason", error.message(lang)}})));
        return false;
    } catch (const std::filesystem::filesystem_error& error) {
        dialogs_.warning(this, qstring(app_info::APP_NAME),
                         QString::fromStdString(fill(window_text(lang, "load_failed"),
                                                     {{"name", utf8(name)}, {"reason", error.code().message()}})));
        return false;
    }
    replace_input(imported.designations);
    results = mpc_io::convert_designations(imported.designations, "auto", rules());
    refresh_tree();
    set_status(QString::fromStdString(
        fill(window_text(lang, "loaded_report"), {{"name", utf8(name)}, {"report", imported.report.summary(lang)}})));
    return true;
}

void OrvelApp::clear_all() {
    pending_lines_.clear();
    pending_next_ = 0;
    finish_fill();
    results.clear();
    refresh_tree();
    set_status(tr("ready"));
    reset_placeholder(true);
}

void OrvelApp::sort_by(const std::string& column) {
    const auto& columns = mpc_io::output_columns(lang);
    const auto position = std::ranges::find(columns, column);
    if (position == columns.end()) return;
    const auto index = static_cast<std::size_t>(position - columns.begin());
    bool& reverse = sort_reverse[column];
    reverse = !reverse;
    const bool descending = reverse;

    // Keys once per row, then a stable sort of positions: equal keys keep their order in both directions.
    // Case folding of ASCII text is done by hand; other text goes through Qt's Unicode case folding.
    std::vector<std::string> keys;
    keys.reserve(results.size());
    for (const auto& result : results) {
        std::string key = mpc_io::cell_text(result, index, lang);
        if (std::ranges::all_of(key, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            key = mpc_packed::ascii_lower(key);
        } else {
            key = QString::fromStdString(key).toCaseFolded().toStdString();
        }
        keys.push_back(std::move(key));
    }
    std::vector<std::size_t> order(results.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(
        order, [&](std::size_t a, std::size_t b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
    std::vector<mpc_packed::ConversionResult> sorted;
    sorted.reserve(results.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(results[i]));
    results = std::move(sorted);
    refresh_tree();
}

void OrvelApp::copy_rows() {
    const auto& columns = mpc_io::output_columns(lang);
    std::string text;
    for (std::size_t c = 0; c < columns.size(); ++c)
        text.append(c > 0 ? "\t" : "").append(columns[c]);
    text += '\n';
    for (const auto& result : results) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) text += '\t';
            text += mpc_io::cell_text(result, c, lang);
        }
        text += '\n';
    }
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
    set_status(QString::fromStdString(fill(window_text(lang, "copied"), {{"count", std::to_string(results.size())}})));
}

void OrvelApp::export_rows() {
    if (results.empty()) {
        dialogs_.information(this, qstring(app_info::APP_NAME), tr("no_rows"));
        return;
    }
    const QString filters =
        "CSV (*.csv);;Text (*.txt);;JSON (*.json);;XML (*.xml);;OpenDocument Spreadsheet (*.ods);;Excel HTML (*.xls)";
    QString path = dialogs_.save_file(this, tr("export"), filters, "csv");
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith('.')) path += ".csv";
    try {
        mpc_io::write_table(local_path(path), results, lang);
    } catch (const std::exception& error) {
        const auto* fs_error = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
        const std::string reason = fs_error != nullptr ? fs_error->code().message() : error.what();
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
        // The editor would take Control+C for its own selection; the key belongs to the table, wherever the focus
        // is, so the editor does not get to claim it (its context menu still copies text).
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            return true;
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
    load_path(urls.front().toLocalFile());
}

}  // namespace orvel_app
