// Reading files: the extension of a path, the bytes of a file, strict and lenient UTF-8 decoding with its line-end
// conversion, the line boundaries and blank lines.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "mpc_io/detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/unicode.hpp"

namespace mpc_io {
namespace {

using namespace std::string_view_literals;
namespace fs = std::filesystem;

// Spelled as bytes because the tests count them: the mark takes three bytes on disk and none in
// the decoded text.
constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr std::string_view FFFD = "\xEF\xBF\xBD";  // the replacement character

// Takes views so that literals and constants such as FFFD can stand side by side in one list. A
// view carries its length, so a part made with the sv suffix keeps its NUL bytes.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts)
        text += part;
    return text;
}

// Byte strings in failure messages: every byte outside printable ASCII as \xNN.
std::string escaped(std::string_view bytes) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        // Plain char may be signed. Without the cast a byte such as 0xC3 would be negative, and
        // the shift below would index before the start of HEX. As unsigned it gives 12 and 3,
        // hence "\xC3".
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, as \x5C, so a backslash in the output always begins an
        // escape. Different byte strings therefore give different texts, and comparing two escaped
        // strings is as strict as comparing the bytes themselves.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// File extension

TEST(FileExtensionTest, LowerCasedFromTheLastPointOfTheLastComponent) {
    struct Case {
        const char* path;
        std::string_view extension;
    };
    // The expected extension keeps its point and is empty where there is none. That differs from
    // std::filesystem::path::extension(), which returns "." for "name." and "a..", so the standard
    // function cannot simply take the place of file_extension.
    const Case cases[] = {
        {"RESULTS.CSV", ".csv"},
        {"list.Json", ".json"},
        {"x.json.txt", ".txt"},
        {"a/b.tar.gz", ".gz"},
        {"..json", ".json"},  // the last point is neither the first nor the last character
        {"obs.OBS80", ".obs80"},
        // No extension: no point, a leading point, a trailing point, a point only in a folder.
        {".json", ""},
        {"name.", ""},
        {"a..", ""},
        {"noext", ""},
        {"dir.d/file", ""},
        {"dir/.hidden", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_extension(fs::path(c.path)), c.extension);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Files on disk

// Each test writes its files into a folder of its own, removed afterwards.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::random_device random;
        // Suite and test name make a leftover folder easy to trace. The random number keeps two
        // runs of the same test, for example from two build folders, out of each other's files.
        dir_ = fs::temp_directory_path() /
               (std::string("orvel_") + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(random()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The overload with an error code does not throw on a file system error, so a folder that
        // cannot be removed does not fail a test whose checks have passed.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Puts the bytes on disk unchanged and returns the full path. A second call with the same name
    // replaces the earlier content, which the tests that loop over one file name rely on.
    fs::path write(std::string_view name, std::string_view bytes) const {
        const auto path = dir_ / name;
        // Binary mode keeps the library from turning "\n" into "\r\n" on Windows, which would
        // shift the offsets and line ends under test.
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a failed flush shows in the stream state checked next,
        // and the file is complete before a test opens it.
        out.close();
        EXPECT_TRUE(out) << "could not write " << path;
        return path;
    }

    fs::path dir_;
};

using FileBytesTest = FileTest;

TEST_F(FileBytesTest, HoldsTheFileExactlyAndItsTextWithoutByteOrderMark) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::string_view text_bytes;
    };
    // bytes() must return the whole file, mark included, while text_bytes() leaves out one mark at
    // the start: "two_boms" shrinks from six bytes to three. Carriage returns stay, since
    // converting them is the decoder's work. The sv suffix on the NUL case is needed because a
    // view built from a plain literal would end after "a".
    const Case cases[] = {
        {"empty", "", ""},
        {"plain", "K07Tf8A\r\n2007 TA418", "K07Tf8A\r\n2007 TA418"},
        {"bom", "\uFEFF1491\r", "1491\r"},
        {"bom_only", "\uFEFF", ""},
        {"two_boms", "\uFEFF\uFEFF", "\uFEFF"},
        {"half_bom", "\xEF\xBBx", "\xEF\xBBx"},
        {"nul_byte", "a\0b"sv, "a\0b"sv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileBytes file(write(c.name, c.bytes));
        EXPECT_EQ(file.bytes(), c.bytes);
        EXPECT_EQ(file.text_bytes(), c.text_bytes);
    }
}

TEST_F(FileBytesTest, MissingFileOrFolderIsAFileSystemError) {
    EXPECT_THROW(FileBytes(dir_ / "missing.txt"), fs::filesystem_error);
    // The braces matter: FileBytes(dir_) as a statement would declare a new variable named dir_
    // instead of building a temporary from the member. The line above holds an operator, so it can
    // be read as an expression only.
    EXPECT_THROW(FileBytes{dir_}, fs::filesystem_error);
}

#if defined(__unix__) || defined(__APPLE__)

// Reads every byte, as a reader would; the sum keeps the reads from being optimised away.
unsigned touch_every_byte(std::string_view bytes) {
    unsigned sum = 0;
    for (const char c : bytes)
        sum += static_cast<unsigned char>(c);
    return sum;
}

TEST_F(FileBytesTest, FileCutShortWhileMappedReadsZerosAndCountsAsChanged) {
    // Several pages, cut inside the second: the pages past the cut are gone from the mapping, and reading them
    // must neither kill the process nor go unnoticed.
    const std::string bytes(5 * 4096 + 100, 'x');
    const fs::path path = write("cut.obs", bytes);
    const FileBytes file(path);
    ASSERT_EQ(file.bytes().size(), bytes.size());
    EXPECT_FALSE(file.changed());
    // Leaves 4106 of 20580 bytes. With 4096-byte pages, the second page still exists and reads as
    // zeros behind the cut, while an access from byte 8192 on raises SIGBUS unless it is handled.
    fs::resize_file(path, 4096 + 10);
    const unsigned sum = touch_every_byte(file.bytes());
    // Holds as long as a byte reads as either 'x' or zero, since lost bytes can only lower the
    // sum. The reads themselves are the real check: an unhandled signal would end the process
    // before this line.
    EXPECT_LE(sum, bytes.size() * unsigned{'x'});
    EXPECT_TRUE(file.changed());
    // Caught by hand instead of with EXPECT_THROW, because the kind and the message in both
    // languages are checked as well. The failure line is reached if nothing is thrown.
    try {
        file.require_unchanged(path);
        ADD_FAILURE() << "no ImportError";
    } catch (const ImportError& error) {
        EXPECT_EQ(error.kind(), ImportError::Kind::changed);
        EXPECT_EQ(error.message(mpc_io::Language::en), path.string() + ": the file changed while it was read.");
        EXPECT_EQ(error.message(mpc_io::Language::de),
                  path.string() + ": die Datei wurde während des Lesens verändert.");
    }
}

TEST_F(FileBytesTest, FileRewrittenOrExtendedWhileReadCountsAsChanged) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing and take the
        // path as their argument.
        void (*change)(const fs::path&);
    };
    // The first case keeps the size and moves the time by five seconds, a step that file systems
    // with coarse time stamps record too. In the second, the temporary stream is destroyed at the
    // end of its statement, so the added line is on disk before changed() is asked.
    const Case cases[] = {
        {"same size, new time",
         [](const fs::path& path) { fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5)); }},
        {"extended", [](const fs::path& path) { std::ofstream(path, std::ios::app) << "K07Tf8A\n"; }},
        {"emptied", [](const fs::path& path) { fs::resize_file(path, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = write("changed.txt", "2007 TA418\nK07Tf8A\n");
        // Must be opened before the change is made: the state found here is what changed()
        // compares with. Opened afterwards, it would see the altered file as the original.
        const FileBytes file(path);
        c.change(path);
        EXPECT_TRUE(file.changed());
        EXPECT_THROW(file.require_unchanged(path), ImportError);
    }
    const fs::path path = write("kept.txt", "2007 TA418\n");
    // The counterpart: reading the whole file must not count as a change by itself, or
    // require_unchanged would refuse untouched files.
    const FileBytes file(path);
    (void)touch_every_byte(file.bytes());
    EXPECT_FALSE(file.changed());
    EXPECT_NO_THROW(file.require_unchanged(path));
}

TEST_F(FileBytesTest, BusErrorOutsideAMappedFileStillEndsTheProcess) {
    // The guard serves the mapped files only: any other SIGBUS keeps its usual effect.
    const fs::path path = write("other.bin", std::string(3 * 4096, 'y'));
    const FileBytes guarded(path);  // the guard is in place
    const fs::path unguarded = write("unguarded.bin", std::string(3 * 4096, 'z'));
    EXPECT_DEATH(
        {
            const int fd = ::open(unguarded.c_str(), O_RDONLY);
            auto* data = static_cast<const volatile char*>(::mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE, fd, 0));
            // A truncation that fails ends the child normally, which fails the death test.
            if (::ftruncate(::open(unguarded.c_str(), O_WRONLY), 0) != 0) std::_Exit(0);
            std::fprintf(stderr, "%d\n", data[2 * 4096]);
        },
        "");
    EXPECT_DEATH(::raise(SIGBUS), "");
}

#endif

using DecodingTest = FileTest;

// Well-formed files read the same both ways.
TEST_F(DecodingTest, DropsByteOrderMarkAndTurnsCarriageReturnsIntoLineFeeds) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::string_view text;
    };
    // In "cr_then_crlf" the first CR stands alone and the second pairs with the LF, so three bytes
    // become two line feeds. In "lf_then_cr" the order is reversed and nothing pairs. The "edges"
    // case holds the first and last characters of the two-, three- and four-byte forms, and the
    // neighbours of the surrogate range, U+D7FF and U+E000.
    const Case cases[] = {
        {"empty", "", ""},
        {"bom_only", "\uFEFF", ""},
        {"bom", "\uFEFFK07Tf8A\n", "K07Tf8A\n"},
        // Only the mark at the very start is dropped.
        {"second_bom_kept", "\uFEFF\uFEFFa", "\uFEFFa"},
        {"inner_bom_kept", "a\uFEFF", "a\uFEFF"},
        {"crlf", "a\r\nb\r\n", "a\nb\n"},
        {"lone_cr", "a\rb\r", "a\nb\n"},
        {"cr_then_crlf", "a\r\r\nb", "a\n\nb"},
        {"lf_then_cr", "a\n\rb", "a\n\nb"},
        {"crlf_after_bom", "\uFEFF\r\n", "\n"},
        // Other line boundaries are split later, not converted while reading.
        {"other_boundaries", "a\vb\fc\u0085d\u2028e", "a\vb\fc\u0085d\u2028e"},
        {"nul_byte", "a\0b"sv, "a\0b"sv},
        // The edges of the ranges of well-formed sequences.
        {"edges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"replacement_character_kept", "\uFFFD", "\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write(c.name, c.bytes);
        // Escaping both sides makes invisible characters readable in a failure message.
        EXPECT_EQ(escaped(read_text_strict(path)), escaped(c.text));
        EXPECT_EQ(escaped(read_text_lenient(path)), escaped(c.text));
    }
}

// Lenient reading puts one replacement character in place of every maximal subpart of an ill-formed sequence:
// the longest start of a well-formed sequence, or else a single byte.
TEST_F(DecodingTest, LenientReadingReplacesEachMaximalSubpart) {
    struct Case {
        const char* name;
        std::string_view bytes;
        // An owning string, not a view: cat returns a temporary, and a view of it would dangle
        // once the table is built.
        std::string text;
    };
    // The count depends on how far a sequence could still have become well-formed. E2 82 is a
    // proper start of three bytes, so it gives one replacement. After E0 a byte from A0 to BF must
    // follow, so in E0 80 AF the lead fails alone and the other two are strays: three
    // replacements. ED A0 and F4 90 break at the second byte in the same way.
    const Case cases[] = {
        {"stray_byte", "a\xFFz", cat({"a", FFFD, "z"})},
        {"truncated_two_bytes_at_end", "\xC3", cat({FFFD})},
        {"truncated_three_bytes", "\xE2\x82x", cat({FFFD, "x"})},
        {"truncated_four_bytes", "\xF0\x9F\x98", cat({FFFD})},
        {"truncated_then_complete", "\xE2\x82\u20AC", cat({FFFD, "\u20AC"})},
        {"overlong_two_bytes", "\xC0\xAF", cat({FFFD, FFFD})},
        {"overlong_three_bytes", "\xE0\x80\xAF", cat({FFFD, FFFD, FFFD})},
        {"surrogate", "\xED\xA0\x80", cat({FFFD, FFFD, FFFD})},
        {"above_10ffff", "\xF4\x90\x80\x80", cat({FFFD, FFFD, FFFD, FFFD})},
        {"invalid_lead", "\xF5\x80", cat({FFFD, FFFD})},
        {"lone_continuations", "\x80\xBF", cat({FFFD, FFFD})},
        {"half_bom", "\xEF\xBBx", cat({FFFD, "x"})},
        // The example of the Unicode Standard's chapter on conformance.
        {"unicode_example", "a\xF1\x80\x80\xE1\x80\xC2x\x80y\x80\xBFz",
         cat({"a", FFFD, FFFD, FFFD, "x", FFFD, "y", FFFD, FFFD, "z"})},
        // Line ends next to a bad sequence are still converted.
        {"bad_before_crlf", "\xC3\r\n", cat({FFFD, "\n"})},
        {"bad_before_cr", "\xF0\x90\x80\rz", cat({FFFD, "\nz"})},
        {"bom_then_bad", "\uFEFF\xFF\r\n", cat({FFFD, "\n"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(escaped(read_text_lenient(write(c.name, c.bytes))), escaped(c.text));
    }
}

// The offset is one in the file as it is on disk: the mark and both bytes of every CR LF count.
TEST_F(DecodingTest, StrictReadingNamesFileAndOffsetOfTheFirstBadByte) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::uint64_t offset;
    };
    // The offset points at the lead of the bad sequence, not at the byte that breaks it. In
    // "after_crlf" the bytes ab, CR LF and cd fill 0 to 5, so E0 at 6 is reported although 80 at 7
    // is what does not fit. In "after_bom" three bytes of mark and two letters give 5.
    const Case cases[] = {
        {"stray_byte", "a\xFFz", 1},
        {"after_bom", "\uFEFFab\xC3", 5},
        {"after_crlf", "ab\r\ncd\xE0\x80x", 6},
        {"half_bom", "\xEF\xBBx", 0},
        {"surrogate", "K07Tf8A\n\xED\xA0\x80", 8},
        {"overlong", "\xC0\xAF", 0},
        {"after_two_byte_character", "\u00E9\xF4\x90\x80\x80", 2},
        {"lone_continuation", "abc\x80", 3},
        {"first_of_two", "a\x80z\xFF", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write(std::string(c.name) + ".csv", c.bytes);
        try {
            (void)read_text_strict(path);
            ADD_FAILURE() << "no ImportError";
        } catch (const ImportError& error) {
            EXPECT_EQ(error.kind(), ImportError::Kind::invalid_utf8);
            EXPECT_EQ(fs::path(error.file()).filename(), path.filename());
            EXPECT_EQ(error.offset(), c.offset);
            // The wording is left open here, but in both languages the message must contain the
            // file name.
            for (const auto lang : {"de", "en"}) {
                SCOPED_TRACE(lang);
                EXPECT_NE(error.message(mpc_io::parse_language(lang)).find(path.filename().string()), std::string::npos)
                    << error.message(mpc_io::parse_language(lang));
            }
        }
    }
}

// Sequences and line ends that straddle the block sizes a reader may work in.
TEST_F(DecodingTest, LargeFileDecodesAcrossBlockBoundaries) {
    std::string bytes;
    std::string text;
    const auto pad_to = [&](std::size_t offset) {
        // Must run before the resize, because the number of letters is computed from the old size
        // of bytes. The offset may not lie below that size, or the unsigned difference would wrap
        // around to a huge count.
        text += std::string(offset - bytes.size(), 'a');
        bytes.resize(offset, 'a');
    };
    const auto put = [&](std::string_view raw, std::string_view decoded) {
        bytes += raw;
        text += decoded;
    };
    put(BOM, "");
    // Puts CR at byte 4095 and LF at 4096, so a reader with 4096-byte blocks sees them in
    // different blocks and must still make one line feed of them.
    pad_to(4095);
    put("\r\n", "\n");
    // A lone CR as the last byte before 8192: whether an LF follows is known only from the next
    // block.
    pad_to(8191);
    put("\r", "\n");
    // The four bytes take 16382 to 16385, two on either side of 16384. Three lines further on, the
    // euro sign is split one byte to two at 65536.
    pad_to(16382);
    put("\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80");
    pad_to(65535);
    put("\u20AC", "\u20AC");
    pad_to(131071);
    put("\r\n", "\n");
    pad_to(200000);

    const auto good = write("large.txt", bytes);
    // Compared inside EXPECT_TRUE, so a failure does not print two texts of about 200000
    // characters.
    EXPECT_TRUE(read_text_strict(good) == text);
    EXPECT_TRUE(read_text_lenient(good) == text);

    const auto bad = write("large_bad.txt", cat({bytes, "\xE2\x82", "\n"}));
    EXPECT_TRUE(read_text_lenient(bad) == cat({text, FFFD, "\n"}));
    try {
        (void)read_text_strict(bad);
        ADD_FAILURE() << "no ImportError";
    } catch (const ImportError& error) {
        EXPECT_EQ(error.kind(), ImportError::Kind::invalid_utf8);
        // The good part is exactly 200000 bytes on disk, so the bad lead stands at that offset.
        // The decoded text has only 199995 bytes, having lost the mark and two CRs, so an offset
        // counted in decoded text would show up here.
        EXPECT_EQ(error.offset(), bytes.size());
    }
}

TEST_F(DecodingTest, MissingFileOrFolderIsAFileSystemError) {
    const auto missing = dir_ / "missing.txt";
    EXPECT_THROW((void)read_text_strict(missing), fs::filesystem_error);
    EXPECT_THROW((void)read_text_lenient(missing), fs::filesystem_error);
    EXPECT_THROW((void)read_text_strict(dir_), fs::filesystem_error);
    EXPECT_THROW((void)read_text_lenient(dir_), fs::filesystem_error);
}

// ---------------------------------------------------------------------------------------------------------------
// Lines

std::vector<std::string> lines_of(std::string_view text) {
    // Copies the lines into strings, since callers pass in the temporary result of cat, which is
    // gone once the comparison's full expression ends.
    std::vector<std::string> lines;
    for (const auto line : split_lines(text))
        lines.emplace_back(line);
    return lines;
}

TEST(SplitLinesTest, SplitsAtEveryLineBoundary) {
    struct Case {
        const char* name;
        std::string_view boundary;
    };
    const Case boundaries[] = {
        {"LF", "\n"},         {"CR LF", "\r\n"},    {"CR", "\r"},         {"VT", "\v"},
        {"FF", "\f"},         {"U+001C", "\x1C"},   {"U+001D", "\x1D"},   {"U+001E", "\x1E"},
        {"U+0085", "\u0085"}, {"U+2028", "\u2028"}, {"U+2029", "\u2029"},
    };
    for (const auto& b : boundaries) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(lines_of(cat({"K07Tf8A", b.boundary, "2007 TA418"})),
                  (std::vector<std::string>{"K07Tf8A", "2007 TA418"}));
        // A boundary at the very end starts no further line; one at the start leaves an empty first line.
        EXPECT_EQ(lines_of(cat({"1491", b.boundary})), std::vector<std::string>{"1491"});
        EXPECT_EQ(lines_of(cat({b.boundary, "1491"})), (std::vector<std::string>{"", "1491"}));
        // For CR LF this is "a\r\n\r\nb". Taken as one boundary per pair it gives one empty line
        // in the middle; splitting at CR and LF separately would give three.
        EXPECT_EQ(lines_of(cat({"a", b.boundary, b.boundary, "b"})), (std::vector<std::string>{"a", "", "b"}));
    }
}

TEST(SplitLinesTest, EmptyLinesAndCharactersThatAreNoBoundary) {
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<std::string> lines;
    };
    // An empty text has no lines at all, while a single line feed ends one empty line. The later
    // cases catch a splitter that looks at single bytes: U+00C5 is C3 85 and U+2085 is E2 82 85,
    // both ending in the last byte of U+0085, and U+2026 and U+202F share the first two bytes of
    // U+2028.
    const Case cases[] = {
        {"empty", "", {}},
        {"one_line", "K07Tf8A", {"K07Tf8A"}},
        {"lone_lf", "\n", {""}},
        {"two_lf", "\n\n", {"", ""}},
        {"empty_line_between_crlf", "a\r\n\r\nb", {"a", "", "b"}},
        {"lf_then_cr_is_two", "a\n\rb", {"a", "", "b"}},
        {"blank_line_kept", "a\n  \nb", {"a", "  ", "b"}},
        // U+001F is white space but no line boundary.
        {"unit_separator", "a\x1Fz\n", {"a\x1Fz"}},
        // Characters whose UTF-8 holds a boundary's last byte, and neighbours of U+2028 and U+2029.
        {"a_ring", "\u00C5\n", {"\u00C5"}},
        {"subscript_five", "x\u2085y", {"x\u2085y"}},
        {"narrow_no_break_space", "a\u202Fb", {"a\u202Fb"}},
        {"ellipsis", "a\u2026b", {"a\u2026b"}},
        {"tab_and_nul", "a\tb\0c"sv, {std::string("a\tb\0c"sv)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines_of(c.text), c.lines);
    }
}

TEST(BlankLineTest, EmptyOrWhiteSpaceOnly) {
    struct Case {
        const char* name;
        std::string_view line;
        bool blank;
    };
    // Some characters here, such as VT, U+001C and U+0085, are line boundaries for split_lines and
    // so do not occur inside the lines it returns. The blank test must accept them anyway, since
    // it is called with any text. U+001F is the reverse: white space, yet no boundary.
    const Case cases[] = {
        {"empty", "", true},
        {"blanks", "   ", true},
        {"ascii_controls", "\t\v\f\x1C\x1D\x1E\x1F", true},
        {"no_break_space", "\u00A0", true},
        {"next_line", " \u0085 ", true},
        {"ogham_and_en_quad", "\u1680\u2000", true},
        {"hair_and_narrow_spaces", "\u200A\u202F\u205F", true},
        {"ideographic_space", "\u3000", true},
        {"text", "K07Tf8A", false},
        {"text_in_blanks", "  1491 \t", false},
        {"comment", "#", false},
        // Invisible, but not white space.
        {"zero_width_space", "\u200B", false},
        {"byte_order_mark", "\uFEFF", false},
        {"mongolian_vowel_separator", "\u180E", false},
        {"nul_byte", "\0"sv, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_blank_line(c.line), c.blank);
    }
}

// The fast walks over lines, UTF-8 and white space, against plain byte-by-byte definitions on random texts made of
// the pieces that matter: every boundary, white space beyond ASCII, bytes that share a boundary's first or last
// byte, control bytes, two- to four-byte characters and ill-formed bytes, at every offset of a sixteen-byte block.
TEST(LineWalkTest, AgreesWithTheDefinitionsOnRandomTexts) {
    static constexpr std::string_view PIECES[] = {"A",
                                                  "K07Tf8A",
                                                  " ",
                                                  "  ",
                                                  "\t",
                                                  "\n",
                                                  "\r",
                                                  "\r\n",
                                                  "\v",
                                                  "\f",
                                                  "\x1C",
                                                  "\x1D",
                                                  "\x1E",
                                                  "\x1F",
                                                  "\0"sv,
                                                  "\x7F",
                                                  "\u0085",
                                                  "\u00A0",
                                                  "\u2028",
                                                  "\u2029",
                                                  "\u2000",
                                                  "\u202F",
                                                  "\u3000",
                                                  "\u1680",
                                                  "\u00C5",
                                                  "\u2085",
                                                  "\u2026",
                                                  "\u00E9",
                                                  "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9",
                                                  "\u20AC",
                                                  "\U0001F600",
                                                  "\xC2",
                                                  "\xE2",
                                                  "\xE2\x80",
                                                  "\x80",
                                                  "\xFF",
                                                  "\xC0\xAF",
                                                  "\xED\xA0\x80",
                                                  "\xF4\x90\x80\x80",
                                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    // The boundary that starts at `i`: its length, or 0.
    const auto boundary = [](std::string_view t, std::size_t i) -> std::size_t {
        const auto at = [&](std::size_t k) { return k < t.size() ? static_cast<unsigned char>(t[k]) : 0u; };
        const unsigned c = at(i);
        if (c == '\r') return at(i + 1) == '\n' ? 2 : 1;
        if (c == '\n' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E) return 1;
        if (c == 0xC2 && at(i + 1) == 0x85) return 2;
        if (c == 0xE2 && at(i + 1) == 0x80 && (at(i + 2) == 0xA8 || at(i + 2) == 0xA9)) return 3;
        return 0;
    };
    std::mt19937 random(20270103);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(PIECES) - 1), count(0, 40);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (std::size_t n = count(random); n > 0; --n)
            text += PIECES[pick(random)];
        SCOPED_TRACE(escaped(text));

        struct Line {
            std::string text;
            bool ascii;
            bool operator==(const Line&) const = default;
        };
        std::vector<Line> expected;
        std::size_t last_end = std::string::npos;  // after the last boundary whose bytes are all known
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size();) {
            if (const std::size_t b = boundary(text, i); b != 0) {
                const std::string_view line = std::string_view(text).substr(start, i - start);
                expected.push_back({std::string(line), std::ranges::none_of(line, [](char c) { return c & 0x80; })});
                if (!(text[i] == '\r' && i + 1 == text.size())) last_end = i + b;
                i = start = i + b;
            } else {
                ++i;
            }
        }
        if (start < text.size()) {
            const std::string_view line = std::string_view(text).substr(start);
            expected.push_back({std::string(line), std::ranges::none_of(line, [](char c) { return c & 0x80; })});
        }
        // A lead byte at the very end may begin U+0085 or U+2028 once more bytes come: the last complete boundary
        // is then the one before.
        std::vector<Line> walked;
        detail::LineCursor cursor(text);
        for (std::string_view line; cursor.next(line);)
            walked.push_back({std::string(line), cursor.ascii()});
        EXPECT_EQ(walked, expected);
        EXPECT_EQ(detail::end_of_last_line(text), last_end);

        // Lines hold no CR, so their lenient decoding only replaces ill-formed bytes.
        for (const Line& line : walked) {
            std::string scratch;
            const std::string valid = mpc_packed::to_valid_utf8(line.text);
            EXPECT_EQ(detail::lenient(line.text, scratch), valid);
            EXPECT_EQ(detail::normal_form(valid, scratch), mpc_packed::normalize_white_space(valid));
        }
    }
}

}  // namespace
}  // namespace mpc_io
