// Large OBS80 files and plain text lists are read on several threads, in pieces cut at line ends (merged piece by
// piece, or de-duplicated in hash buckets). Whatever the pieces, the import must give what one reading of the whole
// file gives: these tests force the reading in pieces onto small generated files (pieces of a few hundred bytes,
// or a single line each) and compare everything an import hands back with the reading in one go.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../common/imports.hpp"
#include "../common/kept_stream.hpp"
#include "mpc_io/detail/line_buckets.hpp"
#include "mpc_io/detail/readers.hpp"
#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {
namespace {

using namespace orvel_test::imports;

namespace fs = std::filesystem;

class ScratchFile {
public:
    ScratchFile(const std::string& name, std::string_view bytes) {
        path_ = fs::temp_directory_path() / ("orvel_shared_" + std::to_string(std::random_device{}()) + "_" + name);
        std::ofstream out(path_, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const noexcept { return path_; }

private:
    fs::path path_;
};

// An 80-column record with `field` in columns 1 to 12 and a discovery asterisk in column 13 when asked.
std::string record(std::string_view field, bool discovery = false) {
    std::string line(field);
    line.resize(12, ' ');
    line += discovery ? '*' : ' ';
    line += " C2007 10 09.12345 01 23 45.67 +12 34 56.7          18.5 V      G96";
    return line;
}

// Generated files: a few hundred objects observed again and again (so that most texts repeat in many pieces),
// more distinct rejected candidates than a report keeps, spread over the whole file, and all three line ends.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    std::string obs80(std::size_t lines) {
        std::string text;
        for (std::size_t i = 0; i < lines; ++i) {
            const unsigned kind = pick(10);
            if (kind < 2) {
                text += record(rejected_field());  // no designation: rejected and listed with its line
            } else if (kind == 2) {
                text += pick(2) == 0 ? "" : "   ";  // blank lines count as no row
            } else if (kind == 3) {
                text += "COD G96";  // a header line no route reads
            } else {
                text += record(object(), pick(30) == 0);
            }
            text += line_end();
        }
        return text;
    }

    // Plain lines, some with irregular blanks or undecodable bytes, comments, and OBS80 records when asked.
    std::string plain(std::size_t lines, bool with_records) {
        std::string text;
        for (std::size_t i = 0; i < lines; ++i) {
            const unsigned kind = pick(24);
            if (kind < 3) {
                text += "Rejected-" + std::to_string(pick(3000));
            } else if (kind == 23) {
                text += "  2007  TA" + std::to_string(100 + pick(20)) + " ";  // a normal form unlike its line
            } else if (kind == 21) {
                text += "Bad\xFF" + std::to_string(pick(50));  // decoded leniently: no place in the file
            } else if (kind == 22) {
                text += "# comment";
            } else if (kind == 20 && with_records) {
                text += record(object());
            } else if (kind == 19 && pick(40) == 0) {
                text += std::string(70'000, 'x') + std::to_string(pick(3));  // beyond any designation
            } else if (kind == 18) {
                text += "";
            } else {
                text += unpacked();
            }
            text += line_end();
        }
        return text;
    }

private:
    unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }

    std::string object() {
        const unsigned k = pick(300);
        if (k < 150) {
            std::string number = std::to_string(1 + k * 37);
            return std::string(5 - number.size(), '0') + number;
        }
        return "     K07T" + std::to_string(10 + k % 90) + static_cast<char>('A' + k % 7);
    }
    std::string rejected_field() {
        return "     K07I" + std::to_string(10 + pick(90)) + static_cast<char>('A' + pick(20));
    }
    std::string unpacked() {
        const unsigned k = pick(400);
        return k < 200 ? std::to_string(1 + k) : "2007 TA" + std::to_string(k);
    }
    std::string_view line_end() {
        const unsigned k = pick(10);
        return k < 6 ? "\n" : (k < 9 ? "\r\n" : "\r");
    }

    std::mt19937 random_;
};

// Everything the imports of a file hand back.
struct Everything {
    DetailedImport detailed;
    ConvertedImport converted;
    ImportResult read_as;
    orvel_test::Streamed streamed;
};

Everything import_everything(const fs::path& path, ReadAs read_as) {
    return {read_designations_in_detail(path), import_and_convert(path), read_designations_with_report(path, read_as),
            orvel_test::stream_import(path, Mode::pack)};
}

// The same, the whole file read in one go on the calling thread.
Everything import_everything_in_one_go(const fs::path& path, ReadAs read_as) {
    const detail::ForcedBucketedReading one_go(0, 0);
    return {read_designations_in_detail(path), import_and_convert(path), read_designations_with_report(path, read_as),
            orvel_test::stream_import(path, Mode::pack)};
}

// `Forced` forces a reading on several threads, in pieces of some bytes, onto the current thread.
template <typename Forced>
void expect_same_in_pieces(const fs::path& path, ReadAs read_as) {
    const Everything whole = import_everything_in_one_go(path, read_as);
    ASSERT_GT(whole.detailed.imported.report.rejected_count, REJECTED_KEPT);
    ASSERT_GT(whole.detailed.imported.report.duplicates_removed, 0U);
    for (const auto& [piece_bytes, threads] :
         std::vector<std::pair<std::size_t, unsigned>>{{1, 2}, {333, 3}, {4096, 2}, {1 << 16, 4}, {2000, 1}}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece_bytes) + " bytes on " + std::to_string(threads) + " threads");
        const Forced shared(piece_bytes, threads);
        const Everything pieces = import_everything(path, read_as);
        EXPECT_EQ(pieces.detailed.imported.report, whole.detailed.imported.report);
        EXPECT_EQ(pieces.detailed.imported.designations, whole.detailed.imported.designations);
        EXPECT_EQ(pieces.detailed.rejected, whole.detailed.rejected);
        EXPECT_EQ(pieces.converted.results, whole.converted.results);
        EXPECT_EQ(pieces.converted.report, whole.converted.report);
        EXPECT_EQ(pieces.converted.rejected, whole.converted.rejected);
        EXPECT_EQ(pieces.read_as.report, whole.read_as.report);
        EXPECT_EQ(pieces.read_as.designations, whole.read_as.designations);
        EXPECT_EQ(pieces.streamed.results, whole.streamed.results);
        EXPECT_EQ(pieces.streamed.report, whole.converted.report);
    }
}

// The files of the tests below, each with the reader it is read as and the format its content is judged to be.
struct Case {
    const char* name;
    std::string bytes;
    ReadAs read_as;
    std::string_view format_key;
};
std::vector<Case> generated_cases() {
    Generator generate(7);
    const std::string obs80 = generate.obs80(12'000);
    return {
        {"archive.obs", obs80, ReadAs::obs80, "obs80"},
        {"archive.txt", "\xEF\xBB\xBF" + obs80, ReadAs::text, "obs80"},  // judged by content, after a BOM
        {"list.txt", generate.plain(12'000, false), ReadAs::text, "text"},
        {"mixed.txt", generate.plain(12'000, true), ReadAs::text, "obs80"},
    };
}

TEST(SharedReadingTest, PiecesGiveWhatOneReadingGives) {
    for (const Case& c : generated_cases()) {
        SCOPED_TRACE(c.name);
        const ScratchFile file(c.name, c.bytes);
        EXPECT_EQ(read_designations_with_report(file.path()).report.format_key, c.format_key);
        expect_same_in_pieces<detail::SharedLineReading>(file.path(), c.read_as);
    }
}

// The reading in hash buckets (pieces read on several threads, their candidates de-duplicated bucket by bucket and
// taken in order) gives what one reading gives, with the same calls of progress.
TEST(SharedReadingTest, BucketsGiveWhatOneReadingGives) {
    for (const Case& c : generated_cases()) {
        SCOPED_TRACE(c.name);
        const ScratchFile file(c.name, c.bytes);
        expect_same_in_pieces<detail::ForcedBucketedReading>(file.path(), c.read_as);
    }
    // The extended rules recognise more (a fragment in a record's columns is a text made apart from the file's
    // bytes), and unpacking converts otherwise than the auto mode that recognised.
    std::string extended_forms = generated_cases()[3].bytes;
    const std::string forms[] = {"2025 DA620",          "AK17U010", "1I", "PLS2040", record("0141P      h"),
                                 record("0073P      b")};
    for (int i = 0; i < 300; ++i)
        extended_forms += forms[i % 6] + "\n";
    const ScratchFile mixed_file("extended.txt", extended_forms);
    ImportRequest extended;
    extended.conversion.rules = RuleSet::extended;
    const auto one_go = [&] {
        const detail::ForcedBucketedReading one_go(0, 0);
        return std::pair(read_designations_in_detail(mixed_file.path(), extended),
                         orvel_test::stream_import(mixed_file.path(), Mode::unpack));
    }();
    {
        const detail::ForcedBucketedReading buckets(1000, 3);
        const DetailedImport detailed = read_designations_in_detail(mixed_file.path(), extended);
        EXPECT_EQ(detailed.imported.report, one_go.first.imported.report);
        EXPECT_EQ(detailed.imported.designations, one_go.first.imported.designations);
        EXPECT_EQ(detailed.rejected, one_go.first.rejected);
        const orvel_test::Streamed unpacked = orvel_test::stream_import(mixed_file.path(), Mode::unpack);
        EXPECT_EQ(unpacked.results, one_go.second.results);
        EXPECT_EQ(unpacked.report, one_go.second.report);
    }

    const Case list = generated_cases()[2];
    const ScratchFile file(list.name, list.bytes);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    const ImportRequest counting{.progress = [&calls](std::uint64_t done, std::uint64_t total) {
        calls.emplace_back(done, total);
        return true;
    }};
    {
        const detail::ForcedBucketedReading one_go(0, 0);
        (void)read_designations_with_report(file.path(), counting);
    }
    const auto whole = std::exchange(calls, {});
    ASSERT_GT(whole.size(), 3U);
    {
        const detail::ForcedBucketedReading buckets(4096, 3);
        (void)read_designations_with_report(file.path(), counting);
        EXPECT_EQ(calls, whole);
        // A cancel in the middle ends the import; the other threads stop with it.
        const std::uint64_t middle = whole[whole.size() / 2].first;
        const ImportRequest stopping{.progress = [middle](std::uint64_t done, std::uint64_t) { return done < middle; }};
        EXPECT_THROW((void)read_designations_with_report(file.path(), stopping), ImportCancelled);
    }
}

// A record whose line end falls on a cut, or is a CR LF whose halves a careless cut would part, reads whole.
TEST(SharedReadingTest, PiecesEndAtLineEnds) {
    const std::string text = "ab\r\ncd\ref\n\ngh\r\r\nij";
    for (std::size_t piece_bytes = 1; piece_bytes <= text.size(); ++piece_bytes) {
        SCOPED_TRACE(piece_bytes);
        const auto pieces = detail::pieces_at_line_ends(text, piece_bytes);
        std::string joined;
        for (const auto piece : pieces) {
            EXPECT_FALSE(piece.empty());
            if (piece.data() + piece.size() != text.data() + text.size()) {
                EXPECT_TRUE(piece.ends_with('\n') ||
                            (piece.ends_with('\r') && text[joined.size() + piece.size()] != '\n'))
                    << piece;
            }
            joined += piece;
        }
        EXPECT_EQ(joined, text);
    }
    EXPECT_EQ(detail::pieces_at_line_ends("", 4).size(), 0U);
    EXPECT_EQ(detail::pieces_at_line_ends("one long line", 4), std::vector<std::string_view>{"one long line"});
}

// The ceiling on distinct texts holds for the import as a whole: pieces that each keep many of the same texts do
// not reach it together, and a file that reaches it in one reading reaches it in pieces too.
TEST(SharedReadingTest, CeilingIsTheWholeReadingsCeiling) {
    Generator generate(11);
    const std::string obs80 = generate.obs80(5'000);
    const ScratchFile file("ceiling.obs", obs80);
    const ImportResult whole = [&] {
        const detail::ForcedBucketedReading one_go(0, 0);
        return read_designations_with_report(file.path());
    }();
    {
        // Above the whole file's distinct texts, below those of all pieces counted apart.
        const detail::DistinctBytesCeiling ceiling(64 * 1024);
        const detail::SharedLineReading shared(4096, 2);
        const ImportResult pieces = read_designations_with_report(file.path());
        EXPECT_EQ(pieces.report, whole.report);
        EXPECT_EQ(pieces.designations, whole.designations);
    }
    {
        // Nearer the whole file's: the pieces stop, and the conversions streamed from the pieces merged so far are
        // taken back by the reading in one go. The pieces outgrow the ceiling only when both workers took a fair
        // share of them; a worker the machine held back may leave nearly all to the other, whose texts stay below
        // it, so the reading is tried until it stops once. Every reading gives the whole file's result.
        const detail::DistinctBytesCeiling ceiling(52 * 1024);
        const detail::SharedLineReading shared(4096, 2);
        const auto expected = convert_designations(whole.designations, {Mode::unpack});
        int restarts = 0;
        for (int attempt = 0; attempt < 50 && restarts == 0; ++attempt) {
            const orvel_test::Streamed streamed = orvel_test::stream_import(file.path(), Mode::unpack);
            restarts = streamed.restarts;
            EXPECT_LE(streamed.restarts, 1);
            EXPECT_EQ(streamed.report, whole.report);
            EXPECT_EQ(streamed.results, expected);
        }
        EXPECT_EQ(restarts, 1);
    }
    {
        const detail::DistinctBytesCeiling ceiling(2048);
        const detail::SharedLineReading shared(4096, 2);
        try {
            (void)read_designations_with_report(file.path());
            ADD_FAILURE() << "no ImportError";
        } catch (const ImportError& error) {
            EXPECT_EQ(error.kind(), ImportError::Kind::too_large);
        }
    }
}

TEST(SharedReadingTest, ProgressRisesAndFalseCancels) {
    Generator generate(13);
    const std::string obs80 = generate.obs80(50'000);
    const ScratchFile file("progress.obs", obs80);
    const detail::SharedLineReading shared(4096, 2);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    const ImportRequest counting{.progress = [&calls](std::uint64_t done, std::uint64_t total) {
        calls.emplace_back(done, total);
        return true;
    }};
    (void)read_designations_with_report(file.path(), counting);
    ASSERT_GE(calls.size(), 2U);
    EXPECT_EQ(calls.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{obs80.size()}));
    EXPECT_EQ(calls.back(), std::make_pair(std::uint64_t{obs80.size()}, std::uint64_t{obs80.size()}));
    EXPECT_TRUE(std::ranges::is_sorted(calls));

    // A cancel at the first report from the pieces ends the import; the workers stop with it.
    const ImportRequest stopping{.progress = [](std::uint64_t done, std::uint64_t) { return done == 0; }};
    EXPECT_THROW((void)read_designations_with_report(file.path(), stopping), ImportCancelled);
}

}  // namespace
}  // namespace mpc_io
