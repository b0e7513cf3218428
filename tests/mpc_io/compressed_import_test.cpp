// Compressed input, pipes and standard input, and the orbit catalogue: every fixture and every real file read
// through each decompressor gives what the plain file gives; pieces of a long stream join without changing a line;
// a stream is read to its end or the import fails, never in part; damaged archives fail with the file and the
// offset, a compressed file that changes while read as changed; the orbit catalogue's rows give their packed
// designations.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdio_ext.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "../common/filled_pipe.hpp"
#include "../common/imports.hpp"
#include "../common/kept_stream.hpp"
#include "../common/scratch_dir.hpp"
#include "mpc_io/detail/readers.hpp"
#include "mpc_io/detail/source.hpp"
#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {
namespace {

using namespace orvel_test::imports;
using detail::CandidateRead;
using detail::read_candidates_for_report;

using orvel_test::FilledPipe;
using orvel_test::once;
using orvel_test::read_bytes;
using orvel_test::ScratchDir;

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

const fs::path FIXTURES{ORVEL_FIXTURES_DIR};
const fs::path SHARED_DATA{ORVEL_SHARED_DATA_DIR};

struct Compressor {
    Compression compression;
    std::string_view extension;
    std::string_view command;  // compresses standard input to standard output
};
constexpr Compressor COMPRESSORS[] = {
    {Compression::gzip, ".gz", "gzip -c"},
    {Compression::bzip2, ".bz2", "bzip2 -c"},
    {Compression::xz, ".xz", "xz -c"},
    {Compression::zstd, ".zst", "zstd -q -c"},
};

// `plain` compressed with the tool into `plain` + the compressor's extension; empty when the tool or the
// decoder is missing.
fs::path compress(const fs::path& plain, const Compressor& c, const fs::path& folder) {
    if (!compression_supported(c.compression)) return {};
    const std::string tool(c.command.substr(0, c.command.find(' ')));
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) return {};
    const fs::path target = folder / (plain.filename().string() + std::string(c.extension));
    const std::string command = std::string(c.command) + " < '" + plain.string() + "' > '" + target.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return target;
}

// The import of `compressed` must equal that of `plain` in everything but the file's name, failures included.
void expect_same_import(const fs::path& plain, const fs::path& compressed) {
    SCOPED_TRACE(compressed.filename().string());
    try {
        (void)read_designations_with_report(plain);
    } catch (const ImportError& error) {
        try {
            (void)read_designations_with_report(compressed);
            ADD_FAILURE() << "no failure";
        } catch (const ImportError& compressed_error) {
            EXPECT_EQ(compressed_error.kind(), error.kind());
            EXPECT_EQ(compressed_error.line(), error.line());
        }
        return;
    }
    const ImportResult expected = read_designations_with_report(plain);
    ImportResult actual = read_designations_with_report(compressed);
    EXPECT_EQ(actual.report.source_name, compressed.filename().string());
    actual.report.source_name = expected.report.source_name;
    EXPECT_EQ(actual.designations, expected.designations);
    EXPECT_EQ(actual.report, expected.report);
    const CandidateRead expected_read = read_candidates_for_report(plain);
    const CandidateRead actual_read = read_candidates_for_report(compressed);
    EXPECT_EQ(actual_read.candidates, expected_read.candidates);
    EXPECT_EQ(actual_read.format_key, expected_read.format_key);
    EXPECT_EQ(actual_read.rows_read, expected_read.rows_read);
}

TEST(CompressedImportTest, FixturesAndRealFilesReadAsTheirPlainForms) {
    const ScratchDir dir("orvel_compressed_");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(FIXTURES)) {
        files.push_back(entry.path());
    }
    if (fs::is_directory(SHARED_DATA)) {
        for (const auto& entry : fs::recursive_directory_iterator(SHARED_DATA)) {
            if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
        }
    }
    ASSERT_GT(files.size(), 20u);
    for (const fs::path& plain : files) {
        for (const Compressor& c : COMPRESSORS) {
            const fs::path compressed = compress(plain, c, dir.path());
            if (compressed.empty()) continue;
            expect_same_import(plain, compressed);
        }
    }
}

// Long streams come in pieces of a few MiB: lines split by a piece's end, CR LF across two pieces, and a table
// header that appears only after several pieces of plain text must all read as in the whole file.
TEST(CompressedImportTest, PiecesOfALongStreamJoinUnchanged) {
    const ScratchDir dir("orvel_compressed_");
    std::string observations;
    for (int i = 0; observations.size() < (std::size_t{9} << 20); ++i) {
        // Designations of varied length, so that piece boundaries fall in all parts of a line; CR LF and lone CR
        // line ends mixed in.
        observations += "     K0" + std::to_string(i % 10) + "T" + std::string(1, static_cast<char>('a' + i % 26)) +
                        std::to_string(i % 97) + "A  C2007 10 09.12345 00 00 00.00 +00 00 00.0          500";
        observations += (i % 3 == 0) ? "\r\n" : (i % 7 == 0 ? "\r" : "\n");
    }
    const std::string table = observations + "permID|provID\n|2007 TA418\n1491|\n";
    for (const auto& [name, text] : {std::pair<std::string, std::string_view>{"observations.txt", observations},
                                     std::pair<std::string, std::string_view>{"table.txt", table}}) {
        const fs::path plain = dir.write(name, text);
        for (const Compressor& c : COMPRESSORS) {
            const fs::path compressed = compress(plain, c, dir.path());
            if (compressed.empty()) continue;
            expect_same_import(plain, compressed);
            // Streamed, the lines read as plain text before the header are taken back.
            const orvel_test::Streamed streamed = orvel_test::stream_import(compressed, Mode::auto_);
            const ConvertedImport converted = import_and_convert(compressed);
            EXPECT_EQ(streamed.results, converted.results);
            EXPECT_EQ(streamed.report, converted.report);
            EXPECT_EQ(streamed.restarts, name == "table.txt" ? 1 : 0);
        }
    }
    EXPECT_EQ(read_designations_with_report(dir.path() / "table.txt").report.format_key, "ades_table");
}

// A damaged archive ends the import with the file's name and the offset in its compressed bytes.
TEST(CompressedImportTest, DamagedArchivesNameFileAndOffset) {
    const ScratchDir dir("orvel_compressed_");
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(1000 + i) + "\n";
    const fs::path plain = dir.write("numbers.txt", text);
    struct Damage {
        std::string_view extension;
        bool truncate;  // otherwise bytes in the middle are overwritten
    };
    for (const Damage damage : {Damage{".gz", true}, Damage{".xz", false}, Damage{".gz", false}, Damage{".bz2", true},
                                Damage{".zst", true}, Damage{".xz", true}}) {
        SCOPED_TRACE(std::string(damage.extension) + (damage.truncate ? " truncated" : " corrupt"));
        const Compressor* compressor = nullptr;
        for (const Compressor& c : COMPRESSORS) {
            if (c.extension == damage.extension) compressor = &c;
        }
        const fs::path compressed = compress(plain, *compressor, dir.path());
        if (compressed.empty()) continue;
        std::string bytes = read_bytes(compressed);
        if (damage.truncate) {
            bytes.resize(bytes.size() / 2);
        } else {
            for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
                bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        }
        const fs::path damaged = dir.write("damaged" + std::string(damage.extension), bytes);
        try {
            (void)read_designations_with_report(damaged);
            ADD_FAILURE() << "no failure";
        } catch (const ImportError& error) {
            EXPECT_EQ(error.kind(), ImportError::Kind::damaged_archive);
            EXPECT_LE(error.offset(), bytes.size());
            const std::string message = error.message(mpc_io::Language::en);
            EXPECT_NE(message.find(damaged.string()), std::string::npos) << message;
            EXPECT_NE(message.find("byte " + std::to_string(error.offset())), std::string::npos) << message;
        }
    }
    // An empty file is no archive either.
    EXPECT_THROW((void)read_designations_with_report(dir.write("empty.txt.gz", "")), ImportError);
}

TEST(CompressedImportTest, CompressionByTheLastExtensionAndJudgedByTheRest) {
    EXPECT_EQ(compression_of("NumObs.txt.gz"), Compression::gzip);
    EXPECT_EQ(compression_of("a.BZ2"), Compression::bzip2);
    EXPECT_EQ(compression_of("a.tar.xz"), Compression::xz);
    EXPECT_EQ(compression_of("a.zst"), Compression::zstd);
    EXPECT_EQ(compression_of("a.gz.txt"), Compression::none);
    EXPECT_EQ(compression_of(".gz"), Compression::none);
    EXPECT_EQ(judged_name("dir/obs.csv.gz"), fs::path("dir/obs.csv"));
    EXPECT_EQ(judged_name("obs.gz.txt"), fs::path("obs.gz.txt"));

    // obs.json.gz is JSON, obs.obs.xz reads as OBS80 (unrecognised lines dropped), data.csv.zst as a table.
    const ScratchDir dir("orvel_compressed_");
    const fs::path json = dir.write("list.json", R"(["K07Tf8A", "Ceres"])");
    const fs::path psv = dir.write("list.csv", "K07Tf8A|x\nCeres|y\n");
    for (const Compressor& c : COMPRESSORS) {
        const fs::path json_compressed = compress(json, c, dir.path());
        if (json_compressed.empty()) continue;
        EXPECT_EQ(read_designations_with_report(json_compressed).report.format_key, "json");
        const fs::path table = compress(psv, c, dir.path());
        const auto [designations, report] = read_designations_with_report(table);
        EXPECT_EQ(report.format_key, "table");
        EXPECT_EQ(designations, Texts{"K07Tf8A"});
    }
}

// --- Streams: pipes, standard input, decompressors -----------------------------------------------------------

// Standard input read from a file for as long as this lives.
class StandardInputFrom {
public:
    explicit StandardInputFrom(const fs::path& file) : saved_(::dup(0)) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (saved_ < 0 || fd < 0 || ::dup2(fd, 0) < 0) throw std::runtime_error("cannot redirect standard input");
        ::close(fd);
        reset();
    }
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;
    ~StandardInputFrom() {
        ::dup2(saved_, 0);
        ::close(saved_);
        reset();
    }

private:
    // Bytes read ahead from the last file and its end mark must not reach the next reader.
    static void reset() {
        __fpurge(stdin);
        std::clearerr(stdin);
    }
    int saved_;
};

// How a test's text reaches the import: compressed with gzip, through a named pipe, or on standard input.
enum class Route { gzip, pipe, standard_input };
constexpr Route ROUTES[] = {Route::gzip, Route::pipe, Route::standard_input};
std::string_view route_name(Route route) {
    return route == Route::gzip ? "gzip" : route == Route::pipe ? "pipe" : "standard input";
}

// The import of `text` under the name `name` (whose extension chooses the reader; standard input is read as
// `read_as`) through `route`.
ImportResult import_through(Route route, const ScratchDir& dir, const std::string& name, const std::string& text,
                            ReadAs read_as = ReadAs::judged, const ImportRequest& options = {}) {
    switch (route) {
        case Route::gzip: {
            const fs::path compressed = compress(dir.write(name, text), COMPRESSORS[0], dir.path());
            if (compressed.empty()) throw std::runtime_error("no gzip here");
            return read_designations_with_report(compressed, read_as, options);
        }
        case Route::pipe: {
            const FilledPipe pipe(dir / ("pipe_" + name), once(text));
            return read_designations_with_report(pipe.path(), read_as, options);
        }
        case Route::standard_input: {
            const StandardInputFrom input(dir.write("input_" + name, text));
            return read_standard_input_with_report(read_as, options);
        }
    }
    return {};
}

// The report of `result` without its source name, which differs by route.
ImportReport unnamed(ImportResult result) {
    result.report.source_name.clear();
    return std::move(result.report);
}

// A table, a JSON and an XML document just past the limit of what an import holds of a stream end the import
// as too large, whichever way they come; the same documents just within it are read to their last designation.
TEST(StreamLimitTest, TextsHeldWholeAreReadToTheirEndOrRefused) {
    constexpr std::size_t LIMIT = std::size_t{1} << 20;
    const detail::HeldInputCeiling ceiling(LIMIT);
    const ScratchDir dir("orvel_compressed_");
    const std::string filler(1000, 'X');
    // `rows` rows of 2007 TA418 with a long note, then 2008 AB last.
    const auto table = [&](std::size_t rows) {
        std::string text = "provID,note\n";
        for (std::size_t i = 0; i < rows; ++i)
            text += "2007 TA418," + filler + "\n";
        return text + "2008 AB,last\n";
    };
    const auto json = [&](std::size_t rows) {
        std::string text = "[";
        for (std::size_t i = 0; i < rows; ++i)
            text += "\"" + filler + "\", ";
        return text + "\"2008 AB\"]";
    };
    const auto xml = [&](std::size_t rows) {
        std::string text = "<r>";
        for (std::size_t i = 0; i < rows; ++i)
            text += "<note>" + filler + "</note>";
        return text + "<provID>2008 AB</provID></r>";
    };
    struct Case {
        std::string name;
        ReadAs read_as;
        std::function<std::string(std::size_t)> make;
    };
    const Case cases[] = {
        {"table.csv", ReadAs::table, table}, {"list.json", ReadAs::json, json}, {"list.xml", ReadAs::xml, xml}};
    for (const Case& c : cases) {
        for (const Route route : ROUTES) {
            SCOPED_TRACE(c.name + " through " + std::string(route_name(route)));
            const std::string within = c.make(LIMIT / 1024 - 20);
            const std::string beyond = c.make(LIMIT / 1000 + 10);
            ASSERT_LT(within.size(), LIMIT);
            ASSERT_GT(beyond.size(), LIMIT);
            const ImportResult read = import_through(route, dir, c.name, within, c.read_as);
            ASSERT_FALSE(read.designations.empty());
            EXPECT_EQ(read.designations.back(), "2008 AB");
            try {
                (void)import_through(route, dir, c.name, beyond, c.read_as);
                ADD_FAILURE() << "read in part";
            } catch (const ImportError& error) {
                EXPECT_EQ(error.kind(), ImportError::Kind::input_too_large) << error.what();
                EXPECT_NE(
                    std::string(error.what()).find(": the input is larger than the import holds at once (1 MiB)."),
                    std::string::npos)
                    << error.what();
                EXPECT_NE(error.message(Language::de).find(": die Eingabe ist größer"), std::string::npos);
            }
        }
    }
}

// A line longer than any candidate is read from a stream only as far as its first bytes and skipped to its end,
// whatever ends it: the report equals the mapped file's. A line that never ends within the limit fails.
TEST(StreamLimitTest, LongLinesAreSkippedAsTheyAreRead) {
    const ScratchDir dir("orvel_compressed_");
    const std::string long_line(LONG_LINE_KEPT_BYTES * 2 + 3, 'A');
    for (const std::string_view end : {"\n", "\r\n", "\r", "\v", "\u2028", "\u0085"}) {
        const std::string text = "K07Tf8A\n" + long_line + std::string(end) + "1491\n" + "B" + long_line +
                                 std::string(end) + "Ceres\n" + long_line;
        const ImportResult mapped = read_designations_with_report(dir.write("plain.txt", text));
        ASSERT_EQ(mapped.report.rejected_count, 3u);
        for (const Route route : ROUTES) {
            SCOPED_TRACE(std::string(route_name(route)) + ", lines ending in " + std::to_string(end.size()) + " bytes");
            const ImportResult streamed = import_through(route, dir, "lines.txt", text);
            EXPECT_EQ(streamed.designations, (Texts{"K07Tf8A", "1491"}));
            EXPECT_EQ(unnamed(streamed), unnamed(mapped));
        }
    }
    // A table is held whole, its lines never cut: a header longer than what a line keeps still finds its column.
    std::string header = "note", row = "x";
    while (header.size() <= LONG_LINE_KEPT_BYTES) {
        header += ",c";
        row += ",";
    }
    const std::string table = header + ",provID\n" + row + ",2007 TA418\n";
    EXPECT_EQ(read_designations_with_report(dir.write("wide.csv", table)).designations, Texts{"2007 TA418"});
    for (const Route route : ROUTES) {
        SCOPED_TRACE(std::string(route_name(route)) + ", a wide table");
        EXPECT_EQ(import_through(route, dir, "wide.csv", table, ReadAs::table).designations, Texts{"2007 TA418"});
    }

    const detail::HeldInputCeiling ceiling(LONG_LINE_KEPT_BYTES * 3);
    for (const Route route : ROUTES) {
        SCOPED_TRACE(route_name(route));
        EXPECT_NO_THROW((void)import_through(route, dir, "line.txt", "K07Tf8A\n" + long_line));
        try {
            (void)import_through(route, dir, "line.txt", "K07Tf8A\n" + long_line + long_line);
            ADD_FAILURE() << "no failure";
        } catch (const ImportError& error) {
            EXPECT_EQ(error.kind(), ImportError::Kind::input_too_large) << error.what();
        }
    }
}

// A named pipe is a stream like standard input: read to its end however long, not only its first 256 MiB.
TEST(StreamLimitTest, NamedPipeIsReadWhole) {
    const ScratchDir dir("orvel_compressed_");
    const std::string block = [] {
        std::string line = "     K07Tf8A  C2007 10 09.12345 01 23 45.67 +12 34 56.7          18.5 V      G96\n";
        std::string text;
        while (text.size() < (std::size_t{1} << 20))
            text += line;
        return text;
    }();
    std::size_t given = 0;
    const FilledPipe pipe(dir / "observations.obs", [&] {
        ++given;
        if (given <= 300) return block;
        return given == 301
                   ? std::string("     K08A00B  C2008 01 01.12345 01 23 45.67 +12 34 56.7          18.5 V      G96\n")
                   : std::string();
    });
    const auto [designations, report] = read_designations_with_report(pipe.path());
    EXPECT_EQ(designations, (Texts{"K07Tf8A", "K08A00B"}));
    EXPECT_EQ(report.rows_read, 300 * (block.size() / 81) + 1);
}

// Pieces of a stream that comes in reads of any size, from one byte on: the lines of all pieces are the lines of the
// whole text, except that a line longer than LONG_LINE_KEPT_BYTES keeps only its first bytes (up to a character's
// start). Boundaries of every kind fall on every side of a read's edge.
TEST(StreamLimitTest, PiecesHoldTheLinesOfTheWholeTextWhateverTheReads) {
    class ChoppyStream final : public detail::ByteStream {
    public:
        // Reads of 1 to `most` bytes, none across `edge`.
        ChoppyStream(std::string_view text, std::mt19937& random, std::size_t most, std::size_t edge = 0)
            : text_(text), random_(random), most_(most), edge_(edge) {}
        std::size_t read(char* data, std::size_t size) override {
            std::size_t n =
                std::min({size, text_.size() - pos_, std::uniform_int_distribution<std::size_t>(1, most_)(random_)});
            if (pos_ < edge_) n = std::min(n, edge_ - pos_);
            std::memcpy(data, text_.data() + pos_, n);
            pos_ += n;
            return n;
        }

    private:
        std::string_view text_;
        std::mt19937& random_;
        std::size_t most_;
        std::size_t edge_;
        std::size_t pos_ = 0;
    };
    // The lines of the pieces of `text` read through `stream`.
    const auto pieces_lines = [](detail::ByteStream& stream) {
        detail::LineChunks chunks(stream, "-");
        std::vector<std::string> lines;
        for (std::string_view chunk; chunks.next(chunk);) {
            detail::LineCursor cursor(chunk);
            for (std::string_view line; cursor.next(line);)
                lines.emplace_back(line);
        }
        return lines;
    };
    const auto lines_of = [](std::string_view text, std::vector<std::string>& lines) {
        detail::LineCursor cursor(text);
        for (std::string_view line; cursor.next(line);)
            lines.emplace_back(line);
    };
    static constexpr std::string_view PIECES[] = {"K07Tf8A", " ",    "\n",     "\r",       "\r\n",
                                                  "\v",      "\x1E", "\u0085", "\u2028",   "\u00E9",
                                                  "\u2026",  "\xE2", "\xC2",   "\xE2\x80", "\x80"};
    std::mt19937 random(4711);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(PIECES) - 1);
    for (int round = 0; round < 300; ++round) {
        const bool long_lines = round % 50 == 0;
        std::string text;
        for (int n = 0; n < (long_lines ? 40 : 400); ++n) {
            text += PIECES[pick(random)];
            // Now and then a line of letters or of two-byte characters well beyond what is kept.
            if (long_lines && n % 10 == 5) {
                text += "\n";
                const std::string_view unit = n % 20 == 5 ? "A" : "\u00E9";
                for (std::size_t size = 0; size < LONG_LINE_KEPT_BYTES + 777777; size += unit.size())
                    text += unit;
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::string> expected;
        lines_of(text, expected);
        for (std::string& line : expected) {
            if (line.size() <= LONG_LINE_KEPT_BYTES) continue;
            std::size_t kept = LONG_LINE_KEPT_BYTES;
            while ((static_cast<unsigned char>(line[kept]) & 0xC0) == 0x80)
                --kept;
            line.resize(kept);
        }
        ChoppyStream stream(text, random, long_lines ? 100000 : 7);
        ASSERT_EQ(pieces_lines(stream), expected);
    }
    // The boundary that ends a line cut short, split by a read's edge after each of its bytes.
    const std::string long_line(LONG_LINE_KEPT_BYTES + 4321, 'A');
    for (const std::string_view boundary : {"\r\n", "\u2028", "\u0085"}) {
        for (std::size_t split = 1; split < boundary.size(); ++split) {
            SCOPED_TRACE(std::to_string(boundary.size()) + "-byte boundary split after " + std::to_string(split));
            const std::string text = long_line + std::string(boundary) + "K07Tf8A\n";
            ChoppyStream stream(text, random, 1 << 20, long_line.size() + split);
            EXPECT_EQ(pieces_lines(stream),
                      (std::vector<std::string>{long_line.substr(0, LONG_LINE_KEPT_BYTES), "K07Tf8A"}));
        }
    }
}

// The limit on what a compressed file may expand to, set or left at its default, and named in the message.
TEST(ExpandedSizeTest, CompressedFileBeyondItsLimitFails) {
    const ScratchDir dir("orvel_compressed_");
    std::string text;
    std::uint64_t lines = 0;
    for (; text.size() < (std::size_t{3} << 20) / 2; ++lines)
        text += std::to_string(1000 + lines % 5000) + "\n";
    const fs::path plain = dir.write("numbers.txt", text);
    EXPECT_EQ(ImportRequest{}.max_expanded_bytes, DEFAULT_MAX_EXPANDED_BYTES);
    for (const Compressor& c : COMPRESSORS) {
        const fs::path compressed = compress(plain, c, dir.path());
        if (compressed.empty()) continue;
        SCOPED_TRACE(compressed.filename().string());
        ImportRequest options;
        options.max_expanded_bytes = text.size();
        EXPECT_EQ(read_designations_with_report(compressed, options).report.rows_read, lines);
        options.max_expanded_bytes = std::uint64_t{1} << 20;
        try {
            (void)read_designations_with_report(compressed, options);
            ADD_FAILURE() << "no failure";
        } catch (const ImportError& error) {
            EXPECT_EQ(error.kind(), ImportError::Kind::expanded_too_large);
            EXPECT_EQ(error.message(Language::en),
                      compressed.string() + ": the input is larger than decompressed input may be (1 MiB).");
            EXPECT_EQ(error.message(Language::de),
                      compressed.string() + ": die Eingabe ist größer, als entpackte Eingaben sein dürfen (1 MiB).");
        }
    }
}

// A compressed file that grows, shrinks or is rewritten while it is read fails as changed, as a mapped file does:
// the change is made when the import starts reading, through its first progress call.
TEST(ChangedWhileReadTest, CompressedFileThatChangesFails) {
    const ScratchDir dir("orvel_compressed_");
    const fs::path plain = dir.write("list.txt", "K07Tf8A\n2007 TA418\n1491\n");
    const fs::path more = dir.write("more.txt", "2008 AB\n");
    struct Change {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& more_compressed)> apply;
    };
    const Change changes[] = {
        {"another member appended",
         [](const fs::path& file, const fs::path& extra) {
             std::ofstream(file, std::ios::binary | std::ios::app) << read_bytes(extra);
         }},
        {"cut short", [](const fs::path& file, const fs::path&) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"rewritten in place",
         [](const fs::path& file, const fs::path&) {
             const std::string bytes = read_bytes(file);
             std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << bytes;
         }},
    };
    for (const Compressor& c : COMPRESSORS) {
        for (const Change& change : changes) {
            const fs::path compressed = compress(plain, c, dir.path());
            const fs::path extra = compress(more, c, dir.path());
            if (compressed.empty() || extra.empty()) continue;
            SCOPED_TRACE(compressed.filename().string() + ", " + change.name);
            // An older time, so that a rewrite within the clock's resolution still changes it.
            fs::last_write_time(compressed, fs::last_write_time(compressed) - std::chrono::hours(1));
            EXPECT_EQ(read_designations_with_report(compressed).designations.size(), 3u);
            ImportRequest options;
            options.progress = [&, changed = false](std::uint64_t, std::uint64_t) mutable {
                if (!std::exchange(changed, true)) change.apply(compressed, extra);
                return true;
            };
            try {
                (void)read_designations_with_report(compressed, options);
                ADD_FAILURE() << "no failure";
            } catch (const ImportError& error) {
                EXPECT_EQ(error.kind(), ImportError::Kind::changed) << error.what();
            }
        }
    }
}

// --- The orbit catalogue ------------------------------------------------------------------------------------

// Two catalogue rows as the MPC writes them (column 167 on holds the readable designation).
constexpr std::string_view ROW_CERES =
    "00001    3.34  0.15 K2669 274.41935   73.29420   80.24863   10.58803  0.0796923  0.21430445   2.7655526  0 "
    "E2026-SD4  7376 127 1801-2026 0.82 M-v 30k MPCORBFIT  4000      (1) Ceres              20260922";
constexpr std::string_view ROW_2008_TC3 =
    "K08T03C 30.72  0.15 K08A7 330.75536  234.44887  194.10114    2.54233  0.3120822  0.65868661   1.3082282  4 "
    "E2026-TE5   842   1    1 days 0.47 M-v 3Ek Pan        2803          2008 TC3           20081007";

// Whether a file is a catalogue is asked of any text file, whatever bytes its first lines hold: a line that ends
// in the first byte of a four-byte sequence, at the very end of the bytes, is read no further than its end.
TEST(OrbitCatalogueTest, HeaderLinesMayHoldAnyBytes) {
    struct Case {
        std::string text;
        std::optional<std::size_t> rows_start;
        std::size_t forced_start;
    };
    const Case cases[] = {
        {"designation;note\nK07Tf8A;\xF0", std::nullopt, 0},
        {"\xF4", std::nullopt, 0},
        {" \xF0", std::nullopt, 0},
        {"-----------\xF0\n", std::nullopt, 0},  // no dashed line: it ends in a replacement character
        {"header \xFF\n-----------\n" + std::string(ROW_CERES) + "\n", 21, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Exactly the text's bytes, so that a read beyond them is a read beyond the allocation.
        const auto bytes = std::make_unique<char[]>(c.text.size());
        std::memcpy(bytes.get(), c.text.data(), c.text.size());
        const std::string_view text(bytes.get(), c.text.size());
        EXPECT_EQ(detail::orbit_rows_start(text), c.rows_start);
        EXPECT_EQ(detail::forced_orbit_rows_start(text), c.forced_start);
    }
    // The file the fuzzer found: a table with an undecodable last cell.
    const ScratchDir dir("orvel_compressed_");
    const auto [designations, report] =
        read_designations_with_report(dir.write("table.txt", "designation;note\nK07Tf8A;\xFF\n"));
    EXPECT_EQ(report.format_key, "table");
    EXPECT_EQ(designations, Texts{"K07Tf8A"});
}

TEST(OrbitCatalogueTest, DetectedByRowLayoutNotByName) {
    const ScratchDir dir("orvel_compressed_");
    const std::string rows = std::string(ROW_CERES) + "\r\n\r\n" + std::string(ROW_2008_TC3) + "\r\n";
    struct Case {
        std::string_view name;
        std::string text;
        std::string_view format_key;
        std::uint64_t rows_read;
    };
    const std::string header = "Des'n     H     G   Epoch\n\n" + std::string(160, '-') + "\n";
    const std::string mangled_epoch = std::string(ROW_CERES).replace(20, 5, "2026 ");
    const Case cases[] = {
        // NEA.txt: rows without any header.
        {"NEA.txt", rows, "mpcorb", 2},
        {"orbits", header + rows, "mpcorb", 2},
        // Text above the rows without the dashed line: not a catalogue.
        {"notes.txt", "Some notes\n" + rows, "text", 3},
        // A row whose epoch is no packed epoch: the layout does not hold.
        {"epoch.txt", mangled_epoch + "\n", "text", 1},
        // Rows cut short before the readable designation.
        {"short.txt", std::string(ROW_CERES.substr(0, 120)) + "\n", "text", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [designations, report] = read_designations_with_report(dir.write(std::string(c.name), c.text));
        EXPECT_EQ(report.format_key, c.format_key);
        EXPECT_EQ(report.rows_read, c.rows_read);
        if (c.format_key == "mpcorb") {
            EXPECT_EQ(designations, (Texts{"00001", "K08T03C"}));
        }
    }
    // Asked for, the catalogue reader takes columns 1 to 7 of every row below the dashed line whatever they hold.
    const auto forced = read_designations_with_report(
        dir.write("forced.txt", "header\n-----------\nK07Tf8A rest\nCeres\n"), ReadAs::mpcorb);
    EXPECT_EQ(forced.designations, Texts{"K07Tf8A"});
    EXPECT_EQ(forced.report.rows_read, 2u);
    EXPECT_EQ(forced.report.rejected_examples, Texts{"Ceres"});
}

TEST(ReadAsTest, KindsOverrideNameAndContent) {
    const ScratchDir dir("orvel_compressed_");
    const fs::path file = dir.write("data.txt", R"(["K07Tf8A", "1491"])");
    EXPECT_EQ(read_designations_with_report(file).report.format_key, "text");
    const auto json = read_designations_with_report(file, ReadAs::json);
    EXPECT_EQ(json.report.format_key, "json");
    EXPECT_EQ(json.designations, (Texts{"K07Tf8A", "1491"}));
    // A header line is only a row when the file is read as text.
    const fs::path table = dir.write("table.csv", "designation;note\nK07Tf8A;x\n");
    EXPECT_EQ(read_designations_with_report(table, ReadAs::text).report.format_key, "text");
    EXPECT_EQ(read_designations_with_report(table, ReadAs::text).report.rejected_count, 2u);
    EXPECT_EQ(read_designations_with_report(table, ReadAs::judged).report.format_key, "table");
    EXPECT_THROW((void)read_designations_with_report(table, ReadAs::xml), ImportError);
    EXPECT_EQ(read_as_from_name("obs80"), ReadAs::obs80);
    EXPECT_EQ(read_as_from_name("OBS80"), std::nullopt);
}

}  // namespace
}  // namespace mpc_io
