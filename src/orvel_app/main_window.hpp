// The main window: input editor, result table, buttons, menus and status line, in German or English.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "mpc_io/io.hpp"
#include "orvel_app/result_model.hpp"

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTableView;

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

    // The real dialogs and message boxes.
    static Dialogs standard();
};

// The help pop-up over the result table's column headings: it appears 14 pixels right of and 18 below the
// pointer, stays put while the pointer moves within one heading, and closes when the pointer leaves the headings.
class HeaderTooltip : public QObject {
public:
    HeaderTooltip(QTableView* table, std::function<std::string()> lang);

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
    std::function<std::string()> lang_;
    QPointer<QLabel> popup_;
    QString current_;
};

// No Q_OBJECT: the window has no signals of its own, and the macro would declare a static tr() that takes
// string literals away from the window's own tr(key).
class OrvelApp : public QMainWindow {
public:
    explicit OrvelApp(std::string lang = "de", Dialogs dialogs = Dialogs::standard());
    ~OrvelApp() override;

    // The text of `key` in the current language.
    [[nodiscard]] QString tr(std::string_view key) const;
    void apply_language();
    void set_language(const std::string& lang);
    void reset_placeholder(bool force = false);
    void clear_placeholder();
    void refresh_tree();
    // The editor's lines that are not blank, each trimmed; none while the placeholder shows.
    [[nodiscard]] std::vector<std::string> input_lines() const;
    // The rule set that conversions and loads follow.
    [[nodiscard]] mpc_packed::RuleSet rules() const noexcept {
        return extended_rules ? mpc_packed::RuleSet::extended : mpc_packed::RuleSet::standard;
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

    // State, read by the program entry and the tests.
    std::string lang;
    // The extended rule set for conversions and loads; off at start and never stored, like the language.
    bool extended_rules = false;
    std::vector<mpc_packed::ConversionResult> results;
    std::map<std::string, bool> sort_reverse;
    bool placeholder_active = false;
    [[nodiscard]] QString status_text() const;

    // Parts, for the tests.
    [[nodiscard]] QPlainTextEdit* input_text() const noexcept { return input_text_; }
    [[nodiscard]] QTableView* tree() const noexcept { return tree_; }
    [[nodiscard]] ResultTableModel* model() const noexcept { return model_; }
    [[nodiscard]] HeaderTooltip* header_tooltip() const noexcept { return header_tooltip_; }
    [[nodiscard]] const std::vector<QPushButton*>& buttons() const noexcept { return buttons_; }
    // True while a long list of lines is still being put into the editor.
    [[nodiscard]] bool filling_input() const noexcept { return pending_next_ < pending_lines_.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_layout();
    void build_menu();
    void set_status(const QString& text);
    // Puts `lines` into the editor. A very long list is filled in steps through the event loop (the editor is
    // read-only meanwhile and its frame shows the progress), so that the table is there at once.
    void replace_input(std::vector<std::string> lines);
    void fill_step();
    void finish_fill();

    // Lines waiting to go into the editor, and the first of them not yet there.
    std::vector<std::string> pending_lines_;
    std::size_t pending_next_ = 0;

    Dialogs dialogs_;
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
