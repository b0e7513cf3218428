// The quick XML reader against expat: on every document, it either reads the whole of it and gives exactly what
// expat gives (the same texts at the same places), or stops having given a prefix of that, and then the combined
// reader ends exactly as expat alone does. It must never accept a document expat refuses.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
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

namespace fs = std::filesystem;
using orvel_test::read_bytes;

// Every candidate with the place it was located at.
class RecordingSink final : public detail::CandidateSink {
public:
    // The offset waits here until the next add. Two calls in a row leave the later offset only.
    void locate(std::uint64_t offset) override { located_ = offset; }
    void add(std::string_view candidate) override {
        // A candidate that no locate preceded is written with UINT64_MAX as its place. After
        // locate(12), add("1491") records "12 1491"; another add straight after it records
        // "18446744073709551615 1491". A reader that forgets to locate therefore differs from one
        // that does not.
        events.push_back(std::to_string(located_.value_or(UINT64_MAX)) + " " + std::string(candidate));
        // Without this reset a candidate lacking its own place would silently take over the place
        // of the one before it.
        located_.reset();
    }
    std::vector<std::string> events;

private:
    // Empty before the first locate and after each add.
    std::optional<std::uint64_t> located_;
};

// What one reader did with a document, in a form that two readers can be compared by: the recorded
// candidates in order, and the error as one text.
struct Outcome {
    std::vector<std::string> events;
    std::string error;  // empty when the document was read
};

// Runs a reader on a fresh sink and turns an ImportError into text. Any other exception passes
// through, so it fails the test instead of being compared.
template <typename Read>
Outcome outcome_of(Read&& read) {
    RecordingSink sink;
    Outcome outcome;
    try {
        read(sink);
    } catch (const ImportError& error) {
        std::ostringstream text;
        // Kind, line, offset and message go into one string, so that a single comparison of
        // `error` also notices an error reported at another place.
        text << static_cast<int>(error.kind()) << " line " << error.line() << " offset " << error.offset() << ": "
             << error.message(Language::en);
        outcome.error = text.str();
    }
    // Taken after the catch, so the candidates given before an error are kept. The prefix check in
    // quick_agrees needs them for documents that fail midway.
    outcome.events = std::move(sink.events);
    return outcome;
}

// Compares the readers on one document; true when the quick reader read it whole.
bool quick_agrees(const std::string& document) {
    // Expat's outcome is the reference for everything below. The combined reader is later given
    // the same name, "d.xml", so that a name cannot make the two errors differ.
    const Outcome expat = outcome_of([&](auto& sink) { detail::expat_xml_candidates(document, "d.xml", sink); });
    RecordingSink quick;
    std::uint64_t given = 0;
    const bool read = detail::quick_xml_candidates(document, quick, given);
    // The count that the quick reader reports must match what it really handed to the sink,
    // whether it finished or stopped.
    EXPECT_EQ(given, quick.events.size());
    if (read) {
        // A whole read is right only if expat had no error either and gave the same texts at the
        // same places.
        EXPECT_EQ(expat.error, "") << "accepted what expat refuses";
        EXPECT_EQ(quick.events, expat.events);
        return true;
    }
    // After a stop the quick reader may have given fewer candidates than expat, or as many, but
    // not more.
    EXPECT_LE(quick.events.size(), expat.events.size());
    // EXPECT_LE does not end the function, so the smaller size keeps std::equal inside both
    // vectors even when the check above has failed.
    const std::size_t common = std::min(quick.events.size(), expat.events.size());
    EXPECT_TRUE(std::equal(quick.events.begin(), quick.events.begin() + static_cast<std::ptrdiff_t>(common),
                           expat.events.begin()))
        << "the candidates before stopping differ from expat's first ones";
    // The combined reader starts again with an empty sink. Equality with expat's events shows that
    // a candidate given before the stop is neither lost nor given twice.
    const Outcome combined = outcome_of([&](auto& sink) { detail::xml_candidates(document, "d.xml", sink); });
    EXPECT_EQ(combined.error, expat.error);
    EXPECT_EQ(combined.events, expat.events);
    return false;
}

TEST(XmlQuickReaderTest, RealAndFixtureDocumentsAreReadQuickly) {
    std::vector<fs::path> files;
    for (const fs::path& dir : {fs::path(ORVEL_FIXTURES_DIR), fs::path(ORVEL_SHARED_DATA_DIR)}) {
        // A directory that does not exist is skipped, as recursive_directory_iterator would throw
        // on it.
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(entry.path());
        }
    }
    // Keeps the test from passing with nothing compared when neither directory holds an .xml file.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        // Agreement with expat is not enough here: quick_agrees also returns false for a document
        // correctly left to expat, and these documents must not be.
        EXPECT_TRUE(quick_agrees(read_bytes(file))) << "left to expat";
    }
}

// Documents the quick reader reads itself, and documents it must leave to expat (well-formed or not).
TEST(XmlQuickReaderTest, HandWrittenDocuments) {
    struct Case {
        std::string_view document;
        // Whether the quick reader must read the document whole. False covers both well-formed and
        // malformed documents; which of the two it is follows from expat's own outcome, which
        // quick_agrees compares.
        bool quick;
    };
    const Case cases[] = {
        // Read quickly.
        {"<provID>K07Tf8A</provID>", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><r><desig>1491</desig></r>", true},
        {"<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<r/>\n", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c --><?pi data?>\n<r>\n<permID>1</permID></r>\n<!--e-->",
         true},
        {"<r><desig>A&amp;B &lt;x&gt; &quot;&apos;</desig></r>", true},
        {"<r><provID>&#x4B;07&#84;f8A</provID><desig>&#233;&#x20AC;&#x1F600;</desig></r>", true},
        {"<r><provID> a\r\n b\rc &#13;&#xD;\r</provID></r>", true},
        {"<r><provID>K07<![CDATA[Tf<8&A]]]]><![CDATA[\r\nx]]></provID></r>", true},
        {"<r><provID>K07<!-- packed -->Tf<?pi x?>8A<x/>after</provID></r>", true},
        {"<designation>  outer  <desig>inner</desig> tail <desig>second</desig></designation>", true},
        {"<R a='1' b = \"2&amp;&#60;\" c='\"'><PROVID\tx='>'\n>2007 TA418</PROVID ></R\n>", true},
        {"<m:r xmlns:m='u'><m:provID m:a='1' b='2'>1491</m:provID><n:desig xmlns:n='v'>x</n:desig></m:r>", true},
        {"<r xmlns='urn:ades' xmlns:p='u' p:a='1' p:b='2'><provID xmlns=''>1</provID></r>", true},
        {"<r><desig>Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\x85 ]] ] > \"'</desig></r>", true},
        {"<r><a.b-c_d1/><provID>x<provID>y</provID>z</provID></r>", true},
        {"<?xml-stylesheet href='a'?><r/><?after?>  ", true},
        // Left to expat, well-formed.
        {"<!DOCTYPE r [<!ENTITY d \"K07Tf8A\">]><r><provID>&d;</provID></r>", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><desig>\xE9</desig></r>", false},
        {"<?xml version=\"1.1\"?><r/>", false},
        {"<r><provID>1</provID><na\xC3\xAFve>x</na\xC3\xAFve><provID>2</provID></r>", false},
        {"<r xml:lang='en'><provID>1</provID></r>", false},
        {"<r><provID>1</provID><p xmlns:a='u' xmlns:b='u' a:x='1' b:x='2'/></r>", false},
        {"<r>\x7F<provID>1</provID></r>", false},
        // Left to expat, malformed.
        {"", false},
        {"  \n", false},
        {"K07Tf8A", false},
        {"<r><provID>K07Tf8A</r>", false},
        {"<r><provID>K07Tf8A</provID>", false},
        {"<provID>K07Tf8A</provID><provID>1491</provID>", false},
        {"<r><ades:provID>K07Tf8A</ades:provID></r>", false},
        {"<r><a:b:c xmlns:a='u'/></r>", false},
        {"<r xmlns:m='u'><m:-x/></r>", false},
        {"<r xmlns:p=''/>", false},
        {"<r xmlns='http://www.w3.org/XML/1998/namespace'/>", false},
        {"<r xmlns:xmlns='u'/>", false},
        {"<r><provID>&packed;</provID></r>", false},
        {"<r><desig>A & B</desig></r>", false},
        {"<r a=\"1\" a=\"2\"/>", false},
        {"<r a=\"<\"/>", false},
        {"<r a=1/>", false},
        {"<r a='1'b='2'/>", false},
        {"<r><desig>a]]>b</desig></r>", false},
        {"<r><desig>&#0;&#xFFFE;</desig></r>", false},
        {"<r><desig>&#xD800;</desig></r>", false},
        {"<r><desig>&#x110000;</desig></r>", false},
        {"<r><desig>&#;</desig></r>", false},
        {"<r><desig>\xEF\xBF\xBE</desig></r>", false},
        {"<r><desig>\xED\xA0\x80</desig></r>", false},
        {"<r><desig>\xC0\xAF</desig></r>", false},
        {"<r><desig>\x01</desig></r>", false},
        {"<r><desig>a\0b</desig></r>", false},
        {"<r><!-- a--b --></r>", false},
        {"<r><!-- a ---></r>", false},
        {"<r><?xml version='1.0'?></r>", false},
        {" <?xml version='1.0'?><r/>", false},
        {"<?XmL x?><r/>", false},
        {"<?a:b x?><r/>", false},
        {"<r/>junk", false},
        {"<r></r ", false},
        {"<r><![CDATA[x]]</r>", false},
        {"<r><!ELEMENT x></r>", false},
    };
    for (const Case& c : cases) {
        const std::string document(c.document);
        SCOPED_TRACE(document);
        // Checks the flag as well as the agreement, so a change that makes the quick reader give
        // up on more documents, or on fewer, is noticed even when the results stay right.
        EXPECT_EQ(quick_agrees(document), c.quick);
    }
    // Names compared by walking a list stay few: many attributes or prefixes are left to expat's hash tables.
    std::string attributes, prefixed;
    // After two rounds `attributes` is " a0='1' a1='1'" and `prefixed` is the p1 element around
    // the p0 element. Each round wraps the previous text, so the last prefix ends up outermost.
    for (int i = 0; i < 100; ++i) {
        const std::string p = "p" + std::to_string(i);
        attributes += " a" + std::to_string(i) + "='1'";
        prefixed = "<" + p + ":x xmlns:" + p + "='u'>" + prefixed + "</" + p + ":x>";
    }
    // One hundred different attributes on one element are well-formed, so the refusal comes from
    // their number alone.
    EXPECT_FALSE(quick_agrees("<r" + attributes + "><provID>1</provID></r>"));
    // The elements are nested, not side by side, so all hundred prefixes are in scope at the
    // innermost one.
    EXPECT_FALSE(quick_agrees("<r>" + prefixed + "</r>"));
}

// Where the quick reader stops midway, the import counts each candidate once and still names its line.
TEST(XmlQuickReaderTest, ImportOfADocumentLeftToExpatMidway) {
    const std::string document =
        "<r>\n<provID>K07Tf8A</provID><provID>K07Tf8A</provID>\n<desig>no such</desig>\n"
        "<na\xC3\xAFve/>\n<provID>K07Tf8A</provID><permID>1491</permID>\n<desig>other</desig>\n</r>\n";
    RecordingSink quick;
    std::uint64_t given = 0;
    ASSERT_FALSE(detail::quick_xml_candidates(document, quick, given));
    ASSERT_EQ(given, 3u);

    const orvel_test::ScratchDir dir;
    const DetailedImport imported = read_designations_in_detail(dir.write("midway.xml", document));
    EXPECT_EQ(imported.imported.designations, (std::vector<std::string>{"K07Tf8A", "1491"}));
    const ImportReport& report = imported.imported.report;
    EXPECT_EQ(report.rows_read, 6u);
    EXPECT_EQ(report.candidates_found, 6u);
    EXPECT_EQ(report.duplicates_removed, 2u);
    EXPECT_EQ(report.rejected_count, 2u);
    // "other" is found after the stop, and its line is still counted from the beginning of the
    // document.
    EXPECT_EQ(imported.rejected, (std::vector<RejectedCandidate>{{"no such", 3}, {"other", 6}}));
}

// A document using every kind of markup the quick reader knows.
const std::string SAMPLE =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- head -->\n"
    "<a:ades xmlns:a='urn:ades' xmlns='urn:x' version=\"2022\">\n"
    "  <a:obsBlock><obsContext><name>J. D&#xF6;e &amp; Co</name></obsContext>\n"
    "    <optical><permID>1491</permID><provID>2007 TA418 <!-- c --></provID>\r\n"
    "      <trkSub><![CDATA[ABC]]>1861</trkSub><desig>&#x4B;07Tf8A</desig><mode a='1' b=\"&lt;\"/>\n"
    "      <Designation>Caf\xC3\xA9\r K<?pi ?>07 &gt; x</Designation>\n"
    "    </optical></a:obsBlock>\n"
    "</a:ades>\n<?tail?>\n";

TEST(XmlQuickReaderTest, TruncatedDocuments) {
    // The sample must be read quickly as a whole; otherwise its prefixes would not be cut out of
    // markup that the quick reader knows.
    ASSERT_TRUE(quick_agrees(SAMPLE));
    // Runs from the empty document to the sample without its last byte, so cuts also fall inside
    // tags, references and characters of several bytes.
    for (std::size_t length = 0; length < SAMPLE.size(); ++length) {
        SCOPED_TRACE(length);
        // The return value is ignored because both answers can be right: a cut just after the
        // root's end tag leaves a complete document, most earlier cuts do not.
        quick_agrees(SAMPLE.substr(0, length));
    }
}

// Random well-formed documents (when their prefixes happen to be bound): nested collected and other elements,
// every kind of text piece, namespace declarations and attributes, and now and then a text beyond the longest
// candidate.
TEST(XmlQuickReaderTest, GeneratedDocuments) {
    // The fixed seed makes runs with the same standard library draw the same documents, so a
    // failure can be repeated.
    std::mt19937 random(433);
    // Gives an index from 0 to size - 1. The size must not be 0, since size - 1 would then wrap
    // round to the largest value.
    const auto pick = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
    const std::string_view names[] = {"desig",       "DESIG",    "provID",   "permID",   "trkSub",
                                      "Designation", "eingabe",  "p:object", "q:objekt", "input",
                                      "x",           "obs-data", "a.b",      "_u",       "provIDx"};
    // An element takes each entry at most once and in this order, so no attribute is repeated. The
    // prefixes p and q may still be unbound, when neither the element nor one around it declares
    // them.
    const std::string_view attributes[] = {" xmlns:p='u1'",      " xmlns:q=\"u2\"", " xmlns='d'", " a='1&amp;&#60;'",
                                           "\n\tb = \"x\r\ny\"", " p:c='3'",        " q:d='4'",   " "};
    const std::string_view pieces[] = {"K07Tf8A",
                                       "2007 TA418",
                                       " ",
                                       "\n",
                                       "\r\n",
                                       "\r",
                                       "\t",
                                       "&amp;",
                                       "&lt;",
                                       "&gt;",
                                       "&quot;",
                                       "&apos;",
                                       "&#65;",
                                       "&#x4b;",
                                       "&#13;",
                                       "&#xA0;",
                                       "&#12288;",
                                       "&#x1F600;",
                                       "\xC2\xA0",
                                       "\xE3\x80\x80",
                                       "\xC3\xA9",
                                       "]",
                                       "]]",
                                       "> ",
                                       "'\"",
                                       "<![CDATA[a]]b<c&]]>",
                                       "<![CDATA[\r\n]]>",
                                       "<!-- c -->",
                                       "<?pi x?>",
                                       "<?pi?>"};
    // Joins up to four pieces, so a reference, a comment or a CDATA section can stand at either
    // end of a text or directly beside another.
    const auto text = [&] {
        std::string text;
        for (std::size_t n = pick(5); n > 0; --n)
            text += pieces[pick(std::size(pieces))];
        // About one text in 400 gets a run of MAX_CANDIDATE_BYTES, one more or two more letters,
        // which tries the length limit on both sides.
        if (pick(400) == 0) text += std::string(MAX_CANDIDATE_BYTES + pick(3), 'A');
        return text;
    };
    // A lambda cannot call itself by name, so it receives itself as `self`. The explicit return
    // type is needed for that recursion.
    const auto element = [&](const auto& self, int depth) -> std::string {
        const std::string_view name = names[pick(std::size(names))];
        std::string element = "<" + std::string(name);
        for (const std::string_view attribute : attributes) {
            if (pick(4) == 0) element += attribute;
        }
        if (pick(6) == 0) return element + "/>";
        element += ">" + text();
        // Elements at depth 4 get no children, so nesting ends after five levels. The number of
        // children is drawn once, before the loop, and each child is followed by its own text.
        for (std::size_t n = depth < 4 ? pick(4) : 0; n > 0; --n)
            element += self(self, depth + 1) + text();
        return element + "</" + std::string(name) + (pick(4) == 0 ? " \n>" : ">");
    };
    std::size_t quick = 0;
    constexpr int DOCUMENTS = 3000;
    for (int i = 0; i < DOCUMENTS; ++i) {
        std::string document = pick(3) == 0 ? "\xEF\xBB\xBF" : "";
        // Added directly after the optional byte order mark, because an XML declaration may have
        // nothing else before it.
        if (pick(2) == 0) document += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- head -->\n";
        document += element(element, 0) + (pick(2) == 0 ? "\n<?tail?>\n" : "");
        if (quick_agrees(document)) ++quick;
        // Ends the run at the first document that fails, so that the log shows this one instead of
        // thousands.
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "on " << testing::PrintToString(document);
            break;
        }
    }
    // More than 600 of the 3000 documents must be read whole by the quick reader; otherwise most
    // of the comparison would be expat against itself.
    EXPECT_GT(quick, DOCUMENTS / 5);
}

TEST(XmlQuickReaderTest, MutatedDocuments) {
    const std::string seeds[] = {
        SAMPLE,
        "<r><provID>K07Tf8A</provID><desig>A&amp;B&#65;</desig><x:y xmlns:x='u'>z</x:y><!--c--><![CDATA[]]></r>",
    };
    constexpr std::string_view ALPHABET = "<>/&;#x]?!-=\"': \t\r\naAzZ09._\0\x7F\x80\xBF\xC3\xA9\xED\xEF\xF0\xFF";
    std::mt19937 random(1491);
    const auto pick = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
    std::size_t quick = 0;
    constexpr int DOCUMENTS = 6000;
    for (int i = 0; i < DOCUMENTS; ++i) {
        // The two seeds take turns, each round starting from an unchanged copy.
        std::string document = seeds[i % std::size(seeds)];
        const int changes = 1 + static_cast<int>(pick(3));
        for (int change = 0; change < changes; ++change) {
            // The document is not empty here, as pick requires: both seeds are far longer than the
            // three bytes that one round can remove.
            const std::size_t at = pick(document.size());
            const char c = ALPHABET[pick(ALPHABET.size())];
            // One change in three overwrites a byte, one inserts a byte before it and one removes
            // it. Changes go by bytes, so they can break a character of several bytes apart.
            switch (pick(3)) {
                case 0:
                    document[at] = c;
                    break;
                case 1:
                    document.insert(document.begin() + static_cast<std::ptrdiff_t>(at), c);
                    break;
                default:
                    document.erase(at, 1);
            }
        }
        if (quick_agrees(document)) ++quick;
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "on " << testing::PrintToString(document);
            break;
        }
    }
    // Most mutations keep the document well-formed or break it; a fair share must still be read quickly, or the
    // comparison would test little.
    EXPECT_GT(quick, DOCUMENTS / 10);
}

}  // namespace
}  // namespace mpc_io
