// The JSON reader's own scanner against nlohmann's parser, which reads every document the scanner refuses: both
// must give the same candidates, refuse the same documents, and the reader's errors must stay the parser's.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "mpc_io/detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace fs = std::filesystem;
using namespace mpc_io;

namespace {

using Texts = std::vector<std::string>;

// On success error stays empty, and on failure candidates stays empty, so two outcomes can be
// compared field by field whichever way the read went.
struct Outcome {
    bool ok = false;
    Texts candidates;
    std::string error;  // kind, place and the parser's words, for a failure
};

// Read is any callable taking the bytes, a document name and a sink, so both readers run through
// the same code and their outcomes differ only where the readers do. Only ImportError becomes an
// outcome; another exception type leaves this function and fails the running test.
template <typename Read>
Outcome read_with(Read&& read, std::string_view bytes) {
    detail::CollectingSink sink;
    Outcome outcome;
    try {
        // Both readers get the same document name, so a name that shows up in an error text cannot
        // make the two texts differ.
        read(bytes, std::string("doc.json"), sink);
        outcome.ok = true;
        // Reached only when read returns normally. Candidates that went into the sink before a
        // throw are dropped with it, so a failed read never shows a partial list.
        outcome.candidates = std::move(sink.items);
    } catch (const ImportError& error) {
        std::ostringstream text;
        // Every part of the error goes into one string, so a single comparison covers them all:
        // the same words at a different offset still count as a difference. The message language
        // is fixed to English to give both sides the same wording.
        text << static_cast<int>(error.kind()) << " line " << error.line() << " offset " << error.offset() << ": "
             << error.detail() << " | " << error.message(Language::en) << " | " << error.what();
        outcome.error = text.str();
    }
    return outcome;
}

// Compares the reader (scanner first) with nlohmann's parser alone, and the scanner alone with the parser: it must
// take exactly the documents the parser takes, with the same candidates.
void expect_same(std::string_view bytes) {
    // The parser's outcome is the reference for all the checks below. These are EXPECT checks, so
    // one document can report a wrong verdict, wrong candidates and a wrong error together.
    const Outcome parsed = read_with(detail::parsed_json_candidates, bytes);
    const Outcome read = read_with(detail::json_candidates, bytes);
    EXPECT_EQ(read.ok, parsed.ok);
    EXPECT_EQ(read.candidates, parsed.candidates);
    EXPECT_EQ(read.error, parsed.error);

    detail::CollectingSink sink;
    // The scanner also has to be asked directly. If it refused a good document, the reader would
    // hand that document to the parser and still give the right candidates, so the checks above
    // would pass and the needless refusal would go unseen.
    const bool scanned = detail::scanned_json_candidates(bytes, sink);
    EXPECT_EQ(scanned, parsed.ok) << "the scanner " << (scanned ? "takes" : "refuses") << " it";
    // A refused document may leave candidates in the sink from the part scanned before the
    // refusal, so the items are compared only when both sides took the document.
    if (scanned && parsed.ok) {
        EXPECT_EQ(sink.items, parsed.candidates);
    }
}

// Keeps failure messages short for inputs such as thousands of brackets. The cut counts bytes, so
// it may fall inside a multi-byte character; the result is only for display and is never parsed.
std::string show(std::string_view bytes) {
    return std::string(bytes.substr(0, 300)) + (bytes.size() > 300 ? "…" : "");
}

std::string repeat(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Binary mode keeps line endings as they are on disk, so the readers see the file's own bytes and
// the offsets in errors refer to them.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A random document of records and values of every kind, written the way it is read: lookup names in several
// spellings, repeated keys, escapes, numbers of all forms and nesting.
class DocumentMaker {
public:
    // The seed alone decides the document, so with the same standard library a failing one can be
    // rebuilt from its number. The standard fixes the output of mt19937 but not of
    // uniform_int_distribution, so another library may build a different document from the same
    // seed.
    explicit DocumentMaker(std::uint32_t seed) : random_(seed) {}

    std::string document() {
        std::string out;
        value(out, 0);
        return out;
    }

private:
    // Gives 0 to n - 1, as the distribution includes both ends. n must be at least 1, since 0 - 1
    // would wrap to the largest size_t.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }
    // Three of the seven entries are empty, so about 43% of the calls add nothing and compact and
    // spaced-out text both turn up within one document.
    void space(std::string& out) {
        static constexpr std::string_view SPACES[] = {"", "", "", " ", "\n  ", "\t", "\r\n"};
        out += pick(SPACES);
    }
    void value(std::string& out, int depth) {
        space(out);
        // Kinds 0 and 1 are the containers, 2 and 3 strings, 4 numbers, 5 and 6 literals. Beyond
        // depth 4 the draw is 2 + (0 to 4), which leaves out the containers and so ends the
        // recursion: at most five containers nest, at depths 0 to 4.
        const std::size_t kind = depth > 4 ? 2 + below(5) : below(7);
        if (kind == 0) {
            out += '{';
            // Zero to four members, so empty objects occur as well. Names are drawn independently
            // of each other, which is how one object comes to hold the same key twice.
            const std::size_t members = below(5);
            for (std::size_t i = 0; i < members; ++i) {
                if (i > 0) out += ',';
                space(out);
                string(out, true);
                space(out);
                out += ':';
                value(out, depth + 1);
            }
            space(out);
            out += '}';
        } else if (kind == 1) {
            out += '[';
            const std::size_t items = below(5);
            for (std::size_t i = 0; i < items; ++i) {
                if (i > 0) out += ',';
                value(out, depth + 1);
            }
            space(out);
            out += ']';
        } else if (kind <= 3) {
            string(out, false);
        } else if (kind == 4) {
            // The long integers sit on both sides of the 64-bit limits: 18446744073709551615 is
            // the largest unsigned value and the next entry is one more, while
            // -9223372036854775808 is the smallest signed value and the next is one less. 1e999,
            // -1e999 and 1.5e400 are beyond the range of a double.
            static constexpr std::string_view NUMBERS[] = {"0",
                                                           "-0",
                                                           "7",
                                                           "-42",
                                                           "1491",
                                                           "2.5",
                                                           "-0.0",
                                                           "1e3",
                                                           "1E+2",
                                                           "2e-5",
                                                           "0.5e10",
                                                           "-1.25E-3",
                                                           "18446744073709551615",
                                                           "18446744073709551616",
                                                           "-9223372036854775808",
                                                           "-9223372036854775809",
                                                           "123456789012345678901234567890",
                                                           "1e999",
                                                           "-1e999",
                                                           "1.5e400"};
            out += pick(NUMBERS);
        } else {
            static constexpr std::string_view LITERALS[] = {"true", "false", "null"};
            out += pick(LITERALS);
        }
    }
    void string(std::string& out, bool name) {
        static constexpr std::string_view NAMES[] = {
            "permID", "provID", "trkSub",  " PermId ", "NUMBER",       "desig",        "prov_id", "tracklet",
            "mode",   "stn",    "obsTime", "note",     "perm\\u0049D", "\\u0070rovID", "object",  "input"};
        // The entry beginning with \xE2 is split into two literals because a hex escape takes
        // every hex digit that follows; joined, \x83 would swallow the 2007. Its text stands
        // between an em space and a no-break space, both written as UTF-8 bytes.
        static constexpr std::string_view TEXTS[] = {"K07Tf8A",
                                                     "2007 TA418",
                                                     "1491",
                                                     "",
                                                     "   ",
                                                     " 0067P ",
                                                     "C/2023 S3",
                                                     "ABC1861",
                                                     "Ceres",
                                                     "CCD",
                                                     "K07\\u0054f8A",
                                                     "a\\\"b\\\\c\\/d",
                                                     "\\b\\f\\n\\r\\t",
                                                     "\\u00e9t\\u00E9",
                                                     "\\ud83d\\ude00",
                                                     "\\u0000",
                                                     "\xC3\xA9l\xC3\xA8ve",
                                                     "\xE2\x80\x83"
                                                     "2007 TA418\xC2\xA0",
                                                     "(1491)",
                                                     "2007\\u0020TA418"};
        out += '"';
        out += name ? pick(NAMES) : pick(TEXTS);
        out += '"';
    }

    // All choices draw from this one generator in writing order, so adding a table entry or an
    // extra draw can change the document that every seed gives.
    std::mt19937 random_;
};

// Damages a document the ways files are damaged: a byte changed, added or lost, or the end cut off.
std::string mutated(std::string document, std::mt19937& random) {
    // The NUL entry needs its explicit length, since a view made from the bare literal would stop
    // at the NUL and be empty. \xC3 opens a two-byte UTF-8 sequence and \xFF never occurs in
    // UTF-8, so both can break the encoding as well as the grammar.
    static constexpr std::string_view BYTES[] = {"{",
                                                 "}",
                                                 "[",
                                                 "]",
                                                 "\"",
                                                 ":",
                                                 ",",
                                                 "\\",
                                                 "0",
                                                 "1",
                                                 "-",
                                                 ".",
                                                 "e",
                                                 "+",
                                                 "t",
                                                 "n",
                                                 " ",
                                                 "\n",
                                                 "u",
                                                 "d8",
                                                 "\x01",
                                                 "\x7F",
                                                 std::string_view("\0", 1),
                                                 "\xC3",
                                                 "\xFF",
                                                 "NaN",
                                                 "Infinity"};
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // The place may equal the document's size: insertion then appends, the cut keeps everything,
    // and the guards on erase and replace leave the text as it was. The result can therefore equal
    // the input or still be valid JSON, which is fine because the comparison assumes neither.
    const std::size_t at = below(document.size() + 1);
    switch (below(4)) {
        case 0:
            if (at < document.size()) document.erase(at, 1);
            break;
        case 1:
            document.insert(at, BYTES[below(std::size(BYTES))]);
            break;
        case 2:
            // One byte makes way for a whole entry, so a multi-byte one such as NaN also lengthens
            // the document.
            if (at < document.size()) document.replace(at, 1, BYTES[below(std::size(BYTES))]);
            break;
        default:
            document.resize(at);
    }
    return document;
}

TEST(JsonScannerTest, WrittenCases) {
    const std::string deep_arrays = repeat("[", MAX_DOCUMENT_DEPTH) + "\"K07Tf8A\"" + repeat("]", MAX_DOCUMENT_DEPTH);
    // The innermost record is a level of its own, so MAX_DOCUMENT_DEPTH - 1 wrappers around it
    // give exactly MAX_DOCUMENT_DEPTH levels, the same as deep_arrays.
    const std::string deep_objects =
        repeat(R"({"a":)", MAX_DOCUMENT_DEPTH - 1) + R"({"provID":"K07Tf8A"})" + repeat("}", MAX_DOCUMENT_DEPTH - 1);
    const std::string cases[] = {
        // Well-formed.
        R"(["K07Tf8A", "", "  ", "2007 TA418"])", R"("K07Tf8A")", "1491", "null", "true", " false ", "[]", "{}",
        R"([[], {}, [[]], {"a": {}}])", "\xEF\xBB\xBF[\"K07Tf8A\"]",
        R"(["K07\u0054f8A", "\u00e9\ud83d\ude00", "a\"b\\c\/d", "\b\f\n\r\t", "\u0000x", "\uFFFF", "\uDBFF\uDFFF"])",
        R"([{"perm\u0049D": "1491"}, {"\u0020provID\u0009": "K07Tf8A"}, {"provID": "\u0020\u00a0"}])",
        R"([{"number": -0}, {"number": -0.0}, {"number": 0}, {"number": 1.5}, {"number": 1e5}, {"permID": -42}])",
        R"([{"number": 18446744073709551615}, {"number": 18446744073709551616}, {"number": -9223372036854775809}])",
        R"([{"number": 1e999}, {"number": -1.5E+400}, "after", {"provID": 123456789012345678901234567890}])",
        R"([{"provID": "K07Tf8A", "provID": "2007 TA418"}, {"provID": "K07Tf8A", "PROVID": ""}])",
        R"({"provID": {"permID": "1491"}, "x": "y"})", R"({"trkSub": [1, 2], "note": "n"})",
        R"({"meta": {"provID": "K07Tf8A", "extra": "zzz"}, "title": "t", "list": ["a", {"b": "c"}, "d"]})",
        R"([{"permID": true}, {"permID": false}, {"permID": null, "desig": "K07Tf8A"}])",
        "[\"" + repeat("x", MAX_CANDIDATE_BYTES + 10) + "\", {\"provID\": \" " + repeat("y", MAX_CANDIDATE_BYTES) +
            "\"}]",
        " \t\r\n[ \t\r\n\"K07Tf8A\" \t\r\n, \t\r\n{ \"provID\" \t: \"x\" } ] \t\r\n", deep_arrays, deep_objects,
        // Malformed, or nested too deep.
        "", " ", "\xEF\xBB\xBF", "[", "]", "{", R"({"a"})", R"({"a":})", R"({"a":1,})", R"([1,])", R"([,1])",
        R"({,"a":1})", R"({"a" 1})", R"({1: 2})", "[1 2]", R"(["a" "b"])", "[] []", R"("a" x)", "[NaN]", "[Infinity]",
        "[-Infinity]", "[nan]", "[tru]", "[truex]", "[nul]", "[nulll]", "[True]", "[01]", "[-01]", "[1.]", "[.5]",
        "[+1]", "[1e]", "[1e+]", "[-]", "[0x1F]", "[1.5.2]", "[--1]", R"(["\x"])", R"(["\u12"])", R"(["\u12G4"])",
        R"(["\ud83d"])", R"(["\ud83dx"])", R"(["\ud83d\u0041"])", R"(["\ude00"])", R"(["\ud83d\ude0"])", "[\"a\tb\"]",
        "[\"a\nb\"]", std::string("[\"a\0b\"]", 7), "[\"\x1F\"]", "[\"abc", "[\"abc\\", "\f[]", "[1]\f", "[\xC2\xA0]",
        "['a']", R"(["a" /* c */])", "[1]\x00", std::string("[1]\0\0 x", 7), std::string("2.5\0\x80", 5),
        "[\"K07\xFF\"]", "\xEF\xBB\xBF\xEF\xBB\xBF[]",
        repeat("[", MAX_DOCUMENT_DEPTH + 1) + repeat("]", MAX_DOCUMENT_DEPTH + 1),
        repeat(R"({"a":)", MAX_DOCUMENT_DEPTH) + "{}" + repeat("}", MAX_DOCUMENT_DEPTH), repeat("[", 5000),
        R"(["K07Tf8A", )" + repeat("[", MAX_DOCUMENT_DEPTH) + "]"};
    for (const std::string& document : cases) {
        SCOPED_TRACE(show(document));
        expect_same(document);
    }
}

TEST(JsonScannerTest, RealAndFixtureDocumentsAndTheirTruncations) {
    std::vector<fs::path> files;
    for (const fs::path& dir : {fs::path(ORVEL_FIXTURES_DIR), fs::path(ORVEL_SHARED_DATA_DIR)}) {
        // A directory that does not exist is passed over, so either one is enough to run the test.
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
        }
    }
    // Without this, finding no files would leave the loop below empty and the test would pass
    // having compared nothing.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string document = file_text(file);
        expect_same(document);
        // Cut at every place of a small document, and at a spread of places of a larger one.
        const std::size_t step = std::max<std::size_t>(1, document.size() / 500);
        // A step of at least 1 keeps the loop moving. A file of 400 bytes is cut at all 400
        // places, one of 100000 bytes at every 200th, which makes 500 cuts. The first cut is the
        // empty document. Each view ends in the middle of the full text, with the remaining bytes
        // right behind it and no terminator.
        for (std::size_t cut = 0; cut < document.size(); cut += step) {
            SCOPED_TRACE(cut);
            expect_same(std::string_view(document).substr(0, cut));
        }
    }
}

TEST(JsonScannerTest, GeneratedAndDamagedDocuments) {
    // This generator serves the damage only and runs on across all seeds. An intact document can
    // be rebuilt from its seed alone, but a damaged one depends on all the draws before it, so
    // repeating it means running the loop from the start.
    std::mt19937 random(20240611);
    for (std::uint32_t seed = 0; seed < 1500; ++seed) {
        const std::string document = DocumentMaker(seed).document();
        {
            // The inner block ends this trace before the damage loop, so a failure there shows the
            // damaged text without the intact one.
            SCOPED_TRACE(show(document));
            expect_same(document);
        }
        for (int damage = 0; damage < 4; ++damage) {
            // mutated takes its document by value, so each of the four rounds damages the intact
            // text afresh and damage does not pile up. With the intact one, that makes up to 1500
            // * 5 = 7500 documents.
            const std::string damaged = mutated(document, random);
            SCOPED_TRACE(show(damaged));
            expect_same(damaged);
        }
        // Checked after all five documents of a seed, so the intact one and its four damaged forms
        // are reported together before the test stops.
        if (::testing::Test::HasFailure()) return;  // one document's failures tell enough
    }
}

}  // namespace
