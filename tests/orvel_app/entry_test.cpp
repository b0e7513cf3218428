// The program entry: the self-test, the choice between the special switches and the console, and the real
// program started as a process without a display, with a stand-in browser opener and without any.
#include "orvel_app/entry.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>
#include <gtest/gtest.h>

#include "../common/scratch_dir.hpp"

namespace orvel_app {
namespace {

namespace fs = std::filesystem;
using orvel_test::read_bytes;
using orvel_test::ScratchDir;

constexpr std::string_view SELF_TEST_OK = "Orvel self-test OK: 14 conversions.\n";

// A folder of its own for each test, removed afterwards.
// --- In this process ---------------------------------------------------------------------------------------------

struct Captured {
    int status = -1;
    std::string out;
    std::string err;
};

// Standard output and error redirected into strings for the life of the object.
class CaptureStreams {
public:
    CaptureStreams() : old_out_(std::cout.rdbuf(out_.rdbuf())), old_err_(std::cerr.rdbuf(err_.rdbuf())) {}
    CaptureStreams(const CaptureStreams&) = delete;
    CaptureStreams& operator=(const CaptureStreams&) = delete;
    ~CaptureStreams() {
        std::cout.rdbuf(old_out_);
        std::cerr.rdbuf(old_err_);
    }
    [[nodiscard]] std::string out() const { return out_.str(); }
    [[nodiscard]] std::string err() const { return err_.str(); }

private:
    std::ostringstream out_;
    std::ostringstream err_;
    std::streambuf* old_out_;
    std::streambuf* old_err_;
};

Captured run_main(const std::vector<std::string>& args) {
    CaptureStreams capture;
    Captured result;
    result.status = orvel_app::main(args);
    result.out = capture.out();
    result.err = capture.err();
    return result;
}

TEST(SelfTest, PassesWithOneLine) {
    CaptureStreams capture;
    EXPECT_EQ(run_self_test(), 0);
    EXPECT_EQ(capture.out(), SELF_TEST_OK);
    EXPECT_EQ(capture.err(), "");
}

TEST(EntryDispatch, SelfTestWinsOverEverythingElse) {
    const std::vector<std::vector<std::string>> cases = {
        {"--self-test"},
        {"--convert", "1491", "--self-test"},
        {"--self-test", "--convert", "1491", "--lang", "en"},
        {"--gui-smoke", "--self-test"},
        {"--open-website", "--self-test", "--gui-smoke"},
        {"not-an-option", "--self-test"},
    };
    for (const auto& args : cases) {
        std::string trace;
        for (const std::string& arg : args)
            trace += arg + " ";
        SCOPED_TRACE(trace);
        const Captured run = run_main(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, SELF_TEST_OK);
        EXPECT_EQ(run.err, "");
    }
}

TEST(EntryDispatch, InexactSwitchesAndBareValuesGoToTheConsole) {
    const std::vector<std::vector<std::string>> cases = {
        {"--self-tes"},  {"--self-test=1"}, {"--gui-smoke=yes"}, {"--open-websit"},
        {"--Self-Test"}, {"1491"},          {"-self-test"},      {"--convert", "1491", "--self-test-"},
    };
    for (const auto& args : cases) {
        std::string trace;
        for (const std::string& arg : args)
            trace += arg + " ";
        SCOPED_TRACE(trace);
        const Captured run = run_main(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // The console names the program by its id, in German without --lang.
        EXPECT_TRUE(run.err.starts_with("Aufruf: Orvel ")) << run.err;
        EXPECT_NE(run.err.find("Orvel: Fehler: "), std::string::npos) << run.err;
    }
}

TEST(EntryDispatch, OtherArgumentsRunTheConsoleInModeAuto) {
    const Captured run = run_main({"--convert", "1491", "--convert", "K07Tf8A"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "Eingabe\tStatus\tRichtung\tObjektart\tAusgabe\tHinweis\n"
              "1491\tok\tpack\tnummerierter Kleinplanet\t01491\tUmwandlung erfolgreich.\n"
              "K07Tf8A\tok\tunpack\tprovisorischer Kleinplanet\t2007 TA418\tUmwandlung erfolgreich.\n");
    EXPECT_EQ(run.err, "");
}

TEST(EntryDispatch, ConsoleHelpKeepsTheSpecialSwitchesToItself) {
    const Captured run = run_main({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("usage: Orvel ")) << run.out;
    for (const char* hidden : {"--self-test", "--gui-smoke", "--open-website"}) {
        EXPECT_EQ(run.out.find(hidden), std::string::npos) << hidden;
    }
}

// --- The real program --------------------------------------------------------------------------------------------

fs::path program_folder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

fs::path orvel_program() {
    return program_folder() / "orvel";
}

// The website the build copies beside the program (build/bin/orvel, build/share/orvel/website).
bool website_beside_program() {
    return fs::exists(program_folder().parent_path() / "share" / "orvel" / "website" / "index.html");
}

// The environment of a run without any display or chosen Qt platform.
QProcessEnvironment headless_environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    return environment;
}

struct ProcessRun {
    int status = -1;
    bool crashed = true;
    std::string out;
    std::string err;
};

ProcessRun run_orvel(const QStringList& args, const QProcessEnvironment& environment,
                     const fs::path& program = orvel_program()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program.string()), args);
    ProcessRun run;
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "orvel did not start or end: " << process.errorString().toStdString();
        return run;
    }
    run.status = process.exitCode();
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// A folder holding a stand-in browser opener "xdg-open" that writes its first argument to `record`.
fs::path stand_in_opener(const ScratchDir& dir, const fs::path& record) {
    const fs::path folder = dir / "bin";
    fs::create_directories(folder);
    std::ofstream(folder / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << ".part' && mv '"
                                       << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(folder / "xdg-open", fs::perms::owner_all);
    return folder;
}

QProcessEnvironment with_path_first(QProcessEnvironment environment, const fs::path& folder) {
    environment.insert("PATH", QString::fromStdString(folder.string()) + ":" + environment.value("PATH"));
    return environment;
}

// The opener runs detached and may finish after the program: wait a while for its record.
bool wait_for(const fs::path& path, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return fs::exists(path);
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(orvel_program())) GTEST_SKIP() << "no orvel beside the test program";
    }
};

TEST_F(Program, SelfTestPrintsItsLine) {
    const ProcessRun run = run_orvel({"--self-test"}, headless_environment());
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.out, SELF_TEST_OK);
    EXPECT_EQ(run.err, "");
}

TEST_F(Program, GuiSmokeRunsWithoutADisplayAndSaysNothing) {
    const ProcessRun run = run_orvel({"--gui-smoke"}, headless_environment());
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST_F(Program, GuiSmokeWinsOverOpenWebsite) {
    ScratchDir dir;
    const fs::path record = dir / "opened";
    const auto environment = with_path_first(headless_environment(), stand_in_opener(dir, record));
    for (const QStringList& args :
         {QStringList{"--gui-smoke", "--open-website"}, QStringList{"--open-website", "--gui-smoke"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProcessRun run = run_orvel(args, environment);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_FALSE(wait_for(record, std::chrono::milliseconds(500))) << read_bytes(record);
}

TEST_F(Program, OpenWebsiteHandsAFileUrlToTheOpener) {
    if (!website_beside_program()) GTEST_SKIP() << "the build has no local website";
    ScratchDir dir;
    const fs::path record = dir / "opened";
    const ProcessRun run =
        run_orvel({"--open-website"}, with_path_first(headless_environment(), stand_in_opener(dir, record)));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(wait_for(record, std::chrono::seconds(5)));
    const std::string url = read_bytes(record);
    EXPECT_TRUE(url.starts_with("file:///")) << url;
    EXPECT_TRUE(url.ends_with("/website/index.html")) << url;
    EXPECT_TRUE(fs::exists(QUrl(QString::fromStdString(url)).toLocalFile().toStdString())) << url;
}

TEST_F(Program, OpenWebsiteWithoutAnOpenerFails) {
    if (!website_beside_program()) GTEST_SKIP() << "the build has no local website";
    ScratchDir dir;
    fs::create_directories(dir / "empty");
    QProcessEnvironment environment = headless_environment();
    environment.insert("PATH", QString::fromStdString((dir / "empty").string()));
    const ProcessRun run = run_orvel({"--open-website"}, environment);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
}

// A copy of the program in a folder with no website beside it or above it says where it looked.
TEST_F(Program, OpenWebsiteWithoutTheManualNamesThePlacesLookedAt) {
    ScratchDir dir;
    fs::create_directories(dir / "bin");
    fs::copy_file(orvel_program(), dir / "bin" / "orvel");
    const std::string places =
        (dir / "bin" / "website" / "index.html").string() + ", " + (dir / "website" / "index.html").string() + "\n";
    const struct {
        QStringList args;
        std::string err;
    } cases[] = {
        {{"--open-website"}, "Orvel: die lokale Webseite wurde nicht gefunden; gesucht: " + places},
        {{"--lang", "en", "--open-website"}, "Orvel: the local website was not found; looked for " + places},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProcessRun run = run_orvel(c.args, headless_environment(), dir / "bin" / "orvel");
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

TEST_F(Program, WindowWithoutADisplayEndsWithAMessage) {
    const ProcessRun run = run_orvel({}, headless_environment());
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.out, "");
    // In both languages, with the way out.
    EXPECT_EQ(run.err,
              "Orvel: kein Bildschirm für das Fenster verfügbar. orvel-cli arbeitet ohne Bildschirm.\n"
              "Orvel: no display is available for the window. orvel-cli works without one.\n");
}

}  // namespace
}  // namespace orvel_app
