// What an input is before a reader sees it: bytes that are no text (a NUL byte among the first 64 KiB) are refused
// under every name and compressed too; UTF-16 text with its byte-order mark reads exactly as its UTF-8 twin, mapped,
// compressed and decoded in pieces.
#include "mpc_io/detail/text_kind.hpp"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../common/imports.hpp"
#include "../common/scratch_dir.hpp"
#include "mpc_io/detail/readers.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {
namespace {

using namespace orvel_test::imports;
using detail::CandidateRead;
using detail::read_candidates_for_report;

namespace fs = std::filesystem;
using orvel_test::read_bytes;
using orvel_test::ScratchDir;

const fs::path FIXTURES{ORVEL_FIXTURES_DIR};

// `plain` compressed by gzip beside it; empty when gzip is missing.
fs::path gzipped(const fs::path& plain) {
    const fs::path packed = plain.string() + ".gz";
    const std::string command = "gzip -c < '" + plain.string() + "' > '" + packed.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 ? packed : fs::path();
}

std::string utf16(std::string_view utf8, bool big_endian) {
    std::string out(big_endian ? detail::UTF16BE_BOM : detail::UTF16LE_BOM);
    const auto put = [&](char32_t unit) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += big_endian ? high : low;
        out += big_endian ? low : high;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

void expect_not_text(const fs::path& path) {
    SCOPED_TRACE(path.filename().string());
    try {
        const ImportResult result = read_designations_with_report(path);
        ADD_FAILURE() << "read as text: " << result.report.summary(Language::en);
    } catch (const ImportError& error) {
        EXPECT_EQ(error.kind(), ImportError::Kind::not_text);
        EXPECT_EQ(error.file(), path.string());
        EXPECT_EQ(error.message(Language::en), path.string() + " is not a text file.");
        EXPECT_EQ(error.message(Language::de), path.string() + " ist keine Textdatei.");
    }
    EXPECT_THROW((void)read_candidates_for_report(path), ImportError);
}

TEST(NotTextTest, RefusedUnderEveryNameAndCompressed) {
    const ScratchDir dir;
    std::mt19937 random(20270103);
    std::string noise(2 << 20, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    std::string late_nul;
    while (late_nul.size() < detail::TEXT_TEST_BYTES)
        late_nul += "K07Tf8A\n";
    late_nul[detail::TEXT_TEST_BYTES - 1] = '\0';
    const struct {
        std::string_view name;
        std::string bytes;
    } contents[] = {
        {"noise", noise},
        {"true", read_bytes("/bin/true")},
        {"late_nul", late_nul},
        // UTF-32's byte-order mark starts as UTF-16's; decoded as UTF-16 it holds NUL characters.
        {"utf32", std::string("\xFF\xFE\0\0K\0\0\0\n\0\0\0", 12)},
    };
    ASSERT_GT(contents[1].bytes.size(), 1000U) << "/bin/true is missing";
    for (const auto& content : contents) {
        for (const std::string_view extension : {".txt", ".obs", ".csv", ".psv", ".json", ".xml", ""}) {
            const fs::path path = dir.write(std::string(content.name) + std::string(extension), content.bytes);
            expect_not_text(path);
            if (extension == ".txt") {
                const fs::path packed = gzipped(path);
                if (!packed.empty()) expect_not_text(packed);
            }
        }
    }
    expect_not_text("/bin/true");
}

// Only the first 64 KiB decide: a NUL byte after them is read as the lenient reading reads any other byte, and the
// compressed bytes, which hold NULs in gzip's own header, are not what is judged.
TEST(NotTextTest, ANulAfterTheFirst64KiBAndCompressedTextAreRead) {
    const ScratchDir dir;
    std::string text;
    while (text.size() < detail::TEXT_TEST_BYTES)
        text += "K07Tf8A\n";
    text += std::string("\0\n1491\n", 7);
    const fs::path path = dir.write("late.txt", text);
    for (const fs::path& file : {path, gzipped(path)}) {
        if (file.empty()) continue;
        SCOPED_TRACE(file.filename().string());
        const ImportResult result = read_designations_with_report(file);
        EXPECT_EQ(result.designations, (std::vector<std::string>{"K07Tf8A", "1491"}));
        EXPECT_EQ(result.report.rejected_count, 1U);
    }
}

// The same content as UTF-8 and as UTF-16 in either byte order, each file under the same name in a folder of its
// own: the same designations, report, rejected candidates with their lines, and failures.
TEST(Utf16Test, ReadsAsItsUtf8Twin) {
    const ScratchDir dir;
    struct Twin {
        std::string name;
        std::string utf8;
        std::string as_utf16;  // what is written as UTF-16 when it differs
    };
    std::vector<Twin> twins;
    for (const char* fixture :
         {"import_five_lines.txt", "import_obs80_records.obs", "import_obs80_records.txt", "import_ades_header.txt",
          "table_ades_padded_header.psv", "import_no_header.csv", "json_top_object_records.json",
          "json_ades_observation.json", "import_table.json", "plain_empty.txt"})
        twins.push_back({fixture, read_bytes(FIXTURES / fixture), {}});
    // The parser reads the declared encoding, which must be the file's.
    const std::string xml = read_bytes(FIXTURES / "xml_ades_observation.xml");
    twins.push_back({"xml_ades_observation.xml", xml, std::string(xml).replace(xml.find("UTF-8"), 5, "UTF-16")});
    // CR LF line ends, digits beyond the Basic Multilingual Plane (surrogate pairs: "𝟏𝟒𝟗𝟏" is 1491), accents.
    twins.push_back({"windows.txt",
                     "K07Tf8A\r\n\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x92\xF0\x9D\x9F\x97\xF0\x9D\x9F\x8F\r\n"
                     "C\xC3\xA9r\xC3\xA8s\r\n\r\n2007 TA418\r\nVesta",
                     {}});

    const auto import = [](const fs::path& path, std::string& failure) {
        try {
            return read_designations_in_detail(path);
        } catch (const ImportError& error) {
            failure = std::to_string(static_cast<int>(error.kind())) + " line " + std::to_string(error.line());
            return DetailedImport{};
        }
    };
    // The UTF-8 twin and the import of each UTF-16 file; a compressed twin is read as a stream, whose rejects
    // have no lines, and is compared with the compressed UTF-8 file.
    const auto expect_twins = [&](const fs::path& plain, const fs::path& path) {
        SCOPED_TRACE(path.parent_path().filename().string() + "/" + path.filename().string());
        std::string expected_failure, failure;
        const DetailedImport expected = import(plain, expected_failure);
        DetailedImport actual = import(path, failure);
        EXPECT_EQ(failure, expected_failure);
        actual.imported.report.source_name = expected.imported.report.source_name;
        EXPECT_EQ(actual.imported.designations, expected.imported.designations);
        EXPECT_EQ(actual.imported.report, expected.imported.report);
        EXPECT_EQ(actual.rejected, expected.rejected);
    };
    for (const std::string folder : {"utf8", "le", "be"})
        fs::create_directories(dir / folder);
    for (const Twin& twin : twins) {
        const fs::path plain = dir.write("utf8/" + twin.name, twin.utf8);
        for (const bool big_endian : {false, true}) {
            const std::string folder = big_endian ? "be/" : "le/";
            const fs::path path =
                dir.write(folder + twin.name, utf16(twin.as_utf16.empty() ? twin.utf8 : twin.as_utf16, big_endian));
            expect_twins(plain, path);
            if (twin.name.ends_with(".txt")) {
                const fs::path packed_plain = gzipped(plain), packed = gzipped(path);
                if (!packed.empty()) expect_twins(packed_plain, packed);
            }
        }
    }
    const DetailedImport windows = read_designations_in_detail(dir / "be" / "windows.txt");
    EXPECT_EQ(windows.imported.designations, (std::vector<std::string>{"K07Tf8A", "𝟏𝟒𝟗𝟏", "2007 TA418"}));
    ASSERT_EQ(windows.rejected.size(), 2U);
    EXPECT_EQ(windows.rejected[0], (RejectedCandidate{"Cérès", 3}));
    EXPECT_EQ(windows.rejected[1], (RejectedCandidate{"Vesta", 6}));
}

// Ill-formed UTF-16 becomes U+FFFD as ill-formed UTF-8 does, whether the bytes come whole or one at a time.
TEST(Utf16Test, DecoderReplacesWhatIsNoCharacterInAnyPieces) {
    constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    const struct {
        std::string_view name;
        std::string little_endian;  // after the byte-order mark
        std::string utf8;
    } cases[] = {
        {"ASCII",
         std::string("K\0"
                     "0\0",
                     4),
         "K0"},
        {"two- and three-byte characters", std::string("\xE9\0\xAC\x20", 4), "\xC3\xA9\xE2\x82\xAC"},
        {"surrogate pair", std::string("\x35\xD8\xCF\xDF", 4), "\xF0\x9D\x9F\x8F"},
        {"high surrogate before a letter",
         std::string("\x35\xD8"
                     "A\0",
                     4),
         std::string(REPLACEMENT) + "A"},
        {"two high surrogates, then a low one", std::string("\x35\xD8\x35\xD8\xCF\xDF", 6),
         std::string(REPLACEMENT) + "\xF0\x9D\x9F\x8F"},
        {"low surrogate alone",
         std::string("\xCF\xDF"
                     "A\0",
                     4),
         std::string(REPLACEMENT) + "A"},
        {"high surrogate at the end", std::string("A\0\x35\xD8", 4), "A" + std::string(REPLACEMENT)},
        {"odd last byte", std::string("A\0B", 3), "A" + std::string(REPLACEMENT)},
        {"a NUL character stays", std::string("\0\0", 2), std::string("\0", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string big_endian = c.little_endian;
        for (std::size_t i = 0; i + 1 < big_endian.size(); i += 2)
            std::swap(big_endian[i], big_endian[i + 1]);
        for (const auto& [encoding, bytes] :
             {std::pair{detail::TextEncoding::utf16le, std::string(detail::UTF16LE_BOM) + c.little_endian},
              std::pair{detail::TextEncoding::utf16be, std::string(detail::UTF16BE_BOM) + big_endian}}) {
            std::string whole, pieces;
            detail::Utf16Decoder at_once(encoding), bytewise(encoding);
            at_once.decode(bytes, whole);
            at_once.finish(whole);
            for (const char byte : bytes)
                bytewise.decode(std::string_view(&byte, 1), pieces);
            bytewise.finish(pieces);
            EXPECT_EQ(whole, c.utf8);
            EXPECT_EQ(pieces, c.utf8);
        }
    }
}

}  // namespace
}  // namespace mpc_io
