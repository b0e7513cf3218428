// The quick reader of the usual XML document: UTF-8, no document type declaration, names in ASCII, no entities but
// the predefined ones. On such a document expat, with the handlers the import needs, took most of an import's time;
// this reader walks it several times as fast, checks everything it accepts for well-formedness, and gives its sink
// exactly what the expat reader gives (the same texts in the same order, located at the same bytes).
//
// It never reports an error of its own: whatever it is not sure of (a document type, another encoding, a name
// beyond ASCII, an undefined entity, anything malformed) makes it stop, and the expat reader reads the document,
// so every message and every unusual document stays expat's. The checks below are strict rather than complete:
// stopping on something expat would accept costs time, never a different result.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io::detail {
namespace {

// Thrown where the quick reader stops and leaves the document to expat.
struct Unsure {};

// The usual document has a handful of attributes per tag and of namespace prefixes. The reader compares names
// by walking short lists; beyond these counts, expat's hash tables are the better tool.
constexpr std::size_t MAX_ATTRIBUTES = 64;
constexpr std::size_t MAX_PREFIXES = 64;

enum CharClass : std::uint8_t {
    OTHER = 0,       // a byte the reader looks at closely: markup, references, line ends, controls, non-ASCII
    TEXT = 1,        // stands for itself in text and in attribute values
    NAME_START = 2,  // may start a name (ASCII letters and '_'; the colon is left to the namespace checks)
    NAME = 4,        // may continue a name
    SPACE = 8,       // XML white space
};

constexpr std::array<std::uint8_t, 256> CHAR_CLASSES = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0x20; c < 0x7F; ++c)
        classes[c] = TEXT;
    classes['\t'] = classes['\n'] = TEXT;
    for (const char c : {'<', '&', ']'})
        classes[static_cast<unsigned char>(c)] = OTHER;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] |= NAME_START | NAME;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] |= NAME_START | NAME;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] |= NAME;
    classes['_'] |= NAME_START | NAME;
    classes['-'] |= NAME;
    classes['.'] |= NAME;
    classes[':'] |= NAME;
    for (const char c : {' ', '\t', '\n', '\r'})
        classes[static_cast<unsigned char>(c)] |= SPACE;
    return classes;
}();

bool has(char c, std::uint8_t mask) noexcept {
    return (CHAR_CLASSES[static_cast<unsigned char>(c)] & mask) != 0;
}

// The namespaces expat refuses to see bound to any prefix but their own.
bool reserved_namespace(std::string_view uri) noexcept {
    return uri.starts_with("http://www.w3.org/XML/1998/namespace") || uri.starts_with("http://www.w3.org/2000/xmlns");
}

bool equal_ignoring_case(std::string_view text, std::string_view lower) noexcept {
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

class QuickReader {
public:
    QuickReader(std::string_view bytes, CandidateSink& sink) noexcept
        : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()), sink_(sink) {}

    // Reads the whole document; throws Unsure where expat must read it.
    void read() {
        if (rest().starts_with("\xEF\xBB\xBF")) p_ += 3;
        if (rest().starts_with("<?xml") && rest().size() > 5 && has(p_[5], SPACE)) declaration();
        misc();
        if (at_end() || *p_ != '<') throw Unsure{};
        start_tag();
        while (!open_.empty()) {
            text();
            if (at_end()) throw Unsure{};
            const char next = p_ + 1 < end_ ? p_[1] : '\0';
            if (next == '/') {
                end_tag();
            } else if (next == '?') {
                processing_instruction();
            } else if (rest().starts_with("<!--")) {
                comment();
            } else if (rest().starts_with("<![CDATA[")) {
                cdata();
            } else {
                start_tag();
            }
        }
        misc();
        if (!at_end()) throw Unsure{};
    }

    // The candidates given to the sink so far.
    [[nodiscard]] std::uint64_t given() const noexcept { return given_; }

private:
    struct Open {
        std::string_view name;
        std::size_t bindings;  // the prefixes bound before this element
    };

    [[nodiscard]] bool at_end() const noexcept { return p_ == end_; }
    [[nodiscard]] std::string_view rest() const noexcept { return {p_, static_cast<std::size_t>(end_ - p_)}; }
    [[nodiscard]] std::uint64_t offset(const char* at) const noexcept {
        return static_cast<std::uint64_t>(at - begin_);
    }

    void expect(char c) {
        if (at_end() || *p_ != c) throw Unsure{};
        ++p_;
    }
    bool skip_space() noexcept {
        const char* start = p_;
        while (!at_end() && has(*p_, SPACE))
            ++p_;
        return p_ != start;
    }
    // An ASCII name (the colon allowed; where it may stand is checked with the namespaces).
    std::string_view name() {
        const char* start = p_;
        if (at_end() || !has(*p_, NAME_START)) throw Unsure{};
        while (++p_ != end_ && has(*p_, NAME)) {
        }
        return {start, static_cast<std::size_t>(p_ - start)};
    }

    // Steps over one character that is not ASCII, which must be well-formed UTF-8 and an XML character (expat
    // refuses U+FFFE and U+FFFF, which UTF-8 can encode).
    void non_ascii() {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p_[i]); };
        const auto continuation = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
            return p_ + i < end_ && byte(i) >= low && byte(i) <= high;
        };
        const unsigned lead = byte(0);
        std::size_t length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = continuation(1) ? 2 : 0;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned high = lead == 0xED ? 0x9F : 0xBF;
            length = continuation(1, low, high) && continuation(2) ? 3 : 0;
            if (length != 0 && lead == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE) length = 0;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
            length = continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
        }
        if (length == 0) throw Unsure{};
        p_ += length;
    }
    // Steps over one character of a comment, a processing instruction or CDATA: any XML character.
    void any_char() {
        if (static_cast<unsigned char>(*p_) >= 0x80) return non_ascii();
        if (!has(*p_, TEXT | SPACE) && *p_ != '<' && *p_ != '&' && *p_ != ']') throw Unsure{};
        ++p_;
    }

    // The XML declaration, at the very start: version 1.0, and no encoding but UTF-8.
    void declaration() {
        p_ += 5;
        const auto pseudo_attribute = [&](std::string_view name) {
            const char* before = p_;
            if (!skip_space() || !rest().starts_with(name)) {
                p_ = before;
                return std::string_view();
            }
            p_ += name.size();
            skip_space();
            expect('=');
            skip_space();
            if (at_end() || (*p_ != '"' && *p_ != '\'')) throw Unsure{};
            const char quote = *p_++;
            const char* value = p_;
            while (!at_end() && *p_ != quote && has(*p_, NAME))
                ++p_;
            const std::string_view text(value, static_cast<std::size_t>(p_ - value));
            expect(quote);
            if (text.empty()) throw Unsure{};
            return text;
        };
        if (pseudo_attribute("version") != "1.0") throw Unsure{};
        const std::string_view encoding = pseudo_attribute("encoding");
        if (!encoding.empty() && !equal_ignoring_case(encoding, "utf-8")) throw Unsure{};
        const std::string_view standalone = pseudo_attribute("standalone");
        if (!standalone.empty() && standalone != "yes" && standalone != "no") throw Unsure{};
        skip_space();
        if (!rest().starts_with("?>")) throw Unsure{};
        p_ += 2;
    }

    // White space, comments and processing instructions before or after the root.
    void misc() {
        for (;;) {
            skip_space();
            if (rest().starts_with("<!--")) {
                comment();
            } else if (rest().starts_with("<?")) {
                processing_instruction();
            } else {
                return;
            }
        }
    }

    void comment() {
        p_ += 4;
        for (;;) {
            if (at_end()) throw Unsure{};
            if (*p_ == '-' && p_ + 1 < end_ && p_[1] == '-') {
                // "--" ends the comment, and may stand nowhere else in it.
                if (p_ + 2 == end_ || p_[2] != '>') throw Unsure{};
                p_ += 3;
                return;
            }
            any_char();
        }
    }

    void processing_instruction() {
        p_ += 2;
        const std::string_view target = name();
        // "xml" in any case is reserved (the declaration is read above); a colon is refused in namespace mode.
        if (equal_ignoring_case(target, "xml") || target.find(':') != std::string_view::npos) throw Unsure{};
        if (!rest().starts_with("?>") && !skip_space()) throw Unsure{};
        while (!rest().starts_with("?>")) {
            if (at_end()) throw Unsure{};
            any_char();
        }
        p_ += 2;
    }

    void cdata() {
        p_ += 9;
        const char* piece = p_;
        for (;;) {
            if (at_end()) throw Unsure{};
            if (*p_ == ']' && rest().starts_with("]]>")) break;
            if (*p_ == '\r') {
                line_end(piece);
                piece = p_;
                continue;
            }
            any_char();
        }
        own_text(piece, p_);
        p_ += 3;
    }

    // A CR alone or followed by LF: one LF in the text, as expat gives it.
    void line_end(const char* piece) {
        own_text(piece, p_);
        own_text("\n");
        ++p_;
        if (!at_end() && *p_ == '\n') ++p_;
    }

    // Character data up to the next markup.
    void text() {
        const char* piece = p_;
        while (!at_end()) {
            if (has(*p_, TEXT)) {
                ++p_;
                continue;
            }
            const char c = *p_;
            if (c == '<') break;
            if (c == ']') {
                if (rest().starts_with("]]>")) throw Unsure{};
                ++p_;
            } else if (c == '&') {
                own_text(piece, p_);
                std::array<char, 4> utf8{};
                own_text(reference(utf8));
                piece = p_;
            } else if (c == '\r') {
                line_end(piece);
                piece = p_;
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                non_ascii();
            } else {
                throw Unsure{};
            }
        }
        own_text(piece, p_);
    }

    // One of the five predefined entities or a character reference, after its '&': its text (written into
    // `utf8` for a character reference).
    std::string_view reference(std::array<char, 4>& utf8) {
        ++p_;
        if (at_end()) throw Unsure{};
        if (*p_ != '#') {
            static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> PREDEFINED = {
                {{"amp;", "&"}, {"lt;", "<"}, {"gt;", ">"}, {"quot;", "\""}, {"apos;", "'"}}};
            for (const auto& [entity, text] : PREDEFINED) {
                if (rest().starts_with(entity)) {
                    p_ += entity.size();
                    return text;
                }
            }
            throw Unsure{};
        }
        ++p_;
        const bool hex = !at_end() && *p_ == 'x';
        if (hex) ++p_;
        char32_t code = 0;
        const char* digits = p_;
        for (; !at_end() && *p_ != ';'; ++p_) {
            const char c = *p_;
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) throw Unsure{};
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            if (code > 0x10FFFF) throw Unsure{};
        }
        if (p_ == digits || at_end()) throw Unsure{};
        ++p_;
        const bool xml_char = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                              (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
        if (!xml_char) throw Unsure{};
        const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
        if (code < 0x80) {
            utf8[0] = byte(code);
            return {utf8.data(), 1};
        }
        if (code < 0x800) {
            utf8 = {byte(0xC0 | (code >> 6)), byte(0x80 | (code & 0x3F))};
            return {utf8.data(), 2};
        }
        if (code < 0x10000) {
            utf8 = {byte(0xE0 | (code >> 12)), byte(0x80 | ((code >> 6) & 0x3F)), byte(0x80 | (code & 0x3F))};
            return {utf8.data(), 3};
        }
        utf8 = {byte(0xF0 | (code >> 18)), byte(0x80 | ((code >> 12) & 0x3F)), byte(0x80 | ((code >> 6) & 0x3F)),
                byte(0x80 | (code & 0x3F))};
        return {utf8.data(), 4};
    }

    // An attribute value after its opening quote, up to and past the closing one; its text when it has no
    // reference (only a namespace declaration's value is needed, and one with a reference is left to expat).
    std::optional<std::string_view> attribute_value(char quote) {
        const char* start = p_;
        bool plain = true;
        for (;;) {
            if (at_end()) throw Unsure{};
            const char c = *p_;
            if (c == quote) break;
            if (has(c, TEXT | SPACE) || c == ']') {
                ++p_;
            } else if (c == '&') {
                std::array<char, 4> utf8{};
                reference(utf8);
                plain = false;
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                non_ascii();
            } else {
                throw Unsure{};  // '<' and control characters
            }
        }
        const std::string_view value(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return plain ? std::optional(value) : std::nullopt;
    }

    void start_tag() {
        const char* tag = p_++;
        const std::string_view element = name();
        const std::size_t bindings = prefixes_.size();
        attributes_.clear();
        bool empty = false;
        for (;;) {
            const bool space = skip_space();
            if (at_end()) throw Unsure{};
            if (*p_ == '>') {
                ++p_;
                break;
            }
            if (rest().starts_with("/>")) {
                p_ += 2;
                empty = true;
                break;
            }
            if (!space) throw Unsure{};
            const std::string_view attribute = name();
            skip_space();
            expect('=');
            skip_space();
            if (at_end() || (*p_ != '"' && *p_ != '\'')) throw Unsure{};
            const std::optional<std::string_view> value = attribute_value(*p_++);
            if (attributes_.size() == MAX_ATTRIBUTES || std::ranges::find(attributes_, attribute) != attributes_.end())
                throw Unsure{};
            attributes_.push_back(attribute);
            if (attribute == "xmlns") {
                if (!value || reserved_namespace(*value)) throw Unsure{};
            } else if (attribute.starts_with("xmlns:")) {
                const std::string_view prefix = attribute.substr(6);
                if (!value || value->empty() || reserved_namespace(*value) || prefix == "xml" || prefix == "xmlns" ||
                    prefix.empty() || !has(prefix.front(), NAME_START) || prefix.find(':') != std::string_view::npos)
                    throw Unsure{};
                if (prefixes_.size() == MAX_PREFIXES) throw Unsure{};
                prefixes_.push_back(prefix);
            }
        }
        // The namespace declarations of the tag count for its own name and its attributes. Two prefixes may name
        // one namespace, which would make two prefixed attributes of one local name the same attribute.
        const std::string_view local = local_name(element);
        prefixed_locals_.clear();
        for (const std::string_view attribute : attributes_) {
            if (attribute.starts_with("xmlns:") || attribute.find(':') == std::string_view::npos) continue;
            const std::string_view attribute_local = local_name(attribute);
            if (std::ranges::find(prefixed_locals_, attribute_local) != prefixed_locals_.end()) throw Unsure{};
            prefixed_locals_.push_back(attribute_local);
        }

        if (open_.size() >= MAX_DOCUMENT_DEPTH) throw Unsure{};
        // The parent's own text ends where its first child begins.
        if (!open_.empty()) finish(tag);
        open_.push_back(Open{element, bindings});
        collecting_ = is_xml_designation_element(local);
        if (empty) close(tag);
    }

    // The local part of a qualified name whose prefix is bound.
    std::string_view local_name(std::string_view qualified) {
        const std::size_t colon = qualified.find(':');
        if (colon == std::string_view::npos) return qualified;
        const std::string_view prefix = qualified.substr(0, colon);
        const std::string_view local = qualified.substr(colon + 1);
        if (local.empty() || !has(local.front(), NAME_START) || local.find(':') != std::string_view::npos ||
            std::ranges::find(prefixes_, prefix) == prefixes_.end())
            throw Unsure{};
        return local;
    }

    void end_tag() {
        const char* tag = p_;
        p_ += 2;
        if (name() != open_.back().name) throw Unsure{};
        skip_space();
        expect('>');
        close(tag);
    }

    // Ends the innermost element at the tag starting at `tag`.
    void close(const char* tag) {
        finish(tag);
        prefixes_.resize(open_.back().bindings);
        open_.pop_back();
    }

    // Gives the own text of the innermost element, if it is collected, as located at the tag that ended it.
    void finish(const char* tag) {
        if (!collecting_) return;
        collecting_ = false;
        const std::string_view candidate = mpc_packed::trim(text_);
        if (!candidate.empty()) {
            sink_.locate(offset(tag));
            sink_.add(candidate);
            ++given_;
        }
        text_.clear();
    }

    // Beyond the longest candidate the import considers, more text changes nothing but the memory used.
    void own_text(std::string_view piece) {
        if (!collecting_) return;
        const std::size_t room = MAX_CANDIDATE_BYTES + 1 - std::min(text_.size(), MAX_CANDIDATE_BYTES + 1);
        text_.append(piece.substr(0, std::min(room, piece.size())));
    }
    void own_text(const char* from, const char* to) {
        own_text(std::string_view(from, static_cast<std::size_t>(to - from)));
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    CandidateSink& sink_;
    std::vector<Open> open_;
    std::vector<std::string_view> prefixes_;    // bound by the open elements, innermost last
    std::vector<std::string_view> attributes_;  // of the tag being read
    std::vector<std::string_view> prefixed_locals_;
    bool collecting_ = false;  // the innermost element's own text is collected
    std::string text_;
    std::uint64_t given_ = 0;
};

}  // namespace

bool quick_xml_candidates(std::string_view file_bytes, CandidateSink& sink, std::uint64_t& given) {
    QuickReader reader(file_bytes, sink);
    try {
        reader.read();
        given = reader.given();
        return true;
    } catch (const Unsure&) {
        given = reader.given();
        return false;
    }
}

}  // namespace mpc_io::detail
