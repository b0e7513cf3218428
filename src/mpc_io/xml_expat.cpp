// XML documents that the quick reader leaves to expat: read in namespace mode and nothing from outside the
// file: external entities are refused, and an entity it would have to skip is an error.
#include <algorithm>
#include <array>
#include <cstring>

#include <expat.h>

#include "detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io {
namespace {

using mpc_packed::ascii_lower;
// In namespace mode expat reports a name as namespace URI, this separator, then local name. U+0001
// is not a legal XML 1.0 character, so it cannot occur in a URI, and the first one found in a name
// ends the URI.
constexpr XML_Char NAMESPACE_SEPARATOR = '\x01';

// windows-1252 at 0x80..0x9F (the rest is ISO-8859-1); -1 marks the five bytes the code page leaves undefined.
constexpr std::array<int, 32> WINDOWS_1252_HIGH = {0x20AC, -1,     0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, -1,     0x017D, -1,
                                                   -1,     0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, -1,     0x017E, 0x0178};

// ISO-8859-15: ISO-8859-1 with eight code points replaced.
constexpr std::array<std::pair<int, int>, 8> ISO_8859_15_CHANGES = {{{0xA4, 0x20AC},
                                                                     {0xA6, 0x0160},
                                                                     {0xA8, 0x0161},
                                                                     {0xB4, 0x017D},
                                                                     {0xB8, 0x017E},
                                                                     {0xBC, 0x0152},
                                                                     {0xBD, 0x0153},
                                                                     {0xBE, 0x0178}}};

// Expat calls this for an encoding it has no decoder for. The map gives the code point of each
// byte; returning an error instead makes the parse fail.
int XMLCALL unknown_encoding(void*, const XML_Char* name, XML_Encoding* info) {
    const std::string encoding = ascii_lower(name);
    const bool cp1252 = encoding == "windows-1252" || encoding == "cp1252" || encoding == "x-cp1252";
    const bool latin9 = encoding == "iso-8859-15" || encoding == "iso8859-15" || encoding == "latin-9" ||
                        encoding == "latin9" || encoding == "l9";
    if (!cp1252 && !latin9) return XML_STATUS_ERROR;
    // Both code pages start from ISO-8859-1, where byte and code point are equal, and then
    // overwrite what differs: the euro sign U+20AC lands on 0x80 in windows-1252 but on 0xA4 in
    // ISO-8859-15.
    for (int i = 0; i < 256; ++i)
        info->map[i] = i;
    if (cp1252) {
        // A -1 in the map makes expat treat the byte as malformed, so a windows-1252 document
        // containing 0x81 is an error.
        for (int i = 0; i < 32; ++i)
            info->map[0x80 + i] = WINDOWS_1252_HIGH[static_cast<std::size_t>(i)];
    } else {
        for (const auto& [byte, code_point] : ISO_8859_15_CHANGES)
            info->map[byte] = code_point;
    }
    // A converter is needed only for multi-byte sequences, which neither table has, and there is
    // no data to release.
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// Keeps a stack of the open elements, innermost last, and gives the sink the own text of
// designation elements. At most the top element is collecting, because start() finishes the parent
// before pushing a child.
class Collector {
public:
    Collector(XML_Parser parser, detail::CandidateSink& sink) : parser_(parser), sink_(sink) {}

    static void XMLCALL on_start(void* self, const XML_Char* name, const XML_Char**) {
        static_cast<Collector*>(self)->start(name);
    }
    static void XMLCALL on_end(void* self, const XML_Char*) { static_cast<Collector*>(self)->end(); }
    // Expat may split one run of text over several calls, so each piece is appended.
    static void XMLCALL on_text(void* self, const XML_Char* text, int length) {
        auto& c = *static_cast<Collector*>(self);
        if (!c.open_.empty() && c.open_.back().collecting) {
            // Beyond the longest candidate the import considers, more text changes nothing but the memory used.
            std::string& own = c.open_.back().text;
            const std::size_t room = MAX_CANDIDATE_BYTES + 1 - std::min(own.size(), MAX_CANDIDATE_BYTES + 1);
            own.append(text, std::min(room, static_cast<std::size_t>(length)));
        }
    }
    // Expat reports an undeclared entity here, not as an error, when declarations it did not read
    // might have defined it.
    static void XMLCALL on_skipped_entity(void* self, const XML_Char* name, int) {
        auto& c = *static_cast<Collector*>(self);
        c.fail(std::string("undefined entity '") + name + "'");
    }
    // Unlike the other handlers, this one receives the parser as its first argument, so the
    // collector comes from the user data.
    static int XMLCALL on_external_entity(XML_Parser parser, const XML_Char*, const XML_Char*,
                                          const XML_Char* system_id, const XML_Char*) {
        auto& c = *static_cast<Collector*>(XML_GetUserData(parser));
        c.reason_ = std::string("external entity '") + (system_id != nullptr ? system_id : "") + "' is not read";
        return XML_STATUS_ERROR;
    }

    [[nodiscard]] const std::optional<std::string>& reason() const noexcept { return reason_; }
    [[nodiscard]] bool too_deep() const noexcept { return too_deep_; }

private:
    struct Element {
        bool collecting;  // its name is a designation name and no child has begun yet
        std::string text;
    };

    void start(const XML_Char* name) {
        if (open_.size() >= MAX_DOCUMENT_DEPTH) {
            too_deep_ = true;
            XML_StopParser(parser_, XML_FALSE);
            return;
        }
        // The parent's own text ends where its first child begins; giving it now keeps document order.
        if (!open_.empty()) finish(open_.back());
        // A name in no namespace has no separator and is tested whole.
        const char* separator = std::strchr(name, NAMESPACE_SEPARATOR);
        open_.push_back(Element{detail::is_xml_designation_element(separator != nullptr ? separator + 1 : name), {}});
    }
    void end() {
        finish(open_.back());
        open_.pop_back();
    }
    // Gives an element's text at most once: at its first child or at its end tag. In <a>1<b/>2</a>
    // with a collected, only "1" is given.
    void finish(Element& element) {
        if (!element.collecting) return;
        element.collecting = false;
        const std::string_view text = mpc_packed::trim(element.text);
        if (!text.empty()) {
            // Inside a handler the index is the start of the current tag: for <a> x <b/></a>, "x"
            // is located at byte 6, where <b/> begins. Expat returns -1 when it has no position,
            // hence the clamp.
            sink_.locate(static_cast<std::uint64_t>(std::max<XML_Index>(0, XML_GetCurrentByteIndex(parser_))));
            sink_.add(text);
        }
        element.text.clear();
    }
    void fail(std::string reason) {
        reason_ = std::move(reason);
        // XML_FALSE makes the stop final, so XML_Parse returns an error status, never a suspended
        // one.
        XML_StopParser(parser_, XML_FALSE);
    }

    XML_Parser parser_;
    detail::CandidateSink& sink_;
    std::vector<Element> open_;
    std::optional<std::string> reason_;
    bool too_deep_ = false;
};

}  // namespace

namespace detail {

// Candidates reach the sink during the parse, so those found before an error have already been
// added when this throws.
void expat_xml_candidates(std::string_view file_bytes, const std::string& file_name, CandidateSink& sink) {
    const XML_Parser parser = XML_ParserCreateNS(nullptr, NAMESPACE_SEPARATOR);
    if (parser == nullptr) throw std::bad_alloc();
    // Frees the parser on every way out, including the throws below, which first read the position
    // and error from it.
    struct Free {
        XML_Parser parser;
        ~Free() { XML_ParserFree(parser); }
    } free_parser{parser};

    Collector collector(parser, sink);
    XML_SetUserData(parser, &collector);
    XML_SetElementHandler(parser, Collector::on_start, Collector::on_end);
    XML_SetCharacterDataHandler(parser, Collector::on_text);
    XML_SetSkippedEntityHandler(parser, Collector::on_skipped_entity);
    XML_SetExternalEntityRefHandler(parser, Collector::on_external_entity);
    // With this setting an external DTD subset is not requested, so a DOCTYPE naming one does not
    // by itself reach on_external_entity.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUnknownEncodingHandler(parser, unknown_encoding, nullptr);

    // expat takes at most INT_MAX bytes at a time.
    constexpr std::size_t CHUNK = std::size_t{1} << 24;
    std::size_t pos = 0;
    XML_Status status = XML_STATUS_OK;
    // The body runs at least once, so an empty file still gets a final call, which expat answers
    // with an error. A 40 MiB file goes in as 16, 16 and 8 MiB, with only the third marked last.
    do {
        const std::size_t length = std::min(CHUNK, file_bytes.size() - pos);
        const bool last = pos + length == file_bytes.size();
        status = XML_Parse(parser, file_bytes.data() + pos, static_cast<int>(length), last ? 1 : 0);
        pos += length;
    } while (status == XML_STATUS_OK && pos < file_bytes.size());

    if (status == XML_STATUS_OK) return;
    const auto line = static_cast<std::uint64_t>(XML_GetCurrentLineNumber(parser));
    const auto offset = static_cast<std::uint64_t>(std::max<XML_Index>(0, XML_GetCurrentByteIndex(parser)));
    if (collector.too_deep()) throw ImportError(ImportError::Kind::too_deep, file_name, line, offset, {});
    // A reason recorded by a handler comes first, since expat's own text would only say that
    // parsing was aborted or that handling the external entity failed.
    const std::string reason = collector.reason().value_or(XML_ErrorString(XML_GetErrorCode(parser)));
    throw ImportError(ImportError::Kind::invalid_xml, file_name, line, offset, reason);
}

}  // namespace detail
}  // namespace mpc_io
