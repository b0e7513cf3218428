// The main window driven offscreen: its construction, the two languages, the placeholder, the actions behind the
// buttons, menus and headings, the dialogs and message boxes (through a recording Dialogs), the heading help
// pop-up, the clipboard and the table model's consistency.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <gtest/gtest.h>

#include "../common/changing_files.hpp"
#include "../common/scratch_dir.hpp"
#include "orvel_app/app_info.hpp"
#include "orvel_app/main_window.hpp"
#include "orvel_app/result_model.hpp"
#include "orvel_app/texts.hpp"

// Readable failure messages for Qt strings (and, through it, string lists).
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace orvel_app {
namespace {

namespace fs = std::filesystem;
using orvel_test::read_bytes;
using orvel_test::ScratchDir;

const fs::path FIXTURES = ORVEL_FIXTURES_DIR;

const QStringList COLUMNS_DE = {"Eingabe", "Status", "Richtung", "Objektart", "Ausgabe", "Hinweis"};
const QStringList COLUMNS_EN = {"Input", "Status", "Direction", "Object type", "Output", "Note"};
constexpr int INPUT = 0;
constexpr int STATUS = 1;
constexpr int DIRECTION = 2;
constexpr int OBJECT_TYPE = 3;
constexpr int OUTPUT = 4;
constexpr int NOTE = 5;

const QString READY_DE = "Bereit.";
const QString EXAMPLES_STATUS_DE = "20 Zeilen verarbeitet, 19 umgewandelt, 1 markiert.";
const QString ROW_1491_DE = "1491\tok\tpack\tnummerierter Kleinplanet\t01491\tUmwandlung erfolgreich.\n";

// The built-in examples with what mode auto makes of them: input, status, direction, output.
struct ExampleRow {
    const char* input;
    const char* status;
    const char* direction;
    const char* output;
};
constexpr std::array<ExampleRow, 20> EXAMPLES = {{
    {"00001", "ok", "unpack", "1"},
    {"1491", "ok", "pack", "01491"},
    {"C3456", "ok", "unpack", "123456"},
    {"~0100", "ok", "unpack", "623844"},
    {"800000", "ok", "pack", "~0kpE"},
    {"~0kpE", "ok", "unpack", "800000"},
    {"1500000", "ok", "pack", "~3gvY"},
    {"~3gvY", "ok", "unpack", "1500000"},
    {"K07Tf8A", "ok", "unpack", "2007 TA418"},
    {"2007 TA418", "ok", "pack", "K07Tf8A"},
    {"K20RB8X", "ok", "unpack", "2020 RX118"},
    {"C/2023 S3", "ok", "pack", "CK23S030"},
    {"CK23S030", "ok", "unpack", "C/2023 S3"},
    {"1994 P1-B", "ok", "pack", "J94P01b"},
    {"J94P01b", "ok", "unpack", "1994 P1-B"},
    {"67P", "ok", "pack", "0067P"},
    {"0067P", "ok", "unpack", "67P"},
    {"Jupiter XIII", "ok", "pack", "J013S"},
    {"J013S", "ok", "unpack", "Jupiter XIII"},
    {"ABC1861", "error", "", ""},
}};

QStringList example_inputs() {
    QStringList inputs;
    for (const auto& row : EXAMPLES)
        inputs << row.input;
    return inputs;
}

// A folder of its own for each test, removed afterwards.
void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

QString qstring_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Every call the window makes to its dialogs and message boxes, and the answers the file dialogs give.
struct RecordingDialogs {
    struct FileDialog {
        QString title;
        QString filters;
        QString start;  // the folder an open dialog starts in, the path a save dialog proposes
    };
    struct Box {
        QString title;
        QString text;
    };

    QString open_answer;       // the file an open dialog chooses, or none
    QStringList open_answers;  // the files, when it chooses several
    QString save_answer;
    std::vector<FileDialog> opened;
    std::vector<FileDialog> saved;
    std::vector<Box> informations;
    std::vector<Box> warnings;
    std::vector<Box> reports;

    Dialogs dialogs() {
        return Dialogs{
            .open_files =
                [this](QWidget*, const QString& title, const QString& filters, const QString& directory) {
                    opened.push_back({title, filters, directory});
                    if (!open_answers.isEmpty()) return open_answers;
                    return open_answer.isEmpty() ? QStringList() : QStringList{open_answer};
                },
            .save_file =
                [this](QWidget*, const QString& title, const QString& filters, const QString&,
                       const QString& proposed) {
                    saved.push_back({title, filters, proposed});
                    return save_answer;
                },
            .information =
                [this](QWidget*, const QString& title, const QString& text) {
                    informations.push_back({title, text});
                },
            .warning =
                [this](QWidget*, const QString& title, const QString& text) {
                    warnings.push_back({title, text});
                },
            .report =
                [this](QWidget*, const QString& title, const QString& text, const QString&, const QString&) {
                    reports.push_back({title, text});
                },
        };
    }
};

// One window with its recorded dialogs; the recorder is made first, so it outlives the window.
struct Window {
    RecordingDialogs boxes;
    OrvelApp app;

    explicit Window(std::string_view lang = "de") : app(mpc_io::parse_language(lang), boxes.dialogs()) {}

    [[nodiscard]] QString editor() const { return app.input_text()->toPlainText(); }
    [[nodiscard]] int rows() const { return app.model()->rowCount(); }
    [[nodiscard]] QString cell(int row, int column) const {
        return app.model()->data(app.model()->index(row, column)).toString();
    }
    [[nodiscard]] QStringList column(int column) const {
        QStringList cells;
        for (int row = 0; row < rows(); ++row)
            cells << cell(row, column);
        return cells;
    }
    [[nodiscard]] QStringList headings() const {
        QStringList names;
        for (int c = 0; c < app.model()->columnCount(); ++c)
            names << app.model()->headerData(c, Qt::Horizontal).toString();
        return names;
    }
    [[nodiscard]] QString background(int row) const {
        const QVariant brush = app.model()->data(app.model()->index(row, 0), Qt::BackgroundRole);
        return brush.isValid() ? brush.value<QBrush>().color().name() : QString();
    }
    // The table as the user sees it: heading line and rows, tab-separated, each line ending in a line feed.
    [[nodiscard]] QString table_text() const {
        QString text = headings().join('\t') + '\n';
        for (int row = 0; row < rows(); ++row) {
            QStringList cells;
            for (int c = 0; c < app.model()->columnCount(); ++c)
                cells << cell(row, c);
            text += cells.join('\t') + '\n';
        }
        return text;
    }

    void focus(QEvent::Type type) {
        QFocusEvent event(type, Qt::MouseFocusReason);
        QApplication::sendEvent(app.input_text(), &event);
    }
    // The user clicks into the editor and types.
    void type(const QString& text) {
        focus(QEvent::FocusIn);
        app.input_text()->insertPlainText(text);
    }
    void show() {
        app.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    }
};

// The window's state that a failed action must leave alone.
struct Snapshot {
    QString editor;
    QString status;
    bool placeholder;
    QString table;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};
Snapshot snapshot(const Window& w) {
    return {w.editor(), w.app.status_text(), w.app.placeholder_active(), w.table_text()};
}

QStringList titles_of(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions)
        texts << QString(action->text()).remove('&');  // the Alt-key marks are not shown
    return texts;
}

QMenu* menu(const OrvelApp& app, int index) {
    return app.menuBar()->actions().at(index)->menu();
}

QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) return action;
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
}

QStringList button_texts(const OrvelApp& app) {
    QStringList texts;
    for (const QPushButton* button : app.buttons())
        texts << QString(button->text()).remove('&');  // the Alt-key marks are not shown
    return texts;
}

// The labels of the frames around the editor and around the table.
QStringList frame_titles(const OrvelApp& app) {
    QStringList titles;
    for (const QWidget* part : {static_cast<QWidget*>(app.input_text()), static_cast<QWidget*>(app.table())}) {
        const auto* frame = qobject_cast<const QGroupBox*>(part->parentWidget());
        titles << (frame != nullptr ? frame->title() : QString("(no frame)"));
    }
    return titles;
}

// Whether the texts follow each other in case-folded order, ascending or descending.
bool folded_order(const QStringList& texts, bool descending) {
    for (qsizetype i = 1; i < texts.size(); ++i) {
        const QString before = texts[i - 1].toCaseFolded();
        const QString after = texts[i].toCaseFolded();
        if (descending ? before < after : after < before) return false;
    }
    return true;
}

// --- Construction and languages ----------------------------------------------------------------------------------

TEST(WindowConstruction, FreshWindowIsGermanEmptyAndReady) {
    Window w;
    EXPECT_EQ(w.app.windowTitle(), "Orvel " + QString::fromUtf8(orvel::VERSION.data(), orvel::VERSION.size()));
    EXPECT_EQ(w.app.minimumSize(), MINIMUM_WINDOW_SIZE);
    EXPECT_EQ(w.app.language(), mpc_io::Language::de);
    EXPECT_EQ(frame_titles(w.app), QStringList({"Eingabe", "Ergebnisse"}));
    EXPECT_EQ(button_texts(w.app),
              QStringList({"Umwandeln", "Beispiele", "Leeren", "Kopieren", "Exportieren", "Webseite"}));
    EXPECT_EQ(titles_of(w.app.menuBar()->actions()),
              QStringList({"Datei", "Bearbeiten", "Sprache", "Optionen", "Hilfe"}));
    EXPECT_EQ(titles_of(menu(w.app, 0)->actions()),
              QStringList({"Datei laden...", "Zuletzt geöffnet", "Umwandeln", "Bericht...", "Exportieren...",
                           "Tabelle kopieren\tStrg+C", "", "Beenden"}));
    // Qt names the keys in the window's language, the same way in every entry.
    EXPECT_EQ(entry(menu(w.app, 0), "Datei laden...")->shortcut().toString(QKeySequence::NativeText), "Strg+O");
    EXPECT_EQ(titles_of(menu(w.app, 2)->actions()), QStringList({"Deutsch", "English"}));
    EXPECT_EQ(titles_of(menu(w.app, 3)->actions()), QStringList({"Erweiterte MPC-Formen"}));
    EXPECT_EQ(titles_of(menu(w.app, 4)->actions()), QStringList({"Hilfe", "Lokale Webseite öffnen", "Info"}));
    EXPECT_EQ(w.app.status_text(), READY_DE);

    EXPECT_TRUE(w.app.placeholder_active());
    EXPECT_EQ(w.editor(), "");
    EXPECT_EQ(w.app.input_text()->placeholderText(), "Geben Sie hier Ihre Bezeichnung(en) an.");

    EXPECT_TRUE(w.app.results().empty());
    EXPECT_EQ(w.app.table()->horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_EQ(w.rows(), 0);
    EXPECT_EQ(w.headings(), COLUMNS_DE);
    EXPECT_TRUE(w.boxes.informations.empty() && w.boxes.warnings.empty());
}

TEST(WindowConstruction, EnglishWindowKeepsTheTitle) {
    Window w("en");
    EXPECT_EQ(w.app.windowTitle(), "Orvel " + QString::fromUtf8(orvel::VERSION.data(), orvel::VERSION.size()));
    EXPECT_EQ(w.app.status_text(), "Ready.");
    EXPECT_EQ(frame_titles(w.app), QStringList({"Input", "Results"}));
    EXPECT_EQ(w.headings(), COLUMNS_EN);
    EXPECT_EQ(w.app.input_text()->placeholderText(), "Enter your designation(s) here.");
}

TEST(WindowLanguage, SwitchToEnglishRelabelsEveryPart) {
    Window w;
    w.app.set_language("en");
    EXPECT_EQ(w.app.language(), mpc_io::Language::en);
    EXPECT_EQ(w.app.windowTitle(), "Orvel " + QString::fromUtf8(orvel::VERSION.data(), orvel::VERSION.size()));
    EXPECT_EQ(frame_titles(w.app), QStringList({"Input", "Results"}));
    EXPECT_EQ(button_texts(w.app), QStringList({"Convert", "Examples", "Clear", "Copy", "Export", "Website"}));
    EXPECT_EQ(titles_of(w.app.menuBar()->actions()), QStringList({"File", "Edit", "Language", "Options", "Help"}));
    EXPECT_EQ(titles_of(menu(w.app, 0)->actions()), QStringList({"Load file...", "Recent files", "Convert", "Report...",
                                                                 "Export...", "Copy table\tCtrl+C", "", "Exit"}));
    EXPECT_EQ(entry(menu(w.app, 0), "Load file...")->shortcut().toString(QKeySequence::NativeText), "Ctrl+O");
    EXPECT_EQ(titles_of(menu(w.app, 2)->actions()), QStringList({"Deutsch", "English"}));
    EXPECT_EQ(titles_of(menu(w.app, 3)->actions()), QStringList({"Extended MPC forms"}));
    EXPECT_EQ(titles_of(menu(w.app, 4)->actions()), QStringList({"Help", "Open local website", "About"}));
    EXPECT_EQ(w.headings(), COLUMNS_EN);
    // The placeholder was showing, so it shows again in English.
    EXPECT_TRUE(w.app.placeholder_active());
    EXPECT_EQ(w.editor(), "");
    EXPECT_EQ(w.app.input_text()->placeholderText(), "Enter your designation(s) here.");
    // The status sentence is said again in the new language.
    EXPECT_EQ(w.app.status_text(), "Ready.");

    w.app.set_language("de");
    EXPECT_EQ(button_texts(w.app),
              QStringList({"Umwandeln", "Beispiele", "Leeren", "Kopieren", "Exportieren", "Webseite"}));
    EXPECT_EQ(w.app.input_text()->placeholderText(), "Geben Sie hier Ihre Bezeichnung(en) an.");
}

TEST(WindowLanguage, SwitchKeepsResultsOrderStatusAndUserText) {
    Window w;
    w.type("  1491\n12345\nABC1861\n");
    w.app.convert_input();
    w.app.sort_by("Eingabe");  // descending, case-folded: ABC1861, 1491, 12345; the switch keeps it
    const QString status = w.app.status_text();
    EXPECT_EQ(status, "3 Zeilen verarbeitet, 2 umgewandelt, 1 markiert.");

    w.app.set_language("en");
    EXPECT_EQ(w.editor(), "  1491\n12345\nABC1861\n");
    EXPECT_FALSE(w.app.placeholder_active());
    EXPECT_EQ(w.app.status_text(), "3 lines processed, 2 converted, 1 marked.");
    EXPECT_EQ(w.headings(), COLUMNS_EN);
    ASSERT_EQ(w.rows(), 3);
    EXPECT_EQ(w.column(INPUT), QStringList({"ABC1861", "1491", "12345"}));
    EXPECT_EQ(w.cell(1, OBJECT_TYPE), "numbered minor planet");
    EXPECT_EQ(w.cell(1, NOTE), "Conversion successful.");
    EXPECT_EQ(w.cell(2, STATUS), "ambiguous");
    EXPECT_EQ(w.cell(2, OBJECT_TYPE), "numbered minor planet");
    EXPECT_EQ(w.cell(2, NOTE),
              "Packed and unpacked are identical here. | Zahl unter 100000: packed und ungepackt sehen identisch aus.");
    EXPECT_TRUE(w.cell(0, NOTE).startsWith("Not safely convertible. packed check: ")) << w.cell(0, NOTE).toStdString();
    EXPECT_TRUE(w.cell(0, NOTE).endsWith("Do not treat as a valid MPC packed designation."));
    EXPECT_EQ(w.background(0), ERROR_ROW_COLOUR);
    EXPECT_EQ(w.background(2), AMBIGUOUS_ROW_COLOUR);
}

TEST(WindowLanguage, SwitchingToTheShownLanguageChangesNothing) {
    struct Case {
        const char* window;
        const char* requested;
    };
    // Any code but "en" means German.
    for (const Case& c : {Case{"de", "de"}, Case{"de", "fr"}, Case{"en", "en"}}) {
        SCOPED_TRACE(std::string(c.window) + " <- " + c.requested);
        Window w(c.window);
        w.app.insert_examples();
        const QMenuBar* bar = w.app.menuBar();
        const Snapshot before = snapshot(w);
        QSignalSpy resets(w.app.model(), &QAbstractItemModel::modelReset);

        w.app.set_language(c.requested);
        EXPECT_EQ(mpc_io::language_code(w.app.language()), c.window);
        EXPECT_EQ(w.app.menuBar(), bar);
        EXPECT_EQ(resets.count(), 0);
        EXPECT_TRUE(snapshot(w) == before);
    }
}

TEST(WindowLanguage, LanguageMenuSwitchesAndTheOtherMenusReachTheirActions) {
    Window w;
    entry(menu(w.app, 2), "English")->trigger();
    EXPECT_EQ(w.app.language(), mpc_io::Language::en);
    EXPECT_EQ(w.headings(), COLUMNS_EN);

    // The menu bar was rebuilt; its new entries are live.
    entry(menu(w.app, 4), "About")->trigger();
    entry(menu(w.app, 0), "Export...")->trigger();
    entry(menu(w.app, 0), "Load file...")->trigger();
    ASSERT_EQ(w.boxes.informations.size(), 2U);
    EXPECT_EQ(w.boxes.informations[0].title, "About");
    EXPECT_EQ(w.boxes.informations[1].text, "There are no result rows yet.");
    ASSERT_EQ(w.boxes.opened.size(), 1U);
    EXPECT_EQ(w.boxes.opened[0].title, "Load file...");

    entry(menu(w.app, 2), "Deutsch")->trigger();
    EXPECT_EQ(w.app.language(), mpc_io::Language::de);
    entry(menu(w.app, 4), "Hilfe")->trigger();
    ASSERT_EQ(w.boxes.informations.size(), 3U);
    EXPECT_EQ(w.boxes.informations[2].title, "Hilfe");
}

// --- Extended rules -----------------------------------------------------------------------------------------------

// The entry starts off, survives a change of language, converts nothing when switched, and the next conversion
// and load follow it.
TEST(WindowOptions, ExtendedFormsEntrySwitchesTheRulesOfTheNextConversionAndLoad) {
    Window w;
    QAction* extended = entry(menu(w.app, 3), "Erweiterte MPC-Formen");
    ASSERT_NE(extended, nullptr);
    EXPECT_TRUE(extended->isCheckable());
    EXPECT_FALSE(extended->isChecked());
    EXPECT_FALSE(w.app.extended_rules());

    w.type("2026 CA620\n1I\nK07Tf8A\n");
    w.app.convert_input();
    EXPECT_EQ(w.column(STATUS), QStringList({"error", "error", "ok"}));
    const QString before = w.table_text();

    extended->trigger();
    EXPECT_TRUE(w.app.extended_rules());
    EXPECT_EQ(w.table_text(), before);  // switching converts nothing by itself
    w.app.convert_input();
    EXPECT_EQ(w.column(OUTPUT), QStringList({"_QC0000", "0001I", "2007 TA418"}));
    EXPECT_EQ(w.cell(1, NOTE), "Umwandlung erfolgreich. | Erweiterte MPC-Form.");
    EXPECT_EQ(w.app.status_text(), "3 Zeilen verarbeitet, 3 umgewandelt, 0 markiert.");

    // The rebuilt menu bar of the other language shows the state and still switches it.
    w.app.set_language("en");
    extended = entry(menu(w.app, 3), "Extended MPC forms");
    ASSERT_NE(extended, nullptr);
    EXPECT_TRUE(extended->isChecked());
    w.boxes.open_answer = qpath(FIXTURES / "import_extended_list.txt");
    w.app.load_file();
    w.app.wait_for_job();
    EXPECT_EQ(w.rows(), 9);
    EXPECT_EQ(w.cell(1, NOTE), "Conversion successful. | Extended MPC form.");

    extended->trigger();
    EXPECT_FALSE(w.app.extended_rules());
    w.app.load_file();
    w.app.wait_for_job();
    EXPECT_EQ(w.column(INPUT), QStringList({"K07Tf8A"}));
    EXPECT_EQ(w.app.status_text(),
              "import_extended_list.txt: text detected: 11 rows/records read, 10 candidates found, 1 designations "
              "recognized, 0 duplicates removed, 9 candidates rejected (for example 1P/1986 F1, 0001PJ86F010, "
              "_QC0000).");
}

// --- Placeholder and input lines ---------------------------------------------------------------------------------

TEST(WindowPlaceholder, FocusEntersAndLeavesTheEditor) {
    Window w;
    w.focus(QEvent::FocusIn);
    EXPECT_FALSE(w.app.placeholder_active());
    EXPECT_EQ(w.editor(), "");

    // Leaving an editor that holds only white space brings the placeholder back.
    w.app.input_text()->insertPlainText("  \n\n\t \u3000\n");
    w.focus(QEvent::FocusOut);
    EXPECT_TRUE(w.app.placeholder_active());
    EXPECT_EQ(w.editor(), "");
    EXPECT_TRUE(w.app.input_lines().empty());

    // Text stays, through focus out and back in.
    w.type("1491");
    w.focus(QEvent::FocusOut);
    EXPECT_FALSE(w.app.placeholder_active());
    EXPECT_EQ(w.editor(), "1491");
    w.focus(QEvent::FocusIn);
    EXPECT_EQ(w.editor(), "1491");
    EXPECT_EQ(w.app.input_lines(), std::vector<std::string>{"1491"});
}

TEST(WindowPlaceholder, ActionsThatFillTheEditorEndThePlaceholder) {
    Window w;
    w.app.insert_examples();
    EXPECT_FALSE(w.app.placeholder_active());
    w.focus(QEvent::FocusIn);  // not showing, so focus must not empty the editor
    EXPECT_EQ(w.app.input_lines().size(), 20U);

    w.app.clear_all();
    EXPECT_TRUE(w.app.placeholder_active());
    w.boxes.open_answer = qpath(FIXTURES / "import_five_lines.txt");
    w.app.load_file();
    w.app.wait_for_job();
    EXPECT_FALSE(w.app.placeholder_active());
    w.focus(QEvent::FocusIn);
    EXPECT_EQ(w.editor(), "K07Tf8A\n2007 TA418\n");
}

TEST(WindowPlaceholder, InputLinesAreTheTrimmedNonBlankLines) {
    struct Case {
        const char* name;
        QString typed;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"blanks around and an empty line", "  a\n\n b", {"a", "b"}},
        {"inner blanks kept", "\t2007  TA418  \n", {"2007  TA418"}},
        {"unicode white space only", QString::fromUtf8("\u00a0\u3000\n\u2028\n \t"), {}},
        {"nothing typed", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.type(c.typed);
        EXPECT_EQ(w.app.input_lines(), c.lines);
    }
}

TEST(WindowPlaceholder, ConvertWithThePlaceholderShowingGivesNothing) {
    Window w;
    w.app.convert_input();
    EXPECT_TRUE(w.app.results().empty());
    EXPECT_EQ(w.rows(), 0);
    EXPECT_EQ(w.app.status_text(), "0 Zeilen verarbeitet, 0 umgewandelt, 0 markiert.");
}

// --- Converting --------------------------------------------------------------------------------------------------

TEST(WindowConvert, RepeatsAreConvertedOnceAndCountedOnce) {
    Window w;
    w.type("1491\n   1491  \n\n\t1491\n");
    w.app.convert_input();
    ASSERT_EQ(w.rows(), 1);
    EXPECT_EQ(w.cell(0, INPUT), "1491");
    EXPECT_EQ(w.app.status_text(), "1 Zeile verarbeitet, 1 umgewandelt, 0 markiert. 2 Wiederholungen entfernt.");
    w.app.set_language("en");
    w.app.convert_input();
    EXPECT_EQ(w.app.status_text(), "1 line processed, 1 converted, 0 marked. 2 repeats removed.");
}

TEST(WindowConvert, RowsAreColouredByStatusAndAmbiguousCountsAsConverted) {
    Window w;
    w.type("1491\n12345\nABC1861\n");
    w.app.convert_input();
    ASSERT_EQ(w.rows(), 3);
    EXPECT_EQ(w.column(STATUS), QStringList({"ok", "ambiguous", "error"}));
    EXPECT_EQ(w.background(0), "");
    EXPECT_EQ(w.background(1), "#fff6d5");
    EXPECT_EQ(w.background(2), "#ffe5e0");
    EXPECT_EQ(
        w.cell(1, NOTE),
        "Packed und ungepackt sind hier identisch. | Zahl unter 100000: packed und ungepackt sehen identisch aus.");
    EXPECT_EQ(w.app.status_text(), "3 Zeilen verarbeitet, 2 umgewandelt, 1 markiert.");

    // Typing alone leaves the last conversion on screen.
    w.type("800000\n");
    EXPECT_EQ(w.rows(), 3);
}

TEST(WindowConvert, ExamplesFillTheEditorAndTheTable) {
    Window w;
    w.type("some user text");
    w.app.insert_examples();
    EXPECT_EQ(w.editor(), example_inputs().join('\n') + '\n');
    ASSERT_EQ(w.rows(), 20);
    for (int row = 0; row < 20; ++row) {
        const ExampleRow& example = EXAMPLES[static_cast<std::size_t>(row)];
        SCOPED_TRACE(example.input);
        EXPECT_EQ(w.cell(row, INPUT), example.input);
        EXPECT_EQ(w.cell(row, STATUS), example.status);
        EXPECT_EQ(w.cell(row, DIRECTION), example.direction);
        EXPECT_EQ(w.cell(row, OUTPUT), example.output);
        EXPECT_EQ(w.background(row), row == 19 ? "#ffe5e0" : "");
    }
    EXPECT_EQ(w.cell(1, OBJECT_TYPE), "nummerierter Kleinplanet");
    EXPECT_EQ(w.cell(19, OBJECT_TYPE), "");
    EXPECT_EQ(w.app.status_text(), EXAMPLES_STATUS_DE);

    w.app.set_language("en");
    w.app.insert_examples();
    EXPECT_EQ(w.app.status_text(), "20 lines processed, 19 converted, 1 marked.");
}

TEST(WindowConvert, ButtonsRunTheirActions) {
    ScratchDir dir;
    Window w;
    w.show();
    const auto& buttons = w.app.buttons();
    ASSERT_EQ(buttons.size(), 6U);

    QTest::mouseClick(buttons[1], Qt::LeftButton);  // examples
    EXPECT_EQ(w.rows(), 20);
    QTest::mouseClick(buttons[3], Qt::LeftButton);  // copy
    EXPECT_EQ(w.app.status_text(), "20 Ergebniszeilen kopiert.");
    w.boxes.save_answer = qpath(dir / "out.txt");
    QTest::mouseClick(buttons[4], Qt::LeftButton);  // export
    w.app.wait_for_job();
    EXPECT_TRUE(fs::exists(dir / "out.txt"));
    QTest::mouseClick(buttons[2], Qt::LeftButton);  // clear
    EXPECT_EQ(w.rows(), 0);
    EXPECT_EQ(w.app.status_text(), READY_DE);
    w.type("1491");
    QTest::mouseClick(buttons[0], Qt::LeftButton);  // convert
    EXPECT_EQ(w.rows(), 1);
}

// --- Loading -----------------------------------------------------------------------------------------------------

TEST(WindowLoad, LoadedDesignationsFillEditorTableAndStatus) {
    ScratchDir dir;
    fs::copy_file(FIXTURES / "import_five_lines.txt", dir / "Bahnen für Ceres.txt");
    struct Case {
        const char* lang;
        fs::path path;
        QString editor;
        QString status;
    };
    const std::vector<Case> cases = {
        {"de", FIXTURES / "import_five_lines.txt", "K07Tf8A\n2007 TA418\n",
         "import_five_lines.txt: Text erkannt: 5 Zeilen/Datensätze gelesen, 5 Kandidaten gefunden, 2 Bezeichnungen "
         "erkannt, 1 Dubletten entfernt, 1 Kandidaten verworfen (z. B. Ceres)."},
        {"en", FIXTURES / "import_five_lines.txt", "K07Tf8A\n2007 TA418\n",
         "import_five_lines.txt: text detected: 5 rows/records read, 5 candidates found, 2 designations recognized, 1 "
         "duplicates removed, 1 candidates rejected (for example Ceres)."},
        {"de", dir / "Bahnen für Ceres.txt", "K07Tf8A\n2007 TA418\n",
         "Bahnen für Ceres.txt: Text erkannt: 5 Zeilen/Datensätze gelesen, 5 Kandidaten gefunden, 2 Bezeichnungen "
         "erkannt, 1 Dubletten entfernt, 1 Kandidaten verworfen (z. B. Ceres)."},
        {"de", FIXTURES / "table_ades_padded_header.psv", "2007 TA418\n1491\n",
         "table_ades_padded_header.psv: ADES-Tabelle erkannt: 4 Zeilen/Datensätze gelesen, 3 Kandidaten gefunden, 2 "
         "Bezeichnungen erkannt, 0 Dubletten entfernt, 1 Kandidaten verworfen (z. B. ABC1861)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string() + " " + c.lang);
        Window w(c.lang);
        w.type("replaced by the load");
        w.boxes.open_answer = QString::fromStdString(c.path.string());
        w.app.load_file();
        w.app.wait_for_job();
        w.app.wait_for_job();
        EXPECT_EQ(w.editor(), c.editor);
        EXPECT_EQ(w.column(INPUT), c.editor.trimmed().split('\n'));
        EXPECT_EQ(w.app.status_text(), c.status);
        EXPECT_TRUE(w.boxes.warnings.empty());
    }
}

TEST(WindowLoad, OpenDialogHasItsTitleAndFilters) {
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        Window w(lang);
        w.app.load_file();
        w.app.wait_for_job();
        w.app.wait_for_job();
        ASSERT_EQ(w.boxes.opened.size(), 1U);
        EXPECT_EQ(w.boxes.opened[0].title, lang == std::string("en") ? "Load file..." : "Datei laden...");
        // Every name the import reads, compressed or not; the second filter in the window's language.
        EXPECT_EQ(w.boxes.opened[0].filters,
                  QString("MPC/ADES/Text (*.txt *.obs *.obs80 *.mpc *.psv *.ades *.csv *.tsv *.json *.xml *.dat *.DAT "
                          "MPCORB.DAT *.gz *.bz2 *.xz *.zst);;") +
                      (lang == std::string("en") ? "All files (*)" : "Alle Dateien (*)"));
    }
}

TEST(WindowLoad, CancelledDialogChangesNothing) {
    Window w;
    w.app.insert_examples();
    const Snapshot before = snapshot(w);
    w.boxes.open_answer.clear();
    w.app.load_file();
    w.app.wait_for_job();
    EXPECT_TRUE(snapshot(w) == before);
    EXPECT_TRUE(w.boxes.warnings.empty());
}

TEST(WindowLoad, FileWithoutDesignationsEmptiesEditorAndTable) {
    ScratchDir dir;
    write_file(dir / "names.txt", "Ceres\nVesta\n");
    Window w;
    w.app.insert_examples();
    w.boxes.open_answer = qpath(dir / "names.txt");
    w.app.load_file();
    w.app.wait_for_job();
    EXPECT_EQ(w.editor(), "");
    EXPECT_FALSE(w.app.placeholder_active());
    EXPECT_EQ(w.rows(), 0);
    EXPECT_TRUE(w.app.results().empty());
    EXPECT_EQ(w.app.status_text(),
              "names.txt: Text erkannt: 2 Zeilen/Datensätze gelesen, 2 Kandidaten gefunden, 0 Bezeichnungen erkannt, 0 "
              "Dubletten entfernt, 2 Kandidaten verworfen (z. B. Ceres, Vesta).");
}

TEST(WindowLoad, UnreadableFileShowsAWarningAndChangesNothing) {
    ScratchDir dir;
    write_file(dir / "broken.json", "{\"designations\": [\"1491\",");
    write_file(dir / "broken.xml", "<ades><optical><permID>1491</permID></ades>");
    fs::create_directories(dir / "folder.txt");
    for (const char* name : {"missing.txt", "broken.json", "broken.xml", "folder.txt"}) {
        SCOPED_TRACE(name);
        Window w;
        w.app.insert_examples();
        w.app.sort_by("Ausgabe");
        const Snapshot before = snapshot(w);
        w.boxes.open_answer = qpath(dir / name);
        w.app.load_file();
        w.app.wait_for_job();
        w.app.wait_for_job();
        ASSERT_EQ(w.boxes.warnings.size(), 1U);
        EXPECT_EQ(w.boxes.warnings[0].title, "Orvel");
        EXPECT_TRUE(w.boxes.warnings[0].text.contains(name)) << w.boxes.warnings[0].text.toStdString();
        EXPECT_TRUE(snapshot(w) == before);
    }
}

TEST(WindowLoad, FileCutShortWhileReadShowsAWarningAndChangesNothing) {
    ScratchDir dir;
    const std::pair<const char*, orvel_test::InputKind> files[] = {
        {"archive.obs", orvel_test::InputKind::obs80},
        {"table.psv", orvel_test::InputKind::table},
        {"list.txt", orvel_test::InputKind::text},
    };
    for (const auto& [name, kind] : files) {
        SCOPED_TRACE(name);
        // On a busy machine the watcher may only get to cut the file after it has been read whole and checked:
        // that load shows nothing, so it is tried again on a larger file, which takes longer to read.
        for (int size = 4 << 20, attempt = 0; attempt < 4; size *= 2, ++attempt) {
            const std::string bytes = orvel_test::large_input(kind, size);
            write_file(dir / name, bytes);
            Window w;
            w.app.insert_examples();
            const Snapshot before = snapshot(w);
            w.boxes.open_answer = qpath(dir / name);
            orvel_test::CutWhenMapped cut(getpid(), dir / name, bytes.size() / 3);
            w.app.load_file();
            w.app.wait_for_job();
            const bool cut_while_mapped = cut.finish();
            if ((!cut_while_mapped || w.boxes.warnings.empty()) && attempt < 3) continue;
            ASSERT_TRUE(cut_while_mapped) << "the file was not cut while mapped";
            ASSERT_EQ(w.boxes.warnings.size(), 1U);
            const std::string text = w.boxes.warnings[0].text.toStdString();
            EXPECT_TRUE(text.contains(name)) << text;
            EXPECT_TRUE(text.contains("die Datei wurde während des Lesens verändert")) << text;
            EXPECT_TRUE(snapshot(w) == before);
            break;
        }
    }
}

// Lets queued work of the window run until `done` holds, or gives up.
template <class Done>
bool process_events_until(Done done) {
    for (int i = 0; i < 1000 && !done(); ++i)
        QApplication::processEvents();
    return done();
}

TEST(WindowLoad, LongListReachesTheEditorInStepsAndCountsWhole) {
    ScratchDir dir;
    constexpr int COUNT = 30'000;
    std::string numbers;
    for (int n = 1; n <= COUNT; ++n)
        numbers += std::to_string(n) + "\n";
    write_file(dir / "numbers.txt", numbers);
    const QString all_lines = QString::fromStdString(numbers);
    const auto filled = [](const Window& w) { return !w.app.input_text()->isReadOnly(); };

    Window w;
    w.boxes.open_answer = qpath(dir / "numbers.txt");
    w.app.load_file();
    w.app.wait_for_job();
    EXPECT_EQ(w.rows(), COUNT);
    EXPECT_TRUE(w.app.status_text().contains("30000 Bezeichnungen erkannt")) << w.app.status_text().toStdString();
    // Lines not yet in the editor still count.
    EXPECT_EQ(w.app.input_lines().size(), static_cast<std::size_t>(COUNT));
    w.app.convert_input();  // this many lines convert on the worker
    w.app.wait_for_job();
    EXPECT_EQ(w.app.status_text(), "30000 Zeilen verarbeitet, 30000 umgewandelt, 0 markiert.");
    ASSERT_TRUE(process_events_until([&] { return filled(w); }));
    EXPECT_EQ(w.editor(), all_lines);
    EXPECT_EQ(frame_titles(w.app), QStringList({"Eingabe", "Ergebnisse"}));

    // Switching the language completes the editor at once.
    w.app.load_file();
    w.app.wait_for_job();
    w.app.set_language("en");
    EXPECT_TRUE(filled(w));
    EXPECT_EQ(w.editor(), all_lines);
    EXPECT_EQ(frame_titles(w.app), QStringList({"Input", "Results"}));

    // Clearing stops the filling for good.
    w.app.load_file();
    w.app.wait_for_job();
    w.app.clear_all();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(w.editor(), "");
    EXPECT_TRUE(w.app.placeholder_active());
    EXPECT_TRUE(filled(w));
    EXPECT_EQ(frame_titles(w.app), QStringList({"Input", "Results"}));
}

// A drag of local files that enters `target` and is dropped on it; whether the drag was taken.
bool drop_files(OrvelApp& app, QWidget* target, const std::vector<fs::path>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& path : paths)
        urls << QUrl::fromLocalFile(qpath(path));
    data.setUrls(urls);
    data.setText(urls.isEmpty() ? QString() : urls.front().toString());  // as file managers offer it
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    app.wait_for_job();
    return enter.isAccepted();
}

// One file or several, dropped on the window, the editor or the table, load into one table; the editor never
// gets a file's name as text.
TEST(WindowLoad, DroppedFilesLoadWhereverTheyLand) {
    ScratchDir dir;
    write_file(dir / "more.txt", "2007 TA418\nK20RB8X\n1491\n");
    struct Case {
        const char* name;
        std::function<QWidget*(OrvelApp&)> target;
    };
    const std::vector<Case> targets = {
        {"window", [](OrvelApp& app) -> QWidget* { return &app; }},
        {"editor", [](OrvelApp& app) -> QWidget* { return app.input_text()->viewport(); }},
        {"table", [](OrvelApp& app) -> QWidget* { return app.table()->viewport(); }},
    };
    for (const Case& c : targets) {
        SCOPED_TRACE(c.name);
        Window w;
        w.show();
        EXPECT_TRUE(drop_files(w.app, c.target(w.app), {FIXTURES / "import_five_lines.txt"}));
        EXPECT_EQ(w.editor(), "K07Tf8A\n2007 TA418\n");
        EXPECT_EQ(w.rows(), 2);
        EXPECT_TRUE(w.app.status_text().startsWith("import_five_lines.txt: Text erkannt: "));

        // Two files: one after the other, a designation of both shown once, both reports kept.
        EXPECT_TRUE(drop_files(w.app, c.target(w.app), {FIXTURES / "import_five_lines.txt", dir / "more.txt"}));
        EXPECT_EQ(w.editor(), "K07Tf8A\n2007 TA418\nK20RB8X\n1491\n");
        EXPECT_EQ(w.column(INPUT), QStringList({"K07Tf8A", "2007 TA418", "K20RB8X", "1491"}));
        EXPECT_EQ(w.app.status_text(), "2 Dateien geladen (import_five_lines.txt, more.txt): 4 Bezeichnungen.");
        ASSERT_EQ(w.app.last_reports().size(), 2U);
        EXPECT_TRUE(w.app.report_text().contains("Datei: import_five_lines.txt\n"));
        EXPECT_TRUE(w.app.report_text().contains("\n\nDatei: more.txt\n"));
        EXPECT_TRUE(w.boxes.informations.empty());
        EXPECT_TRUE(w.boxes.warnings.empty());
    }
}

TEST(WindowLoad, ASecondFileThatFailsLeavesTheWindowAsItWas) {
    ScratchDir dir;
    Window w;
    w.app.insert_examples();
    const Snapshot before = snapshot(w);
    w.boxes.open_answers = {qpath(FIXTURES / "import_five_lines.txt"), qpath(dir / "missing.txt")};
    w.app.load_file();
    w.app.wait_for_job();
    ASSERT_EQ(w.boxes.warnings.size(), 1U);
    EXPECT_TRUE(w.boxes.warnings[0].text.startsWith("Die Datei missing.txt konnte nicht gelesen werden:\n"))
        << w.boxes.warnings[0].text.toStdString();
    EXPECT_TRUE(snapshot(w) == before);
}

// --- Long work on the worker thread ------------------------------------------------------------------------------

// A loader that stands in for a slow read: it counts bytes until it is released or cancelled, then loads the
// file for real.
struct SlowLoader {
    std::atomic<bool> release{false};
    std::atomic<bool> cancelled{false};

    Loader loader() {
        return [this](const fs::path& path, mpc_packed::ConvertOptions conversion, JobProgress& progress) {
            progress.bytes_total = 10'000'000;
            for (std::uint64_t step = 1; !release; ++step) {
                if (progress.cancel) {
                    cancelled = true;
                    throw mpc_io::ImportCancelled();
                }
                progress.bytes_done = std::min<std::uint64_t>(step * 1000, 9'000'000);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return load_and_convert(path, conversion, progress);
        };
    }
};

TEST(WindowJob, LoadRunsBesideTheEventLoopAndCancelRestoresTheWindow) {
    for (const bool by_key : {false, true}) {
        SCOPED_TRACE(by_key ? "Esc" : "Cancel button");
        Window w;
        w.show();
        SlowLoader slow;
        w.app.set_loader(slow.loader());
        w.app.insert_examples();
        w.app.sort_by("Ausgabe");
        const Snapshot before = snapshot(w);

        ASSERT_TRUE(w.app.load_path(qpath(FIXTURES / "import_five_lines.txt")));
        EXPECT_TRUE(w.app.busy());
        // The GUI thread answers a timer while the load runs, and shows the progress.
        bool answered = false;
        QTimer::singleShot(5, [&answered] { answered = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered && w.app.progress_bar()->isVisible(); }, 5000));
        EXPECT_TRUE(w.app.busy());
        EXPECT_TRUE(w.app.progress_bar()->format().contains(" von 10,0 MB gelesen"))
            << w.app.progress_bar()->format().toStdString();
        EXPECT_TRUE(w.app.cancel_button()->isVisible());
        EXPECT_EQ(w.app.status_text(), "import_five_lines.txt wird gelesen …");
        // The actions that would conflict are off; the editor cannot be typed into.
        EXPECT_FALSE(w.app.buttons()[0]->isEnabled());
        EXPECT_FALSE(w.app.buttons()[1]->isEnabled());
        EXPECT_FALSE(w.app.buttons()[2]->isEnabled());
        EXPECT_TRUE(w.app.buttons()[3]->isEnabled());  // copying the table shown is harmless
        EXPECT_TRUE(w.app.input_text()->isReadOnly());
        EXPECT_FALSE(entry(menu(w.app, 0), "Datei laden...")->isEnabled());
        EXPECT_FALSE(entry(menu(w.app, 0), "Umwandeln")->isEnabled());
        // A second load is refused.
        EXPECT_FALSE(w.app.load_path(qpath(FIXTURES / "import_all_recognized.txt")));
        ASSERT_EQ(w.boxes.informations.size(), 1U);
        EXPECT_EQ(w.boxes.informations[0].text, "Es läuft noch eine Arbeit. Bitte warten oder abbrechen.");

        if (by_key) {
            QTest::keyClick(w.app.table(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(w.app.cancel_button(), Qt::LeftButton);
        }
        EXPECT_FALSE(w.app.busy());
        // Everything as before, and the status line says so.
        Snapshot cancelled = before;
        cancelled.status = "Abgebrochen; alles blieb, wie es war.";
        EXPECT_TRUE(snapshot(w) == cancelled);
        EXPECT_FALSE(w.app.progress_bar()->isVisible());
        EXPECT_FALSE(w.app.input_text()->isReadOnly());
        EXPECT_TRUE(w.app.buttons()[0]->isEnabled());
        EXPECT_TRUE(QTest::qWaitFor([&] { return slow.cancelled.load(); }, 5000));
        EXPECT_TRUE(w.boxes.warnings.empty());

        // Released, the next load ends as loads always did.
        slow.release = true;
        ASSERT_TRUE(w.app.load_path(qpath(FIXTURES / "import_five_lines.txt")));
        w.app.wait_for_job();
        EXPECT_EQ(w.editor(), "K07Tf8A\n2007 TA418\n");
        EXPECT_TRUE(w.app.status_text().startsWith("import_five_lines.txt: Text erkannt: "));
        EXPECT_FALSE(w.app.progress_bar()->isVisible());
    }
}

TEST(WindowJob, LongTypedInputConvertsOnTheWorkerAndCountsRepeats) {
    Window w;
    QString typed;
    for (int i = 1; i <= 30'000; ++i)
        typed += QString::number(i % 25'000 + 1) + '\n';  // 5,000 repeats
    w.type(typed);
    w.app.convert_input();
    EXPECT_TRUE(w.app.busy());
    EXPECT_EQ(w.app.status_text(), "Umwandlung läuft …");
    w.app.wait_for_job();
    EXPECT_EQ(w.rows(), 25'000);
    EXPECT_EQ(w.app.status_text(),
              "25000 Zeilen verarbeitet, 25000 umgewandelt, 0 markiert. 5000 Wiederholungen entfernt.");
    EXPECT_EQ(w.editor(), typed);  // the editor is left as typed
}

// Types the numbers 1 to 30,000, one a line, and converts them (on the worker): a table long enough for the
// worker's sort and search.
void convert_long_list(Window& w) {
    QString typed;
    for (int i = 1; i <= 30'000; ++i)
        typed += QString::number(i) + '\n';
    w.type(typed);
    w.app.convert_input();
    w.app.wait_for_job();
}

TEST(WindowJob, LongListSortsOnTheWorkerAndShowsOnlyTheFinishedOrder) {
    Window w;
    convert_long_list(w);
    const QHeaderView* header = w.app.table()->horizontalHeader();
    const QString shown = w.table_text();
    const QString status = w.app.status_text();

    w.app.sort_by("Eingabe");
    EXPECT_TRUE(w.app.busy());
    EXPECT_EQ(w.app.status_text(), "Sortiert nach Eingabe …");
    EXPECT_EQ(w.table_text(), shown);  // no half-sorted table: the old order until the new one is complete
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    // A second sort and the conflicting actions are refused meanwhile; so is an export of the rows being sorted.
    w.app.sort_by("Ausgabe");
    w.app.export_rows();
    ASSERT_EQ(w.boxes.informations.size(), 2U);
    EXPECT_EQ(w.boxes.informations[1].text, "Es läuft noch eine Arbeit. Bitte warten oder abbrechen.");
    EXPECT_TRUE(w.boxes.saved.empty());
    EXPECT_FALSE(w.app.buttons()[0]->isEnabled());
    w.app.wait_for_job();
    EXPECT_TRUE(folded_order(w.column(INPUT), true));
    EXPECT_EQ(w.cell(0, INPUT), "9999");
    EXPECT_EQ(header->sortIndicatorSection(), INPUT);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(w.app.status_text(), status);

    // Cancelled, a sort leaves order, indicator and the column's next direction as they were.
    const QString descending = w.table_text();
    w.app.sort_by("Eingabe");
    w.app.cancel_job();
    EXPECT_FALSE(w.app.busy());
    EXPECT_EQ(w.table_text(), descending);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QApplication::processEvents();
    EXPECT_EQ(w.table_text(), descending);
    w.app.sort_by("Eingabe");
    w.app.wait_for_job();
    EXPECT_EQ(w.cell(0, INPUT), "1");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST(WindowJob, EveryFailureOfALoadEndsInAWarningNamingFileAndReason) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"out of memory", [] { throw std::bad_alloc(); }, "Nicht genügend Arbeitsspeicher."},
        {"a library's error", [] { throw std::length_error("vector too long"); }, "vector too long"},
        {"not an exception class", [] { throw 42; }, "Unbekannter Fehler."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.app.insert_examples();
        const Snapshot before = snapshot(w);
        w.app.set_loader([&c](const fs::path&, mpc_packed::ConvertOptions, JobProgress&) -> Loaded {
            c.fail();
            return {};
        });
        ASSERT_TRUE(w.app.load_path(qpath(FIXTURES / "import_five_lines.txt")));
        w.app.wait_for_job();
        ASSERT_EQ(w.boxes.warnings.size(), 1U);
        EXPECT_EQ(w.boxes.warnings[0].title, "Orvel");
        EXPECT_EQ(w.boxes.warnings[0].text,
                  "Die Datei import_five_lines.txt konnte nicht gelesen werden:\n" + c.reason);
        EXPECT_TRUE(snapshot(w) == before);
        // The window lives on.
        w.app.set_loader(load_and_convert);
        ASSERT_TRUE(w.app.load_path(qpath(FIXTURES / "import_five_lines.txt")));
        w.app.wait_for_job();
        EXPECT_EQ(w.rows(), 2);
    }
}

TEST(WindowJob, AFileNamedLikeAPlaceholderIsNamedAsItIs) {
    ScratchDir dir;
    Window w;
    w.boxes.open_answer = qpath(dir / "{reason}.txt");
    w.app.load_file();
    w.app.wait_for_job();
    ASSERT_EQ(w.boxes.warnings.size(), 1U);
    EXPECT_TRUE(w.boxes.warnings[0].text.startsWith("Die Datei {reason}.txt konnte nicht gelesen werden:\n"))
        << w.boxes.warnings[0].text.toStdString();
}

TEST(WindowTexts, FillSubstitutesEachPlaceholderOnceAndNeverInsideAValue) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"The file {name} could not be read: {reason}", "The file {reason}.txt could not be read: denied"},
        {"{name}{name} {unknown} {reason", "{reason}.txt{reason}.txt {unknown} {reason"},
        {"{{name}}", "{{reason}.txt}"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fill(c.text, {{"name", "{reason}.txt"}, {"reason", "denied"}}), c.expected);
    }
}

// --- The report of the last load ---------------------------------------------------------------------------------

TEST(WindowReport, DialogShowsTheWholeReportOfTheLastLoad) {
    ScratchDir dir;
    std::string text = "K07Tf8A\nCeres\nK07Tf8A\n2007 TA418\nK07Tf8A\n";
    for (int i = 1; i <= 1002; ++i)
        text += "Rejected-" + std::to_string(i) + "\n";
    write_file(dir / "mixed.txt", text);

    Window w;
    EXPECT_FALSE(w.app.report_button()->isEnabled());
    EXPECT_EQ(w.app.report_text(), "Es wurde noch keine Datei geladen.");
    ASSERT_TRUE(w.app.load_path(qpath(dir / "mixed.txt")));
    w.app.wait_for_job();
    EXPECT_TRUE(w.app.report_button()->isEnabled());
    // The status line keeps its sentence.
    EXPECT_TRUE(w.app.status_text().startsWith("mixed.txt: Text erkannt: 1007 Zeilen/Datensätze gelesen"));

    QTest::mouseClick(w.app.report_button(), Qt::LeftButton);
    entry(menu(w.app, 0), "Bericht...")->trigger();
    ASSERT_EQ(w.boxes.reports.size(), 2U);
    EXPECT_EQ(w.boxes.reports[0].title, "Bericht");
    const QStringList lines = w.boxes.reports[0].text.split('\n');
    ASSERT_EQ(lines.size(), 7 + 2 + 1000 + 1);
    EXPECT_EQ(lines.mid(0, 10),
              QStringList({"Datei: mixed.txt", "Format: Text", "Zeilen/Datensätze gelesen: 1007",
                           "Kandidaten gefunden: 1007", "Bezeichnungen erkannt: 2", "Dubletten entfernt: 2",
                           "Kandidaten verworfen: 1003", "", "Verworfene Kandidaten:", "Zeile 2: Ceres"}));
    EXPECT_EQ(lines[10], "Zeile 6: Rejected-1");
    EXPECT_EQ(lines[1008], "Zeile 1004: Rejected-999");
    EXPECT_EQ(lines.back(), "… und 3 weitere");

    w.app.set_language("en");
    EXPECT_TRUE(w.app.report_text().startsWith("File: mixed.txt\nFormat: text\nRows/records read: 1007\n"));
    EXPECT_TRUE(w.app.report_text().endsWith("\nline 1004: Rejected-999\n… and 3 more"));

    // A load that fails or is cancelled keeps the last report.
    ASSERT_TRUE(w.app.load_path(qpath(dir / "missing.txt")));
    w.app.wait_for_job();
    EXPECT_TRUE(w.app.report_text().startsWith("File: mixed.txt\n"));
}

// --- Keyboard ----------------------------------------------------------------------------------------------------

TEST(WindowKeys, TabLeavesTheEditorAndCtrlTabTypesATab) {
    Window w;
    w.show();
    w.app.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app));
    QPlainTextEdit* editor = w.app.input_text();
    editor->setFocus();
    w.type("1491");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.app.table());
    QTest::keyClick(w.app.table(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), editor);
    EXPECT_EQ(w.editor(), "1491");

    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(w.editor(), "1491\t");
}

TEST(WindowKeys, EveryButtonHasItsOwnAltKeyInBothLanguages) {
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        Window w(lang);
        std::vector<QAbstractButton*> buttons(w.app.buttons().begin(), w.app.buttons().end());
        buttons.push_back(w.app.cancel_button());
        buttons.push_back(w.app.report_button());
        QString letters;
        for (const QAbstractButton* button : buttons) {
            const QString text = button->text();
            SCOPED_TRACE(text.toStdString());
            ASSERT_EQ(text.count('&'), 1);
            letters += text[text.indexOf('&') + 1].toLower();
        }
        for (const QAction* menu_title : w.app.menuBar()->actions()) {
            const QString text = menu_title->text();
            letters += text[text.indexOf('&') + 1].toLower();
        }
        for (const QChar letter : letters)
            EXPECT_EQ(letters.count(letter), 1) << QString(letter).toStdString() << " in " << letters.toStdString();
    }
}

TEST(WindowKeys, ConvertIsAMenuEntryWithCtrlReturnNamedInTheToolTip) {
    for (const auto& [lang, entry_text, tip] : {std::tuple{"de", "Umwandeln", "Umwandeln (Strg+Eingabe)"},
                                                std::tuple{"en", "Convert", "Convert (Ctrl+Enter)"}}) {
        SCOPED_TRACE(lang);
        Window w(lang);
        w.show();
        w.app.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app));
        QAction* convert = entry(menu(w.app, 0), entry_text);
        ASSERT_NE(convert, nullptr);
        EXPECT_EQ(convert->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
        EXPECT_EQ(w.app.buttons()[0]->toolTip(), tip);
        w.type("1491\n");
        QTest::keyClick(w.app.input_text(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(w.rows(), 1);
    }
}

// --- Table -------------------------------------------------------------------------------------------------------

TEST(WindowTable, SortIndicatorShowsColumnAndDirection) {
    Window w;
    const QHeaderView* header = w.app.table()->horizontalHeader();
    EXPECT_TRUE(header->isSortIndicatorShown());
    w.app.insert_examples();
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    w.app.sort_by("Ausgabe");
    EXPECT_EQ(header->sortIndicatorSection(), OUTPUT);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    w.app.sort_by("Ausgabe");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    w.app.set_language("en");  // the order stays, and so does its indicator
    EXPECT_EQ(header->sortIndicatorSection(), OUTPUT);
    w.app.insert_examples();  // new results are in input order again
    EXPECT_EQ(header->sortIndicatorSection(), -1);
}

// The sort order against a plain stable sort of the case-folded cell texts, compared byte by byte: for every
// column and both directions, starting from a shuffled order, on a list long enough to be sorted in two halves.
// The texts share long beginnings, differ in case and beyond ASCII, and repeat (status, notes).
TEST(WindowTable, SortOrderIsAStableSortOfTheFoldedTexts) {
    std::vector<std::string> lines;
    const std::array<std::string_view, 6> stems = {"abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ", "Ärger", "ärger", "x",
                                                   "Émile Zola "};
    for (int i = 0; i < 60'000; ++i) {
        switch (i % 4) {
            case 0:
                lines.push_back(std::to_string(i * 7 % 100'000 + 1));
                break;
            case 1:
                lines.push_back(std::string(stems[static_cast<std::size_t>(i / 4 % 6)]) + std::to_string(i % 97));
                break;
            case 2:
                lines.push_back(std::to_string(1950 + i % 70) + " A" + char('A' + i % 26) + std::to_string(i % 40));
                break;
            default:
                lines.push_back(std::string(stems[static_cast<std::size_t>(i / 4 % 6)]) + std::to_string(i));
                break;
        }
    }
    const std::vector<mpc_packed::ConversionResult> results =
        mpc_io::convert_designations(lines, {mpc_io::Mode::auto_});
    std::vector<std::uint32_t> shown(results.size());
    std::iota(shown.begin(), shown.end(), 0U);
    std::shuffle(shown.begin(), shown.end(), std::mt19937(14));

    for (const mpc_io::Language lang : {mpc_io::Language::de, mpc_io::Language::en}) {
        for (std::size_t column = 0; column < 6; ++column) {
            std::vector<std::string> keys;
            for (const auto& result : results)
                keys.push_back(
                    QString::fromStdString(mpc_io::cell_text(result, column, lang)).toCaseFolded().toStdString());
            for (const bool descending : {false, true}) {
                SCOPED_TRACE(std::string(mpc_io::language_code(lang)) + " column " + std::to_string(column) +
                             (descending ? " down" : " up"));
                std::vector<std::uint32_t> expected = shown;
                std::ranges::stable_sort(expected, [&](std::uint32_t a, std::uint32_t b) {
                    return descending ? keys[b] < keys[a] : keys[a] < keys[b];
                });
                EXPECT_EQ(sorted_order(results, shown, column, lang, descending), expected);
            }
        }
    }
    // Without a shown order, the results as they stand are the starting order.
    const auto from_start = sorted_order(results, {}, 1, mpc_io::Language::de, true);
    std::vector<std::uint32_t> by_status(results.size());
    std::iota(by_status.begin(), by_status.end(), 0U);
    std::ranges::stable_sort(by_status, [&](std::uint32_t a, std::uint32_t b) {
        return results[b].status.view() < results[a].status.view();
    });
    EXPECT_EQ(from_start, by_status);
}

TEST(WindowTable, DesignationsInAFixedFontAndLongNotesWrapInTheirToolTip) {
    Window w;
    w.type("CJ95O010\nABC1861\n");
    w.app.convert_input();
    for (const int column : {INPUT, OUTPUT}) {
        const QVariant font = w.app.model()->data(w.app.model()->index(0, column), Qt::FontRole);
        ASSERT_TRUE(font.isValid());
        EXPECT_EQ(font.value<QFont>(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    EXPECT_FALSE(w.app.model()->data(w.app.model()->index(0, NOTE), Qt::FontRole).isValid());

    const QString note = w.cell(1, NOTE);
    ASSERT_GT(note.size(), 160);
    const QString tip = w.app.model()->data(w.app.model()->index(1, NOTE), Qt::ToolTipRole).toString();
    for (const QString& line : tip.split('\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();
    EXPECT_EQ(QString(tip).replace('\n', ' '), note.simplified());
    EXPECT_EQ(w.app.model()->data(w.app.model()->index(1, INPUT), Qt::ToolTipRole).toString(), "ABC1861");
}

// --- Clearing ----------------------------------------------------------------------------------------------------

TEST(WindowClear, ClearEmptiesTheResultsAndShowsThePlaceholder) {
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        Window w(lang);
        w.app.insert_examples();
        w.app.clear_all();
        EXPECT_TRUE(w.app.results().empty());
        EXPECT_EQ(w.rows(), 0);
        EXPECT_EQ(w.app.status_text(), lang == std::string("en") ? "Ready." : "Bereit.");
        EXPECT_TRUE(w.app.placeholder_active());
        EXPECT_EQ(w.editor(), "");
        EXPECT_TRUE(w.app.input_lines().empty());
    }
}

// --- Sorting -----------------------------------------------------------------------------------------------------

TEST(WindowSort, EachColumnAlternatesStartingDescending) {
    Window w;
    w.app.insert_examples();
    w.app.sort_by("Ausgabe");
    EXPECT_TRUE(folded_order(w.column(OUTPUT), true)) << w.column(OUTPUT).join(" | ").toStdString();
    w.app.sort_by("Ausgabe");
    EXPECT_TRUE(folded_order(w.column(OUTPUT), false)) << w.column(OUTPUT).join(" | ").toStdString();
    w.app.sort_by("Eingabe");
    EXPECT_TRUE(folded_order(w.column(INPUT), true)) << w.column(INPUT).join(" | ").toStdString();
    w.app.sort_by("Ausgabe");
    EXPECT_TRUE(folded_order(w.column(OUTPUT), true));

    // New results, typed or loaded, show as they stand, and every column starts descending again.
    for (const std::function<void()>& renew :
         std::vector<std::function<void()>>{[&] { w.app.insert_examples(); },
                                            [&] {
                                                w.app.load_path(qpath(FIXTURES / "import_five_lines.txt"));
                                                w.app.wait_for_job();
                                            }}) {
        w.app.sort_by("Eingabe");
        renew();
        EXPECT_EQ(w.app.table()->horizontalHeader()->sortIndicatorSection(), -1);
        EXPECT_EQ(w.column(INPUT), w.editor().trimmed().split('\n'));
        w.app.sort_by("Eingabe");
        EXPECT_TRUE(folded_order(w.column(INPUT), true)) << w.column(INPUT).join(" | ").toStdString();
    }
}

TEST(WindowSort, KeysAreComparedCaseFolded) {
    Window w;
    w.type("beta\nAlpha\ngamma\nDelta\n");
    w.app.convert_input();
    w.app.sort_by("Eingabe");
    EXPECT_EQ(w.column(INPUT), QStringList({"gamma", "Delta", "beta", "Alpha"}));
    w.app.sort_by("Eingabe");
    EXPECT_EQ(w.column(INPUT), QStringList({"Alpha", "beta", "Delta", "gamma"}));
}

TEST(WindowSort, EqualKeysKeepTheirOrderInBothDirections) {
    Window w;
    w.app.insert_examples();
    QStringList ok_rows = example_inputs();
    ok_rows.removeLast();

    w.app.sort_by("Status");  // descending: "ok" before "error"
    EXPECT_EQ(w.column(INPUT), ok_rows + QStringList{"ABC1861"});
    w.app.sort_by("Status");
    EXPECT_EQ(w.column(INPUT), QStringList{"ABC1861"} + ok_rows);

    w.app.sort_by("Richtung");  // descending: unpack, pack, then the empty direction of the error
    EXPECT_EQ(w.column(INPUT),
              QStringList({"00001",      "C3456",     "~0100",     "~0kpE", "~3gvY",        "K07Tf8A", "K20RB8X",
                           "CK23S030",   "J94P01b",   "0067P",     "J013S", "1491",         "800000",  "1500000",
                           "2007 TA418", "C/2023 S3", "1994 P1-B", "67P",   "Jupiter XIII", "ABC1861"}));
}

// The sort state is the column's, whatever it is called: a language switch keeps it and its next direction.
TEST(WindowSort, ALanguageSwitchKeepsTheSortedColumnAndItsNextDirection) {
    Window w;
    w.app.insert_examples();
    w.app.sort_by("Ausgabe");
    w.app.set_language("en");
    EXPECT_TRUE(folded_order(w.column(OUTPUT), true));
    w.app.sort_by("Output");  // the same column: the second click, ascending
    EXPECT_TRUE(folded_order(w.column(OUTPUT), false)) << w.column(OUTPUT).join(" | ").toStdString();
    w.app.set_language("de");
    w.app.sort_by("Ausgabe");
    EXPECT_TRUE(folded_order(w.column(OUTPUT), true)) << w.column(OUTPUT).join(" | ").toStdString();
    EXPECT_EQ(w.app.table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST(WindowSort, ClickingAHeadingSorts) {
    Window w;
    w.show();
    w.app.insert_examples();
    QHeaderView* header = w.app.table()->horizontalHeader();
    const auto click = [&](int section) {
        const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    };
    click(OUTPUT);
    EXPECT_TRUE(folded_order(w.column(OUTPUT), true)) << w.column(OUTPUT).join(" | ").toStdString();
    click(OUTPUT);
    EXPECT_TRUE(folded_order(w.column(OUTPUT), false)) << w.column(OUTPUT).join(" | ").toStdString();
    click(INPUT);
    EXPECT_TRUE(folded_order(w.column(INPUT), true)) << w.column(INPUT).join(" | ").toStdString();

    w.app.set_language("en");
    click(OUTPUT);  // now "Output", sorted for the first time
    EXPECT_TRUE(folded_order(w.column(OUTPUT), true)) << w.column(OUTPUT).join(" | ").toStdString();
}

// --- Copying -----------------------------------------------------------------------------------------------------

TEST(WindowCopy, ClipboardHoldsTheTableInScreenOrder) {
    Window w;
    w.type("ABC1861\n1491\n");
    w.app.convert_input();
    w.app.sort_by("Eingabe");
    w.app.sort_by("Eingabe");  // the second click: ascending, so 1491 comes first
    w.app.copy_rows();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Eingabe\tStatus\tRichtung\tObjektart\tAusgabe\tHinweis\n" + ROW_1491_DE +
                                  "ABC1861\terror\t\t\t\tNicht sicher umwandelbar. Packed-Prüfung: "))
        << copied.toStdString();
    EXPECT_EQ(copied, w.table_text());
    EXPECT_EQ(w.app.status_text(), "2 Ergebniszeilen kopiert.");

    w.app.insert_examples();
    w.app.sort_by("Objektart");
    w.app.set_language("en");
    w.app.copy_rows();
    EXPECT_EQ(QApplication::clipboard()->text(), w.table_text());
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Input\tStatus\tDirection\tObject type\tOutput\tNote\n"));
    EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 21);
    EXPECT_EQ(w.app.status_text(), "20 result rows copied.");
}

TEST(WindowCopy, WithoutResultsTheClipboardKeepsWhatItHeld) {
    Window w;
    QApplication::clipboard()->setText("left over");
    w.app.copy_rows();
    EXPECT_EQ(QApplication::clipboard()->text(), "left over");
    EXPECT_EQ(w.app.status_text(), "Es gibt noch keine Ergebniszeilen.");
}

TEST(WindowCopy, ControlCCopiesTheEditorSelectionOrElseTheTable) {
    struct Case {
        const char* name;
        bool editor_focus;
        bool select_in_editor;
        bool copies_selection;
    };
    for (const Case& c :
         {Case{"table, editor text selected", false, true, false}, Case{"editor with a selection", true, true, true},
          Case{"editor without a selection", true, false, false}}) {
        SCOPED_TRACE(c.name);
        Window w;
        w.show();
        w.app.insert_examples();
        // A current cell (not selected) gives the table something of its own to copy.
        w.app.table()->selectionModel()->setCurrentIndex(w.app.model()->index(2, OUTPUT),
                                                         QItemSelectionModel::NoUpdate);
        QTextCursor cursor = w.app.input_text()->textCursor();
        cursor.setPosition(0);
        if (c.select_in_editor) cursor.setPosition(10, QTextCursor::KeepAnchor);  // "00001\n1491"
        w.app.input_text()->setTextCursor(cursor);
        QWidget* target = c.editor_focus ? static_cast<QWidget*>(w.app.input_text()) : w.app.table();
        target->setFocus();
        QApplication::clipboard()->setText("left over");
        w.app.set_language("en");  // the status tells whether the table was copied
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        if (c.copies_selection) {
            EXPECT_EQ(QApplication::clipboard()->text(), QString("00001\n1491"));
            EXPECT_EQ(w.app.status_text(), "20 lines processed, 19 converted, 1 marked.");
        } else {
            EXPECT_EQ(QApplication::clipboard()->text(), w.table_text());
            EXPECT_EQ(w.app.status_text(), "20 result rows copied.");
        }
    }
}

// --- Exporting ---------------------------------------------------------------------------------------------------

TEST(WindowExport, WithoutResultsAnInformationBoxAndNoDialog) {
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        Window w(lang);
        const QString status = w.app.status_text();
        w.app.export_rows();
        ASSERT_EQ(w.boxes.informations.size(), 1U);
        EXPECT_EQ(w.boxes.informations[0].title, "Orvel");
        EXPECT_EQ(w.boxes.informations[0].text,
                  lang == std::string("en") ? "There are no result rows yet." : "Es gibt noch keine Ergebniszeilen.");
        EXPECT_TRUE(w.boxes.saved.empty());
        EXPECT_EQ(w.app.status_text(), status);
    }
}

TEST(WindowExport, NameWithoutExtensionBecomesASemicolonCsv) {
    ScratchDir dir;
    Window w;
    w.type("1491\n");
    w.app.convert_input();
    w.boxes.save_answer = qpath(dir / "ergebnis");
    w.app.export_rows();
    w.app.wait_for_job();

    ASSERT_EQ(w.boxes.saved.size(), 1U);
    EXPECT_EQ(w.boxes.saved[0].title, "Exportieren...");
    EXPECT_EQ(w.boxes.saved[0].filters,
              "CSV (*.csv);;Text (*.txt);;JSON (*.json);;XML (*.xml);;OpenDocument Spreadsheet (*.ods);;Excel HTML "
              "(*.xls)");
    EXPECT_FALSE(fs::exists(dir / "ergebnis"));
    EXPECT_EQ(read_bytes(dir / "ergebnis.csv"),
              "\xEF\xBB\xBF"
              "Eingabe;Status;Richtung;Objektart;Ausgabe;Hinweis\r\n"
              "1491;ok;pack;nummerierter Kleinplanet;01491;Umwandlung erfolgreich.\r\n");
    EXPECT_EQ(w.app.status_text(), "Export gespeichert: " + qpath(dir / "ergebnis.csv"));
    EXPECT_TRUE(w.boxes.warnings.empty());
}

TEST(WindowExport, FileFollowsLanguageAndScreenOrder) {
    ScratchDir dir;
    Window w;
    w.type("1491\n12345\nABC1861\n");
    w.app.convert_input();
    w.app.sort_by("Eingabe");  // descending, case-folded: ABC1861, 1491, 12345
    w.app.set_language("en");
    w.boxes.save_answer = qpath(dir / "sorted.txt");
    w.app.export_rows();
    w.app.wait_for_job();
    const std::string text = read_bytes(dir / "sorted.txt");
    const std::string header = "Input\tStatus\tDirection\tObject type\tOutput\tNote\n";
    ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF" + header)) << text;
    const std::size_t first = text.find("\nABC1861\t");
    const std::size_t second = text.find("\n1491\tok\tpack\tnumbered minor planet\t01491\tConversion successful.\n");
    const std::size_t third = text.find("\n12345\tambiguous\tunpack\tnumbered minor planet\t12345\t");
    EXPECT_NE(first, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(third, std::string::npos);
    EXPECT_EQ(w.app.status_text(), "Export saved: " + qpath(dir / "sorted.txt"));
}

TEST(WindowExport, SortedRowsAreWrittenAsShownAndTheTableStays) {
    ScratchDir dir;
    Window w;
    w.app.insert_examples();
    w.app.sort_by("Ausgabe");
    w.app.sort_by("Hinweis");
    const QString shown = w.table_text();
    w.boxes.save_answer = qpath(dir / "sorted.txt");
    w.app.export_rows();
    w.app.wait_for_job();
    EXPECT_EQ(read_bytes(dir / "sorted.txt"), "\xEF\xBB\xBF" + shown.toStdString());
    EXPECT_EQ(w.table_text(), shown);
    // Sorting goes on from the order shown.
    w.app.sort_by("Status");
    EXPECT_EQ(w.cell(19, INPUT), "ABC1861");
    w.app.copy_rows();
    EXPECT_EQ(QApplication::clipboard()->text(), w.table_text());
}

TEST(WindowExport, CancelledDialogWritesNothing) {
    Window w;
    w.app.insert_examples();
    const Snapshot before = snapshot(w);
    w.boxes.save_answer.clear();
    w.app.export_rows();
    EXPECT_EQ(w.boxes.saved.size(), 1U);
    EXPECT_TRUE(snapshot(w) == before);
    EXPECT_TRUE(w.boxes.warnings.empty());
}

TEST(WindowExport, UnwritablePathShowsAWarningAndChangesNothing) {
    ScratchDir dir;
    fs::create_directories(dir / "taken.csv");
    for (const char* name : {"no_such_folder/out.csv", "taken.csv"}) {
        SCOPED_TRACE(name);
        Window w;
        w.app.insert_examples();
        const Snapshot before = snapshot(w);
        w.boxes.save_answer = qpath(dir / name);
        w.app.export_rows();
        w.app.wait_for_job();
        ASSERT_EQ(w.boxes.warnings.size(), 1U);
        EXPECT_EQ(w.boxes.warnings[0].title, "Orvel");
        EXPECT_TRUE(w.boxes.warnings[0].text.startsWith("Die Datei " +
                                                        QString::fromStdString(fs::path(name).filename().string()) +
                                                        " konnte nicht geschrieben werden:\n"))
            << w.boxes.warnings[0].text.toStdString();
        EXPECT_TRUE(snapshot(w) == before);
    }
    EXPECT_FALSE(fs::exists(dir / "no_such_folder"));
    EXPECT_TRUE(fs::is_directory(dir / "taken.csv"));
}

// --- Help, About and the website ---------------------------------------------------------------------------------

TEST(WindowBoxes, HelpAndAboutTexts) {
    const std::string about_de = "Orvel " + std::string(orvel::VERSION) +
                                 "\n\nKontakt: " + std::string(app_info::APP_EMAIL) +
                                 "\nWebseite: " + std::string(app_info::WEBSITE_URL) +
                                 "\n\nPackt und entpackt MPC-Objektbezeichnungen nach den Regeln des Minor Planet "
                                 "Center.";
    const std::string about_en = "Orvel " + std::string(orvel::VERSION) +
                                 "\n\nContact: " + std::string(app_info::APP_EMAIL) +
                                 "\nWebsite: " + std::string(app_info::WEBSITE_URL) +
                                 "\n\nPacks and unpacks MPC object designations according to the rules of the Minor "
                                 "Planet Center.";
    struct Case {
        const char* lang;
        QString help_title;
        QString help;
        QString info_title;
        QString info;
    };
    const std::vector<Case> cases = {
        {"de", "Hilfe",
         "Eine MPC-Bezeichnung pro Zeile eingeben oder Datei laden.\n\n"
         "TXT, CSV, JSON, XML, OBS80 und ADES/PSV werden automatisch gelesen. Bei OBS80 wird das feste Objektfeld "
         "extrahiert, bei ADES werden permID, provID und trkSub berücksichtigt. Dubletten werden entfernt. Nach dem "
         "Laden zeigt die Statuszeile den erkannten Dateityp, gelesene Zeilen, erkannte Bezeichnungen, entfernte "
         "Dubletten und verworfene Kandidaten.\n\n"
         "Nicht sichere Tracklet- oder ADES-trkSub-Werte werden markiert, damit sie nicht versehentlich als gültige "
         "OBS80-Bezeichnung verwendet werden.",
         "Info", QString::fromStdString(about_de)},
        {"en", "Help",
         "Enter one MPC designation per line or load a file.\n\n"
         "TXT, CSV, JSON, XML, OBS80 and ADES/PSV are read automatically. For OBS80 the fixed object field is "
         "extracted; for ADES permID, provID and trkSub are considered. Duplicates are removed. After loading, the "
         "status line reports the detected file type, rows read, recognized designations, removed duplicates and "
         "rejected candidates.\n\n"
         "Unsafe tracklet or ADES trkSub values are marked instead of being silently treated as valid OBS80 "
         "designations.",
         "About", QString::fromStdString(about_en)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        Window w(c.lang);
        w.app.show_help();
        w.app.show_info();
        ASSERT_EQ(w.boxes.informations.size(), 2U);
        EXPECT_EQ(w.boxes.informations[0].title, c.help_title);
        EXPECT_EQ(w.boxes.informations[0].text, c.help);
        EXPECT_EQ(w.boxes.informations[1].title, c.info_title);
        EXPECT_EQ(w.boxes.informations[1].text, c.info);
        EXPECT_EQ(w.boxes.informations[1].text.split('\n').size(), 6);
    }
}

// Puts `folder` in front of (or, with `alone`, in place of) PATH for the life of the object.
class PathOverride {
public:
    PathOverride(const fs::path& folder, bool alone) : saved_(qgetenv("PATH")) {
        const QByteArray front = QFile::encodeName(qpath(folder));
        qputenv("PATH", alone ? front : front + ":" + saved_);
    }
    PathOverride(const PathOverride&) = delete;
    PathOverride& operator=(const PathOverride&) = delete;
    ~PathOverride() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

// A stand-in browser opener that writes its first argument to `record`.
void write_stand_in_opener(const fs::path& folder, const fs::path& record) {
    fs::create_directories(folder);
    const fs::path script = folder / "xdg-open";
    write_file(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.string() + ".part' && mv '" + record.string() +
                           ".part' '" + record.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
}

std::string wait_for_file(const fs::path& path) {
    for (int i = 0; i < 100 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return read_bytes(path);
}

TEST(WindowWebsite, MissingWebsiteShowsAWarning) {
    if (app_info::find_website_index()) GTEST_SKIP() << "a local website lies beside the test program";
    Window w;
    w.app.open_website();
    ASSERT_EQ(w.boxes.warnings.size(), 1U);
    EXPECT_EQ(w.boxes.warnings[0].title, "Orvel");
    EXPECT_EQ(w.boxes.warnings[0].text, "Die lokale Webseite wurde noch nicht gefunden.");
}

TEST(WindowWebsite, FoundWebsiteGoesToTheBrowserAsAFileUrl) {
    if (!app_info::find_website_index()) GTEST_SKIP() << "no local website beside the test program";
    ScratchDir dir;
    write_stand_in_opener(dir / "bin", dir / "opened");
    PathOverride path(dir / "bin", false);
    Window w;
    w.show();
    QTest::mouseClick(w.app.buttons()[5], Qt::LeftButton);
    EXPECT_TRUE(w.boxes.warnings.empty());
    const QString url = QString::fromStdString(wait_for_file(dir / "opened"));
    EXPECT_TRUE(url.startsWith("file:///")) << url.toStdString();
    EXPECT_TRUE(url.endsWith("/website/index.html")) << url.toStdString();
    EXPECT_TRUE(fs::exists(QUrl(url).toLocalFile().toStdString())) << url.toStdString();
}

TEST(WindowWebsite, BrowserThatCannotStartShowsAWarning) {
    if (!app_info::find_website_index()) GTEST_SKIP() << "no local website beside the test program";
    ScratchDir dir;
    fs::create_directories(dir / "empty");
    PathOverride path(dir / "empty", true);
    Window w("en");
    w.app.open_website();
    ASSERT_EQ(w.boxes.warnings.size(), 1U);
    EXPECT_EQ(w.boxes.warnings[0].title, "Orvel");
    EXPECT_TRUE(w.boxes.warnings[0].text.contains("website/index.html")) << w.boxes.warnings[0].text.toStdString();
}

// --- Keyboard, themes and screens --------------------------------------------------------------------------------

// The window shown and active, as keys and shortcuts need it.
void activate(Window& w) {
    w.show();
    w.app.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app));
}

// Clear from the keyboard while the editor has the focus: what is typed next is input, and neither Tab nor a
// language switch takes it away.
TEST(WindowKeys, ClearFromTheKeyboardKeepsWhatIsTypedNext) {
    Window w;
    activate(w);
    QPlainTextEdit* editor = w.app.input_text();
    editor->setFocus();
    QTest::keyClicks(editor, "2007 TA418");
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(w.rows(), 1);
    QTest::keyClick(editor, Qt::Key_L, Qt::AltModifier);  // Leeren: Qt clicks the button a moment later
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.rows() == 0; }, 5000));
    EXPECT_EQ(QApplication::focusWidget(), editor);  // the input is where the typing goes next
    QTest::keyClicks(editor, "K07Tf8A");
    EXPECT_FALSE(w.app.placeholder_active());
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w.app.status_text(), "1 Zeile verarbeitet, 1 umgewandelt, 0 markiert.");
    EXPECT_EQ(w.column(INPUT), QStringList({"K07Tf8A"}));
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    w.app.set_language("en");
    EXPECT_EQ(w.editor(), "K07Tf8A");

    // Clear keeps what it removed for Ctrl+Z.
    QTest::keyClick(editor, Qt::Key_R, Qt::AltModifier);  // Clear, in English
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.editor().isEmpty(); }, 5000));
    EXPECT_TRUE(w.app.placeholder_active());
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.editor(), "K07Tf8A");
    EXPECT_FALSE(w.app.placeholder_active());
    EXPECT_EQ(w.app.input_lines(), std::vector<std::string>({"K07Tf8A"}));
}

// Tab goes from the editor through the table (never cell by cell), find and filter, to the buttons; Shift+Tab
// goes back.
TEST(WindowKeys, TabReachesEditorTableAndButtonsInOrder) {
    Window w;
    activate(w);
    w.app.insert_examples();
    w.app.input_text()->setFocus();
    std::vector<QWidget*> expected = {w.app.table(), w.app.find_field(), w.app.filter_box()};
    for (QPushButton* button : w.app.buttons())
        expected.push_back(button);
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    for (auto it = expected.rbegin() + 1; it != expected.rend(); ++it) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), *it) << (*it)->metaObject()->className();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.app.input_text());
}

// The contrast ratio of two colours as the web's accessibility guidelines define it (at least 4.5 for text).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

TEST(WindowTable, EveryStatusIsReadableUnderALightAndADarkPalette) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    const QPalette saved = QApplication::palette();
    for (const auto& [name, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette);
        Window w;
        w.type("1491\n12345\nABC1861\n");
        w.app.convert_input();
        ASSERT_EQ(w.column(STATUS), QStringList({"ok", "ambiguous", "error"}));
        for (int row = 0; row < 3; ++row) {
            const QModelIndex cell = w.app.model()->index(row, NOTE);
            const QVariant text = w.app.model()->data(cell, Qt::ForegroundRole);
            const QVariant background = w.app.model()->data(cell, Qt::BackgroundRole);
            const QColor fg = text.isValid() ? text.value<QBrush>().color() : palette.color(QPalette::Text);
            const QColor bg = background.isValid() ? background.value<QBrush>().color() : palette.color(QPalette::Base);
            EXPECT_GE(contrast(fg, bg), 4.5) << w.cell(row, STATUS).toStdString();
            EXPECT_EQ(background.isValid(), row > 0);  // the two that need a look stand out
        }
    }
    QApplication::setPalette(saved);
}

// The window opens within the free area of its screen and shrinks to fit it, in the longer German texts too, with
// buttons and status line inside; run once more below on a 1600 x 1000 screen at twice the pixel density.
TEST(WindowScreen, OpensAndShrinksWithinItsScreen) {
    EXPECT_EQ(initial_window_size(QSize(1920, 1080)), QSize(1120, 720));
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        Window w(lang);
        EXPECT_LE(w.app.width(), screen.width());
        EXPECT_LE(w.app.height(), screen.height());
        w.show();
        w.app.insert_examples();
        w.app.resize(1, 1);
        QApplication::processEvents();
        EXPECT_LE(w.app.width(), screen.width());
        EXPECT_LE(w.app.height(), screen.height());
        for (const QWidget* part :
             {static_cast<QWidget*>(w.app.buttons().back()), static_cast<QWidget*>(w.app.status_label()),
              static_cast<QWidget*>(w.app.report_button())}) {
            const QRect in_window(part->mapTo(&w.app, QPoint(0, 0)), part->size());
            EXPECT_TRUE(w.app.rect().contains(in_window)) << part->metaObject()->className();
        }
    }
}

TEST(WindowScreen, FitsA1600By1000ScreenAtTwiceThePixelDensity) {
    ScratchDir dir;
    write_file(dir / "screen.json", R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1600, "height": 1000,
                                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + qpath(dir / "screen.json"));
    environment.insert("QT_SCALE_FACTOR", "2");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=WindowScreen.OpensAndShrinksWithinItsScreen:WindowScreen.ThisScreen"});
    ASSERT_TRUE(child.waitForFinished(60'000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("screen 800x500")) << output.toStdString();
}

// Names the screen in the output, for the run above.
TEST(WindowScreen, ThisScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    std::cout << "screen " << screen.width() << "x" << screen.height() << "\n";
}

// --- Large edits -------------------------------------------------------------------------------------------------

// Select-all with Delete, copy, cut, paste and typing over a large selection replace the document instead of
// the editor's character-by-character edit; the text comes out exactly as the editor's own edit would leave it.
TEST(WindowEditor, LargeEditsGiveTheSameTextAsTheEditorsOwn) {
    QString big;
    for (int i = 0; i < 40'000; ++i)
        big += QString::number(1'000'000 + i) + '\n';  // 320,000 characters
    const auto wait_filled = [](Window& w) { return process_events_until([&] { return !w.app.filling_input(); }); };
    Window w;
    activate(w);
    QPlainTextEdit* editor = w.app.input_text();
    editor->setFocus();
    w.type("head\n");
    QApplication::clipboard()->setText(big);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(wait_filled(w));
    EXPECT_EQ(w.editor(), "head\n" + big);
    EXPECT_EQ(editor->textCursor().position(), 5 + big.size());
    EXPECT_EQ(w.app.input_lines().size(), 40'001U);

    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->clear();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "head\n" + big);

    // Typing over all of it, then Delete over a large part.
    QTest::keyClick(editor, Qt::Key_X);
    ASSERT_TRUE(wait_filled(w));
    EXPECT_EQ(w.editor(), "x");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);  // what it replaced comes back
    EXPECT_EQ(w.editor(), "head\n" + big);
    QTextCursor part = editor->textCursor();
    part.setPosition(5);
    part.setPosition(5 + 300'000, QTextCursor::KeepAnchor);
    editor->setTextCursor(part);
    QTest::keyClick(editor, Qt::Key_Delete);
    ASSERT_TRUE(wait_filled(w));
    EXPECT_EQ(w.editor(), "head\n" + big.mid(300'000));
    EXPECT_EQ(editor->textCursor().position(), 5);
    w.app.convert_input();
    w.app.wait_for_job();
    EXPECT_EQ(w.rows(), 1 + (big.size() - 300'000) / 8);  // head and the numbers after the deleted part

    // The context menu's entries take the same way.
    editor->selectAll();
    std::unique_ptr<QMenu> menu(w.app.editor_menu());
    for (QAction* action : menu->actions()) {
        if (action->objectName() == "edit-cut") action->trigger();
    }
    ASSERT_TRUE(wait_filled(w));
    EXPECT_EQ(w.editor(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "head\n" + big.mid(300'000));
}

// Loading and the examples replace typed text; Ctrl+Z brings it back.
TEST(WindowEditor, LoadAndExamplesCanBeUndone) {
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "examples");
        Window w;
        activate(w);
        w.type("my own lines\n");
        if (load) {
            w.app.load_path(qpath(FIXTURES / "import_five_lines.txt"));
            w.app.wait_for_job();
        } else {
            w.app.insert_examples();
        }
        EXPECT_NE(w.editor(), "my own lines\n");
        QTest::keyClick(w.app.input_text(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w.editor(), "my own lines\n");
        EXPECT_EQ(w.app.input_lines(), std::vector<std::string>({"my own lines"}));
    }
}

// --- One language ------------------------------------------------------------------------------------------------

// Qt's own texts follow the window: its dialogs' buttons, the editor's context menu and the names of keys.
TEST(WindowLanguage, QtsOwnTextsFollowTheWindow) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        GTEST_SKIP() << "Qt's German translations (qt6-translations-l10n) are not installed";
    const auto texts = [](Window& w) {
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        std::unique_ptr<QMenu> menu(w.app.editor_menu());
        return QStringList{box.button(QDialogButtonBox::Cancel)->text(), box.button(QDialogButtonBox::Yes)->text(),
                           menu->actions().front()->text().section('\t', 0, 0),
                           QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText)};
    };
    Window w;
    EXPECT_EQ(texts(w), QStringList({"Abbrechen", "&Ja", "&Rückgängig", "Strg+O"}));
    w.app.set_language("en");
    EXPECT_EQ(texts(w), QStringList({"Cancel", "&Yes", "&Undo", "Ctrl+O"}));
}

TEST(WindowLanguage, NumbersAndCountsAreWrittenAsTheLanguageWritesThem) {
    Window w;
    w.type("1491\n");
    w.app.convert_input();
    EXPECT_EQ(w.app.count_label()->text(), "1 Zeile");
    w.app.table()->selectRow(0);
    w.app.copy_rows();
    EXPECT_EQ(w.app.status_text(), "1 Ergebniszeile kopiert.");
    w.app.set_language("en");
    EXPECT_EQ(w.app.status_text(), "1 result row copied.");
    EXPECT_EQ(w.app.count_label()->text(), "1 row, 1 selected");

    // A long job's progress: "1.073,7" in German, "1,073.7" in English.
    SlowLoader slow;
    for (const auto& [lang, expected] :
         {std::pair{"de", "0,0 von 1.073,7 MB gelesen"}, std::pair{"en", "0.0 of 1,073.7 MB read"}}) {
        w.app.set_language(lang);
        w.app.set_loader([&slow](const fs::path&, mpc_packed::ConvertOptions, JobProgress& progress) -> Loaded {
            progress.bytes_total = 1'073'741'824;
            while (!progress.cancel)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            throw mpc_io::ImportCancelled();
        });
        ASSERT_TRUE(w.app.load_path(qpath(FIXTURES / "import_five_lines.txt")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.app.progress_bar()->format() == expected; }, 5000))
            << w.app.progress_bar()->format().toStdString();
        w.app.cancel_job();
    }
}

// A sentence longer than the status line ends in an ellipsis, and the whole sentence is its tool tip.
TEST(WindowStatus, ALongSentenceIsShortenedWithItsWholeTextAsToolTip) {
    ScratchDir dir;
    const fs::path file = dir / "a file with a rather long name, as observatories like to give them.txt";
    fs::copy_file(FIXTURES / "import_five_lines.txt", file);
    Window w;
    w.show();
    w.app.resize(MINIMUM_WINDOW_SIZE);
    w.app.load_path(qpath(file));
    w.app.wait_for_job();
    QApplication::processEvents();
    const QString whole = w.app.status_text();
    EXPECT_TRUE(whole.startsWith(qpath(file.filename()) + ": Text erkannt: "));
    EXPECT_TRUE(w.app.status_label()->text().endsWith(QChar(0x2026))) << w.app.status_label()->text().toStdString();
    EXPECT_LT(w.app.status_label()->text().size(), whole.size());
    EXPECT_EQ(w.app.status_label()->toolTip(), whole);

    w.app.resize(2400, 720);
    QApplication::processEvents();
    EXPECT_EQ(w.app.status_label()->text(), whole);
    EXPECT_EQ(w.app.status_label()->toolTip(), "");
}

// --- Smaller habits ----------------------------------------------------------------------------------------------

TEST(WindowReport, TheReportGoesWithTheLoadedTable) {
    for (const char* after : {"typed conversion", "clear"}) {
        SCOPED_TRACE(after);
        Window w;
        w.app.load_path(qpath(FIXTURES / "import_five_lines.txt"));
        w.app.wait_for_job();
        ASSERT_TRUE(w.app.report_button()->isEnabled());
        if (after == std::string("clear")) {
            w.app.clear_all();
        } else {
            w.type("1491\n");
            w.app.convert_input();
        }
        EXPECT_FALSE(w.app.report_button()->isEnabled());
        EXPECT_EQ(w.app.report_text(), "Es wurde noch keine Datei geladen.");
    }
}

TEST(WindowReport, ALineTooLongToBeADesignationIsSaidToBeSo) {
    ScratchDir dir;
    write_file(dir / "long.txt", "1491\n" + std::string(200'000, 'A') + "\n");
    Window w;
    w.app.load_path(qpath(dir / "long.txt"));
    w.app.wait_for_job();
    EXPECT_TRUE(
        w.app.report_text().endsWith("Zeile 2: " + QString(64, 'A') + "… (zu lang für eine Bezeichnung: über 64 KiB)"))
        << w.app.report_text().toStdString();
    w.app.set_language("en");
    EXPECT_TRUE(w.app.report_text().endsWith("… (too long for a designation: over 64 KiB)"));
}

TEST(WindowKeys, EveryButtonHasAToolTipInBothLanguages) {
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        Window w(lang);
        QStringList tips;
        for (const QPushButton* button : w.app.buttons()) {
            EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
            tips << button->toolTip();
        }
        tips.removeDuplicates();
        EXPECT_EQ(tips.size(), 6);
    }
    EXPECT_THROW((void)window_text(mpc_io::Language::de, "no such text"), std::out_of_range);
}

// The open dialog starts where the last file came from; an export proposes the folder of the last export and a
// name made from the loaded file.
TEST(WindowFiles, DialogsStartWhereTheUserLastWas) {
    ScratchDir dir;
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    fs::copy_file(FIXTURES / "import_five_lines.txt", dir / "in" / "night.txt");
    Window w;
    w.app.load_path(qpath(dir / "in" / "night.txt"));
    w.app.wait_for_job();
    w.boxes.save_answer = qpath(dir / "out" / "first.csv");
    w.app.export_rows();
    w.app.wait_for_job();
    w.app.load_file();
    w.app.export_rows();
    ASSERT_EQ(w.boxes.opened.size(), 1U);
    EXPECT_EQ(w.boxes.opened[0].start, qpath(dir / "in"));
    ASSERT_EQ(w.boxes.saved.size(), 2U);
    EXPECT_EQ(w.boxes.saved[1].start, qpath(dir / "out" / "night_ergebnisse.csv"));
    w.app.wait_for_job();
}

// --- Export on the worker ----------------------------------------------------------------------------------------

// An exporter that waits until it is cancelled (or released), then writes as the window's own does.
struct SlowExporter {
    std::atomic<bool> release{false};
    Exporter exporter() {
        return [this](const fs::path& target, std::span<const mpc_packed::ConversionResult> results,
                      mpc_io::Language lang, JobProgress& progress) {
            for (int i = 0; i < 5000 && !progress.cancel && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            export_results(target, results, lang, progress);
        };
    }
    // Exports the examples to `target` with this exporter.
    void start(Window& w, const fs::path& target) {
        w.app.set_exporter(exporter());
        w.app.insert_examples();
        w.boxes.save_answer = qpath(target);
        w.app.export_rows();
        EXPECT_TRUE(w.app.busy());
    }
};

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// A plain name and a compressed one both stream through the writer's own file: each leaves the target alone when
// cancelled and nothing behind, and replaces it whole otherwise.
TEST(WindowExport, RunsBesideTheEventLoopAndCancelLeavesTheTargetAndNoFile) {
    for (const auto& [name, signature] : {std::pair{"r.ods", "PK"}, std::pair{"r.csv.gz", "\x1f\x8b"}}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        write_file(dir / name, "the old file");
        Window w;
        w.show();
        SlowExporter slow;
        slow.start(w, dir / name);
        EXPECT_EQ(w.app.status_text(), QString(name) + " wird geschrieben …");
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.app.progress_bar()->isVisible(); }, 5000));
        EXPECT_TRUE(w.app.progress_bar()->format().endsWith(" MB geschrieben"))
            << w.app.progress_bar()->format().toStdString();
        EXPECT_TRUE(w.app.cancel_button()->isVisible());
        QTest::mouseClick(w.app.cancel_button(), Qt::LeftButton);
        EXPECT_FALSE(w.app.busy());
        EXPECT_EQ(w.app.status_text(), "Abgebrochen; alles blieb, wie es war.");
        EXPECT_TRUE(QTest::qWaitFor([&] { return names_in(dir / "") == std::vector<std::string>{name}; }, 5000));
        EXPECT_EQ(read_bytes(dir / name), "the old file");

        // Released, an export replaces the file and keeps its permissions.
        fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
        slow.release = true;
        w.app.export_rows();
        w.app.wait_for_job();
        EXPECT_EQ(names_in(dir / ""), std::vector<std::string>{name});
        EXPECT_TRUE(read_bytes(dir / name).starts_with(signature));
        EXPECT_EQ(fs::status(dir / name).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(w.app.status_text(), "Export gespeichert: " + qpath(dir / name));
    }
}

TEST(WindowExport, ClosingTheWindowDuringAnExportLeavesNoFileBehind) {
    ScratchDir dir;
    write_file(dir / "r.ods", "the old file");
    SlowExporter slow;
    {
        Window w;
        slow.start(w, dir / "r.ods");
        w.app.close();
    }
    EXPECT_EQ(names_in(dir / ""), std::vector<std::string>{"r.ods"});
    EXPECT_EQ(read_bytes(dir / "r.ods"), "the old file");
}

TEST(WindowExport, AFileTheUserMayNotWriteIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write every file";
    ScratchDir dir;
    write_file(dir / "locked.csv", "keep me");
    fs::permissions(dir / "locked.csv", fs::perms::owner_read);
    Window w;
    w.app.insert_examples();
    w.boxes.save_answer = qpath(dir / "locked.csv");
    w.app.export_rows();
    w.app.wait_for_job();
    ASSERT_EQ(w.boxes.warnings.size(), 1U);
    EXPECT_TRUE(w.boxes.warnings[0].text.startsWith("Die Datei locked.csv konnte nicht geschrieben werden:\n"));
    EXPECT_EQ(read_bytes(dir / "locked.csv"), "keep me");
    fs::permissions(dir / "locked.csv", fs::perms::owner_all);
}

// --- Recent files, selection, context menu, find and filter ------------------------------------------------------

TEST(WindowFiles, RecentFilesListTheLoadedFilesNewestFirst) {
    ScratchDir dir;
    fs::copy_file(FIXTURES / "import_five_lines.txt", dir / "one.txt");
    write_file(dir / "two.txt", "1491\n");
    Window w;
    w.app.clear_recent_files();
    EXPECT_TRUE(w.app.recent_files().isEmpty());
    for (const char* name : {"one.txt", "two.txt", "one.txt"}) {
        w.app.load_path(qpath(dir / name));
        w.app.wait_for_job();
    }
    EXPECT_EQ(w.app.recent_files(), QStringList({qpath(dir / "one.txt"), qpath(dir / "two.txt")}));
    EXPECT_EQ(titles_of(w.app.recent_menu()->actions()), QStringList({"1 one.txt", "2 two.txt", "", "Liste leeren"}));
    w.app.recent_menu()->actions().at(1)->trigger();
    w.app.wait_for_job();
    EXPECT_EQ(w.column(INPUT), QStringList({"1491"}));
    // A new window offers the same list; clearing it empties the menu.
    Window other("en");
    EXPECT_EQ(titles_of(other.app.recent_menu()->actions()), QStringList({"1 two.txt", "2 one.txt", "", "Clear list"}));
    other.app.clear_recent_files();
    EXPECT_EQ(titles_of(other.app.recent_menu()->actions()), QStringList({"(none)", "", "Clear list"}));
}

TEST(WindowCopy, ControlCCopiesTheSelectedRowsOrElseTheWholeTable) {
    Window w;
    activate(w);
    w.app.insert_examples();
    w.app.sort_by("Eingabe");
    w.app.sort_by("Eingabe");  // ascending
    QTableView* table = w.app.table();
    table->setFocus();
    table->selectRow(3);
    table->selectionModel()->select(w.app.model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(w.app.count_label()->text(), "20 Zeilen, 2 ausgewählt");
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = w.table_text().split('\n');
    EXPECT_EQ(QApplication::clipboard()->text(), lines[2] + '\n' + lines[4] + '\n');  // in the order shown
    EXPECT_EQ(w.app.status_text(), "2 Ergebniszeilen kopiert.");
    table->clearSelection();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), w.table_text());
    EXPECT_EQ(w.app.count_label()->text(), "20 Zeilen");
}

TEST(WindowCopy, TheTablesContextMenuCopiesCellRowColumnAndOutput) {
    Window w;
    w.show();
    w.app.insert_examples();
    QTableView* table = w.app.table();
    const QModelIndex cell = w.app.model()->index(8, OUTPUT);  // K07Tf8A -> 2007 TA418
    const QPoint at = table->visualRect(cell).center();
    std::unique_ptr<QMenu> menu(w.app.table_menu(at));
    EXPECT_EQ(titles_of(menu->actions()), QStringList({"Zelle kopieren", "Zeilen kopieren", "Spalte kopieren",
                                                       "Nur Ausgabe kopieren", "", "Tabelle kopieren"}));
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "2007 TA418");
    EXPECT_EQ(w.app.status_text(), "1 Wert kopiert.");
    menu->actions()[1]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), w.table_text().split('\n')[9] + '\n');
    table->clearSelection();
    menu->actions()[2]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), w.column(OUTPUT).join('\n') + '\n');
    EXPECT_EQ(w.app.status_text(), "20 Werte kopiert.");
    table->selectRow(0);
    menu->actions()[3]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "1\n");
}

TEST(WindowFind, CtrlFFindsRowsAndTheFilterShowsOneStatus) {
    Window w;
    activate(w);
    w.app.insert_examples();
    QTest::keyClick(&w.app, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.app.find_field());
    QTest::keyClicks(w.app.find_field(), "ta418");  // case-folded, any column
    QTest::keyClick(w.app.find_field(), Qt::Key_Return);
    EXPECT_EQ(w.app.table()->currentIndex().row(), 8);
    EXPECT_EQ(w.app.status_text(), "Gefunden in Zeile 9.");
    QTest::keyClick(w.app.find_field(), Qt::Key_Return);
    EXPECT_EQ(w.app.table()->currentIndex().row(), 9);
    QTest::keyClick(w.app.find_field(), Qt::Key_Return);  // wraps round
    EXPECT_EQ(w.app.table()->currentIndex().row(), 8);
    EXPECT_FALSE(w.app.find_next("Pluto"));
    EXPECT_EQ(w.app.status_text(), "Nicht gefunden: Pluto");

    EXPECT_EQ(w.app.filter_box()->count(), 3);
    w.app.set_status_filter(StatusFilter::errors);
    EXPECT_EQ(w.column(INPUT), QStringList({"ABC1861"}));
    EXPECT_EQ(w.app.count_label()->text(), "1 von 20 Zeilen");
    EXPECT_EQ(w.app.filter_box()->currentText(), "Nur Fehler");
    w.app.copy_rows();  // copies what the table shows
    EXPECT_EQ(QApplication::clipboard()->text(), w.table_text());
    w.app.set_status_filter(StatusFilter::ambiguous);
    EXPECT_EQ(w.rows(), 0);
    w.app.sort_by("Status");  // sorting keeps the filter
    w.app.set_status_filter(StatusFilter::all);
    EXPECT_EQ(w.rows(), 20);
    EXPECT_EQ(w.cell(19, INPUT), "ABC1861");
}

TEST(WindowFind, ALongTableIsSearchedOnTheWorker) {
    Window w;
    convert_long_list(w);
    w.app.sort_by("Eingabe");  // descending: 9999 first
    w.app.wait_for_job();
    EXPECT_FALSE(w.app.find_next("29999"));
    EXPECT_TRUE(w.app.busy());
    EXPECT_EQ(w.app.status_text(), "Suche nach „29999“ …");
    w.app.wait_for_job();
    ASSERT_TRUE(w.app.table()->currentIndex().isValid());
    EXPECT_EQ(w.cell(w.app.table()->currentIndex().row(), INPUT), "29999");
    EXPECT_EQ(w.app.status_text(),
              "Gefunden in Zeile " + QLocale(QLocale::German).toString(w.app.table()->currentIndex().row() + 1) + ".");
}

TEST(WindowOptions, TheWindowShowsWhenTheExtendedRulesAreOn) {
    Window w;
    w.show();
    EXPECT_FALSE(w.app.extended_label()->isVisible());
    entry(menu(w.app, 3), "Erweiterte MPC-Formen")->trigger();
    EXPECT_TRUE(w.app.extended_label()->isVisible());
    EXPECT_EQ(w.app.extended_label()->text(), "Erweiterte Regeln");
    w.app.set_language("en");
    EXPECT_EQ(w.app.extended_label()->text(), "Extended rules");
    EXPECT_TRUE(entry(menu(w.app, 3), "Extended MPC forms")->isChecked());
    entry(menu(w.app, 3), "Extended MPC forms")->trigger();
    EXPECT_FALSE(w.app.extended_label()->isVisible());
}

TEST(WindowConstruction, ScreenReadersHearTheNamesOfTheParts) {
    Window w;
    const auto names = [&] {
        return QStringList{w.app.table()->accessibleName(), w.app.logo_label()->accessibleName(),
                           w.app.progress_bar()->accessibleName(), w.app.input_text()->accessibleName()};
    };
    EXPECT_EQ(names(), QStringList({"Ergebnistabelle", "Orvel-Logo", "Fortschritt der laufenden Arbeit",
                                    "Eingabe der Bezeichnungen"}));
    w.app.set_language("en");
    EXPECT_EQ(names(),
              QStringList({"Result table", "Orvel logo", "Progress of the running work", "Designations input"}));
}

// --- Heading help ------------------------------------------------------------------------------------------------

QPoint heading_point(const QHeaderView* header, int section, int dx = 5) {
    return {header->sectionViewportPosition(section) + dx, header->height() / 2};
}

// Each heading's help is the model's tool tip for it, which Qt shows over the heading the pointer rests on.
TEST(WindowHeadingHelp, EveryHeadingShowsItsHelpInTheWindowsLanguage) {
    Window w;
    w.show();
    QHeaderView* header = w.app.table()->horizontalHeader();
    const auto tip_over = [&](int section) {
        const QPoint local = heading_point(header, section);
        QHelpEvent event(QEvent::ToolTip, local, header->viewport()->mapToGlobal(local));
        QApplication::sendEvent(header->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tip_over(NOTE), "Prüfhinweis, Ambiguität oder Fehlergrund; sortiert nach Hinweistext.");
    EXPECT_EQ(tip_over(STATUS), "ok, ambiguous oder error; sortiert nach Verarbeitungsstatus.");
    w.app.set_language("en");
    EXPECT_EQ(tip_over(INPUT), "Original input line; sorted alphabetically.");
    for (const char* lang : {"de", "en"}) {
        w.app.set_language(lang);
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            const QString name = w.app.model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_EQ(w.app.model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(),
                      qstring_of(header_help(w.app.language(), name.toStdString())));
        }
    }
    QToolTip::hideText();
}

// --- The table model ---------------------------------------------------------------------------------------------

std::vector<QString>& model_failures() {
    static std::vector<QString> failures;
    return failures;
}

void collect_model_failures(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category != nullptr && std::string_view(context.category) == "qt.modeltest") {
        model_failures().push_back(message);
    }
}

TEST(WindowModel, StaysConsistentThroughEveryAction) {
    model_failures().clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect_model_failures);
    {
        Window w;
        QAbstractItemModelTester tester(w.app.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        w.app.insert_examples();
        w.app.sort_by("Ausgabe");
        w.app.sort_by("Status");
        w.app.set_language("en");
        w.app.sort_by("Note");
        w.boxes.open_answer = qpath(FIXTURES / "table_ades_padded_header.psv");
        w.app.load_file();
        w.app.wait_for_job();
        w.app.wait_for_job();
        w.app.clear_all();
        w.app.convert_input();
        w.type("12345\nABC1861\n");
        w.app.convert_input();
        w.app.set_language("de");
        EXPECT_EQ(w.rows(), 2);
    }
    qInstallMessageHandler(previous);
    for (const QString& failure : model_failures())
        ADD_FAILURE() << failure.toStdString();
}

}  // namespace
}  // namespace orvel_app
