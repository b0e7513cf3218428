// The main window: input editor, result table, buttons, menus and status line, in German or English.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "mpc_io/io.hpp"
#include "orvel_app/result_model.hpp"

class QAction;
class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShortcut;
class QTableView;
class QTimer;

namespace orvel_app {

// How the window asks the user for files and shows message boxes. Tests replace these to drive the actions
// without modal dialogs.
struct Dialogs {
    // The chosen path, or empty when the user cancels. `filters` are Qt file-dialog filters joined by ";;".
    std::function<QString(QWidget* parent, const QString& title, const QString& filters)> open_file;
    // The chosen path, or empty; `default_suffix` is added to a name typed without extension.
    std::function<QString(QWidget* parent, const QString& title, const QString& filters, const QString& default_suffix)>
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

// The help pop-up over the result table's column headings: it appears 14 pixels right of and 18 below the
// pointer, stays put while the pointer moves within one heading, and closes when the pointer leaves the headings.
class HeaderTooltip : public QObject {
public:
    HeaderTooltip(QTableView* table, std::function<mpc_io::Language()> lang);

    // The text now shown, empty when no pop-up is open.
    [[nodiscard]] const QString& current() const noexcept { return current_; }
    [[nodiscard]] QLabel* popup() const noexcept { return popup_; }

    // Handles a pointer position over the heading row, in the heading's coordinates, and at `global`.
    void motion(QPoint local, QPoint global);
    void hide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* table_;
    std::function<mpc_io::Language()> lang_;
    QPointer<QLabel> popup_;
    QString current_;
};

// The progress of the window's running job, shared between the GUI thread (which shows it and may ask the job to
// stop) and the worker thread (which counts and looks at `cancel`).
struct JobProgress {
    std::atomic<std::uint64_t> bytes_done{0};
    std::atomic<std::uint64_t> bytes_total{0};
    std::atomic<std::uint64_t> rows_done{0};
    std::atomic<std::uint64_t> rows_total{0};  // 0 while no conversion has begun
    std::atomic<bool> cancel{false};
    // The rule set the job converts and recognises with, fixed when it starts.
    mpc_packed::RuleSet rules = mpc_packed::RuleSet::standard;
};

// What loading a file hands to the window: the import with its report and the conversion of its designations.
struct Loaded {
    mpc_io::DetailedImport imported;
    std::vector<mpc_packed::ConversionResult> results;
};
// Loads a file on a worker thread, counting into the progress and throwing mpc_io::ImportCancelled when it asks
// to stop. Tests put a slow or failing stand-in in place of load_and_convert.
using Loader = std::function<Loaded(const std::filesystem::path& path, JobProgress& progress)>;
Loaded load_and_convert(const std::filesystem::path& path, JobProgress& progress);
// Converts distinct normal forms in mode auto, in steps that count into the progress and stop on its cancel.
std::vector<mpc_packed::ConversionResult> convert_in_steps(std::span<const std::string> normal_forms,
                                                           JobProgress& progress);

// What the report dialog shows: the last load's report and the rejected candidates kept with it.
struct LoadReport {
    QString name;
    mpc_io::ImportReport report;
    std::vector<mpc_io::RejectedCandidate> rejected;
};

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
    // The rule set that conversions and loads follow.
    [[nodiscard]] mpc_packed::RuleSet rules() const noexcept {
        return extended_rules_ ? mpc_packed::RuleSet::extended : mpc_packed::RuleSet::standard;
    }

    // The actions.
    void convert_input();
    void insert_examples();
    void load_file();
    // Loads `path` as load_file does after its dialog; false (and a warning box) when it cannot be read.
    bool load_path(const QString& path);
    void clear_all();
    void sort_by(const std::string& column);
    void copy_rows();
    void export_rows();
    void show_help();
    void show_info();
    void open_website();
    void show_report();

    // Long work. A load, and a conversion of many lines, run on a worker thread while the window stays usable; one
    // job at a time, the actions that would conflict disabled meanwhile.
    [[nodiscard]] bool busy() const noexcept { return job_ != nullptr; }
    // Stops the running job and leaves the window as it was before it began.
    void cancel_job();
    // Runs the event loop until no job runs (for the program's checks, the tests and the benchmark).
    void wait_for_job();
    void set_loader(Loader loader) { loader_ = std::move(loader); }
    // The report dialog's text for the last load, in the current language.
    [[nodiscard]] QString report_text() const;

    // State, read by the program entry and the tests.
    // The extended rule set for conversions and loads; off at start and never stored, like the language.
    [[nodiscard]] bool extended_rules() const noexcept { return extended_rules_; }
    // The results in the order they were converted; the table may show them sorted (model()->shown(row)).
    [[nodiscard]] const std::vector<mpc_packed::ConversionResult>& results() const noexcept { return results_; }
    // The direction of the last sort by each column: true for descending.
    [[nodiscard]] const std::map<std::string, bool>& sort_directions() const noexcept { return sort_reverse_; }
    // True while the editor shows its grey example text instead of input.
    [[nodiscard]] bool placeholder_active() const noexcept { return placeholder_active_; }
    [[nodiscard]] QString status_text() const;

    // Parts, for the tests.
    [[nodiscard]] QPlainTextEdit* input_text() const noexcept { return input_text_; }
    [[nodiscard]] QTableView* tree() const noexcept { return tree_; }
    [[nodiscard]] ResultTableModel* model() const noexcept { return model_; }
    [[nodiscard]] HeaderTooltip* header_tooltip() const noexcept { return header_tooltip_; }
    [[nodiscard]] const std::vector<QPushButton*>& buttons() const noexcept { return buttons_; }
    [[nodiscard]] QPushButton* cancel_button() const noexcept { return cancel_button_; }
    [[nodiscard]] QPushButton* report_button() const noexcept { return report_button_; }
    [[nodiscard]] QProgressBar* progress_bar() const noexcept { return progress_bar_; }
    [[nodiscard]] const std::optional<LoadReport>& last_report() const noexcept { return last_report_; }
    // True while a long list of lines is still being put into the editor.
    [[nodiscard]] bool filling_input() const noexcept { return filled_lines_ && pending_next_ < filled_lines_->size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Job;

    void build_layout();
    void build_menu();
    void set_status(const QString& text);
    // Runs an action of a button, menu entry or key: whatever it throws ends in a warning box, never in Qt's
    // event loop.
    void guarded(const std::function<void()>& action);
    void warn_failed(const QString& file_name, std::exception_ptr error);
    [[nodiscard]] std::string reason_of(std::exception_ptr error) const;

    // Starts `work` on the worker thread; `done` then runs on the GUI thread unless the job was cancelled.
    void start_job(QString status, bool locks_editor, std::function<void(JobProgress&)> work,
                   std::function<void()> done);
    void finish_job();
    void end_job();
    void show_progress();
    void update_enabled();
    void show_conversion(std::size_t lines);
    // Shows new results as they stand, unsorted.
    void set_results(std::vector<mpc_packed::ConversionResult> converted);
    // Moves the results into the order the table shows them in, which stays as it is.
    void put_results_in_shown_order();
    // Puts `lines` into the editor. A very long list is filled in steps through the event loop (the editor is
    // read-only meanwhile and its frame shows the progress), so that the table is there at once.
    void replace_input(std::vector<std::string> lines);
    void fill_step();
    void finish_fill();

    // The lines last put into the editor, and the first of them not yet there. While they are what the editor
    // holds (filling, or its revision unchanged since), a conversion takes them instead of reading a million lines
    // back out of the editor.
    std::shared_ptr<const std::vector<std::string>> filled_lines_;
    std::size_t pending_next_ = 0;
    int filled_revision_ = -1;
    [[nodiscard]] bool editor_holds_filled_lines() const;

    mpc_io::Language lang;
    bool extended_rules_ = false;
    std::vector<mpc_packed::ConversionResult> results_;
    std::map<std::string, bool> sort_reverse_;
    bool placeholder_active_ = false;
    Dialogs dialogs_;
    Loader loader_ = load_and_convert;
    std::unique_ptr<Job> job_;
    std::optional<LoadReport> last_report_;
    QTimer* progress_timer_ = nullptr;
    QProgressBar* progress_bar_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* report_button_ = nullptr;
    QShortcut* cancel_key_ = nullptr;
    QAction* load_action_ = nullptr;
    QAction* convert_action_ = nullptr;
    QAction* report_action_ = nullptr;
    QLabel* title_label_ = nullptr;
    QLabel* subtitle_label_ = nullptr;
    QGroupBox* input_frame_ = nullptr;
    QGroupBox* result_frame_ = nullptr;
    QPlainTextEdit* input_text_ = nullptr;
    QTableView* tree_ = nullptr;
    ResultTableModel* model_ = nullptr;
    HeaderTooltip* header_tooltip_ = nullptr;
    std::vector<QPushButton*> buttons_;
    QLabel* status_label_ = nullptr;
};

}  // namespace orvel_app
