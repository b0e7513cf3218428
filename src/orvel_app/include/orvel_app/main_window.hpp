// The main window: input editor, result table, buttons, menus and status line, in German or English.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "mpc_io/io.hpp"
#include "orvel_app/line_store.hpp"
#include "orvel_app/result_model.hpp"

class QAction;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShortcut;
class QTableView;
class QTextDocument;
class QTimer;
class QTranslator;

namespace orvel_app {

// How the window asks the user for files and shows message boxes. Tests replace these to drive the actions
// without modal dialogs.
struct Dialogs {
    // The chosen paths (one or more), or none when the user cancels. `filters` are Qt file-dialog filters joined
    // by ";;"; the dialog starts in `directory`.
    std::function<QStringList(QWidget* parent, const QString& title, const QString& filters, const QString& directory)>
        open_files;
    // The chosen path, or empty; `default_suffix` is added to a name typed without extension, and the dialog
    // starts with `proposed` (a folder and a file name).
    std::function<QString(QWidget* parent, const QString& title, const QString& filters, const QString& default_suffix,
                          const QString& proposed)>
        save_file;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> information;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
    // A box with a long, copyable text, a button that copies all of it and one that closes the box.
    std::function<void(QWidget* parent, const QString& title, const QString& text, const QString& copy_label,
                       const QString& close_label)>
        report;

    // The real dialogs and message boxes.
    static Dialogs standard();
};

// The progress of the window's running job, shared between the GUI thread (which shows it and may ask the job to
// stop) and the worker thread (which counts and looks at `cancel`).
struct JobProgress {
    std::atomic<std::uint64_t> bytes_done{0};
    std::atomic<std::uint64_t> bytes_total{0};
    std::atomic<std::uint64_t> rows_done{0};
    std::atomic<std::uint64_t> rows_total{0};  // 0 while no conversion has begun
    std::atomic<bool> cancel{false};
};

// What loading a file hands to the window: the import's report and rejected candidates, its designations and
// their conversions, both in the same order.
using Loaded = mpc_io::Import;
// Loads a file on a worker thread, recognising and converting as `conversion` asks (fixed when the job starts),
// counting into the progress and throwing mpc_io::ImportCancelled when it asks to stop. Tests put a slow or
// failing stand-in in place of load_and_convert.
using Loader = std::function<Loaded(const std::filesystem::path& path, mpc_packed::ConvertOptions conversion,
                                    JobProgress& progress)>;
Loaded load_and_convert(const std::filesystem::path& path, mpc_packed::ConvertOptions conversion,
                        JobProgress& progress);
// Converts distinct normal forms as `conversion` asks, in steps that count into the progress and stop on its
// cancel.
std::vector<mpc_packed::ConversionResult> convert_in_steps(std::span<const std::string> normal_forms,
                                                           mpc_packed::ConvertOptions conversion,
                                                           JobProgress& progress);
// Writes `results` to `target` as write_table does, on the worker: through the result writer's file of its own
// beside the target, which takes the target's place only when it is complete and the export was not cancelled
// (progress.cancel), so that a cancelled or failed export leaves the target as it was and no file behind; a
// compressed name (".gz" and the like) is compressed on the way. Counts the bytes written into progress.bytes_done.
void export_results(const std::filesystem::path& target, std::span<const mpc_packed::ConversionResult> results,
                    mpc_io::Language lang, JobProgress& progress);

// Writes an export on the worker thread; tests put a slow stand-in in place of export_results.
using Exporter =
    std::function<void(const std::filesystem::path& target, std::span<const mpc_packed::ConversionResult> results,
                       mpc_io::Language lang, JobProgress& progress)>;

// What the report dialog shows of one loaded file: its report and the rejected candidates kept with it.
struct LoadReport {
    QString name;
    mpc_io::ImportReport report;
    std::vector<mpc_io::RejectedCandidate> rejected;
};

// The buttons of the button bar, left to right.
enum class Button { convert, examples, clear, copy, export_, website };
inline constexpr std::size_t BUTTON_COUNT = 6;

// The initial size of the window on a screen whose free area is `available`: the designed size where it fits,
// otherwise as much of the free area as leaves room for the window's frame.
QSize initial_window_size(QSize available);
// The smallest size the window may take: small enough for a 1600 x 1000 screen at twice the pixel density.
inline constexpr QSize MINIMUM_WINDOW_SIZE{640, 440};

// No Q_OBJECT: the window has no signals of its own, and the macro would declare a static tr() that takes
// string literals away from the window's own tr(key).
class OrvelApp : public QMainWindow {
public:
    explicit OrvelApp(mpc_io::Language lang = mpc_io::Language::de, Dialogs dialogs = Dialogs::standard());
    ~OrvelApp() override;

    // The text of `key` in the current language.
    [[nodiscard]] QString tr(std::string_view key) const;
    void apply_language();
    void set_language(mpc_io::Language lang);
    // The language of a code as the console reads it: "en" English, every other code German.
    void set_language(std::string_view code) { set_language(mpc_io::parse_language(code)); }
    [[nodiscard]] mpc_io::Language language() const noexcept { return lang; }
    void reset_placeholder(bool force = false);
    void clear_placeholder();
    void refresh_tree();
    // The editor's lines that are not blank, each trimmed; none while the placeholder shows.
    [[nodiscard]] std::vector<std::string> input_lines() const;
    // How conversions and loads convert: always in mode auto, under the rules the menu chooses.
    [[nodiscard]] mpc_packed::ConvertOptions conversion() const noexcept { return conversion_; }
    void set_extended_rules(bool on);

    // The actions.
    void convert_input();
    void insert_examples();
    void load_file();
    // Loads `path` as load_file does after its dialog; false (and an information box) while another job runs.
    bool load_path(const QString& path);
    // Loads the files one after another into one table; a failure of any leaves the window as it was.
    bool load_paths(const QStringList& paths);
    void clear_all();
    // Sorts by a column named in the current language: descending first, then alternating while that column
    // stays the sorted one.
    void sort_by(const std::string& column);
    void sort_by_column(Column column);
    // Copies the selected rows when the table has a selection, the whole table otherwise.
    void copy_rows();
    // Copies the whole table with its headings.
    void copy_table();
    void copy_selected_rows();
    void copy_cell(const QModelIndex& index);
    // The cells of one column of the selected rows, or of every row shown when none is selected.
    void copy_column(Column column);
    void export_rows();
    void show_help();
    void show_info();
    void open_website();
    void show_report();
    // Selects the next row (after the current one, wrapping) whose cells hold `text`, case-folded; true when
    // found at once. A long table is searched on the worker, and the row selected when the search ends.
    bool find_next(const QString& text);
    void set_status_filter(StatusFilter filter);
    // The files loaded before, newest first.
    [[nodiscard]] QStringList recent_files() const;
    void clear_recent_files();
    // The table's context menu at a point of its viewport; the caller owns it.
    [[nodiscard]] QMenu* table_menu(QPoint at);

    // Long work. A load, an export and a conversion or sort of many lines run on a worker thread while the window
    // stays usable; one job at a time, the actions that would conflict disabled meanwhile.
    [[nodiscard]] bool busy() const noexcept { return job_ != nullptr; }
    // Stops the running job and leaves the window as it was before it began.
    void cancel_job();
    // Runs the event loop until no job runs (for the program's checks, the tests and the benchmark).
    void wait_for_job();
    void set_loader(Loader loader) { loader_ = std::move(loader); }
    void set_exporter(Exporter exporter) { exporter_ = std::move(exporter); }
    // The editor's context menu, its edits rerouted as the keys are; the caller owns it.
    [[nodiscard]] QMenu* editor_menu();
    // The report dialog's text for the last load, in the current language.
    [[nodiscard]] QString report_text() const;

    // State, read by the program entry and the tests.
    // The extended rule set for conversions and loads; off at start and never stored, like the language.
    [[nodiscard]] bool extended_rules() const noexcept { return conversion_.rules == mpc_packed::RuleSet::extended; }
    // The results in the order they were converted; the table may show them sorted (model()->shown(row)).
    [[nodiscard]] const std::vector<mpc_packed::ConversionResult>& results() const noexcept {
        return model_->results();
    }
    // True while the editor shows its grey example text instead of input.
    [[nodiscard]] bool placeholder_active() const noexcept { return placeholder_active_; }
    // The whole status sentence (the line may show it shortened).
    [[nodiscard]] QString status_text() const;

    // Parts, for the tests.
    [[nodiscard]] QPlainTextEdit* input_text() const noexcept { return input_text_; }
    [[nodiscard]] QTableView* table() const noexcept { return table_; }
    // The table under the name the program's checks know it by.
    [[nodiscard]] QTableView* tree() const noexcept { return table_; }
    [[nodiscard]] ResultTableModel* model() const noexcept { return model_; }
    [[nodiscard]] const std::array<QPushButton*, BUTTON_COUNT>& buttons() const noexcept { return buttons_; }
    [[nodiscard]] QPushButton* button(Button which) const noexcept { return buttons_[static_cast<std::size_t>(which)]; }
    [[nodiscard]] QPushButton* cancel_button() const noexcept { return cancel_button_; }
    [[nodiscard]] QPushButton* report_button() const noexcept { return report_button_; }
    [[nodiscard]] QProgressBar* progress_bar() const noexcept { return progress_bar_; }
    [[nodiscard]] QLabel* status_label() const noexcept { return status_label_; }
    [[nodiscard]] QLabel* count_label() const noexcept { return count_label_; }
    [[nodiscard]] QLabel* extended_label() const noexcept { return extended_label_; }
    [[nodiscard]] QLabel* logo_label() const noexcept { return logo_label_; }
    [[nodiscard]] QLineEdit* find_field() const noexcept { return find_field_; }
    [[nodiscard]] QComboBox* filter_box() const noexcept { return filter_box_; }
    [[nodiscard]] QMenu* recent_menu() const noexcept { return recent_menu_; }
    [[nodiscard]] const std::vector<LoadReport>& last_reports() const noexcept { return last_reports_; }
    // True while a long list of lines is still being put into the editor.
    [[nodiscard]] bool filling_input() const noexcept { return fill_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Job;
    struct Fill;

    void build_layout();
    [[nodiscard]] QLayout* build_header();
    [[nodiscard]] QWidget* build_input_frame(QWidget* parent);
    [[nodiscard]] QWidget* build_result_frame(QWidget* parent);
    [[nodiscard]] QLayout* build_button_bar();
    [[nodiscard]] QLayout* build_status_row();
    void build_shortcuts();
    void build_menu();
    void use_qt_translations();
    void build_file_menu(QMenu* file);
    void build_edit_menu(QMenu* edit);
    void build_language_menu(QMenu* language);
    void build_options_menu(QMenu* options);
    void build_help_menu(QMenu* help);
    void fill_recent_menu();
    void remember_loaded(const QStringList& paths);

    // The status line shows a sentence made in the current language; a language switch makes it anew.
    void set_status(std::function<QString()> text);
    void set_status_key(std::string_view key);
    void update_counts();
    // Runs an action of a button, menu entry or key: whatever it throws ends in a warning box, never in Qt's
    // event loop.
    void guarded(const std::function<void()>& action);
    void warn_failed(const QString& file_name, std::exception_ptr error, std::string_view template_key);
    [[nodiscard]] std::string reason_of(std::exception_ptr error) const;
    void copy_text(const QString& text, std::function<QString()> status);

    // Starts `work` on the worker thread; `done` then runs on the GUI thread unless the job was cancelled.
    void start_job(std::function<QString()> status, bool locks_editor, std::function<void(JobProgress&)> work,
                   std::function<void()> done);
    void finish_job();
    void end_job();
    void show_progress();
    void update_enabled();
    void show_conversion(std::size_t lines);
    // Shows new results as they stand, unsorted; the old ones are freed on a worker when they are many.
    void set_results(std::vector<mpc_packed::ConversionResult> converted);

    // The editor. Its content is replaced whole (a load, the examples, clearing, and edits of very many lines) by
    // a new document filled in steps through the event loop, so that the window answers while a million lines
    // arrive; the document it replaces is kept, when it is small, for Ctrl+Z to bring back.
    [[nodiscard]] QTextDocument* new_document();
    void replace_input(LineStore lines, bool trimmed, qsizetype cursor_at = -1);
    void fill_step();
    void finish_fill();
    void swap_document(QTextDocument* next, bool keep_for_undo);
    bool undo_replacement();
    // Edits of a large selection or paste that the editor would take seconds over; false for the editor's own.
    enum class Edit { copy, cut, paste, erase, type };
    bool large_edit(Edit edit, const QString& typed = {});
    bool large_edit(const QKeyEvent* key);
    void drop_document(QTextDocument* document);
    [[nodiscard]] bool editor_holds_filled_lines() const;

    // The lines last put into the editor. While they are what the editor holds (filling, or its revision
    // unchanged since), a conversion takes them instead of reading a million lines back out of the editor.
    std::shared_ptr<const LineStore> filled_lines_;
    bool filled_lines_trimmed_ = false;
    int filled_revision_ = -1;
    std::unique_ptr<Fill> fill_;
    QPointer<QTextDocument> previous_document_;

    mpc_io::Language lang;
    mpc_packed::ConvertOptions conversion_ = {};
    bool placeholder_active_ = false;
    Dialogs dialogs_;
    Loader loader_ = load_and_convert;
    Exporter exporter_ = export_results;
    std::unique_ptr<Job> job_;
    std::vector<LoadReport> last_reports_;
    std::function<QString()> status_;
    QTranslator* qt_translator_ = nullptr;
    QTimer* progress_timer_ = nullptr;
    QProgressBar* progress_bar_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* report_button_ = nullptr;
    QShortcut* cancel_key_ = nullptr;
    QAction* load_action_ = nullptr;
    QAction* convert_action_ = nullptr;
    QAction* report_action_ = nullptr;
    QAction* extended_action_ = nullptr;
    QMenu* recent_menu_ = nullptr;
    QLabel* logo_label_ = nullptr;
    QLabel* title_label_ = nullptr;
    QLabel* subtitle_label_ = nullptr;
    QGroupBox* input_frame_ = nullptr;
    QGroupBox* result_frame_ = nullptr;
    QPlainTextEdit* input_text_ = nullptr;
    QTableView* table_ = nullptr;
    ResultTableModel* model_ = nullptr;
    QLineEdit* find_field_ = nullptr;
    QComboBox* filter_box_ = nullptr;
    std::array<QPushButton*, BUTTON_COUNT> buttons_{};
    QLabel* status_label_ = nullptr;
    QLabel* count_label_ = nullptr;
    QLabel* extended_label_ = nullptr;
    QString last_loaded_name_;
    std::pair<int, Qt::SortOrder> indicator_before_click_{-1, Qt::AscendingOrder};
};

}  // namespace orvel_app
