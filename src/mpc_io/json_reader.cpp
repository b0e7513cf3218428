// JSON documents: a walk over the value tree in document order, without building the tree. A strict scanner of
// our own reads well-formed documents; a document it refuses is read again from its start by nlohmann's parser,
// whose messages name the fault.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>

#include <nlohmann/json.hpp>

#include "detail/readers.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io::detail {
namespace {

// Text forms of member values that can never be designations.
constexpr std::string_view ARRAY_TEXT = "[…]";
constexpr std::string_view OBJECT_TEXT = "{…}";

// The lookup names of row_designation in the order it asks for them: permanent, provisional, then tracklet
// names. A member's place in this list is its rank.
constexpr auto LOOKUP_NAMES = [] {
    std::array<std::string_view, PERMANENT_NAMES.size() + PROVISIONAL_NAMES.size() + TRACKLET_NAMES.size()> names{};
    auto out = names.begin();
    for (const auto& group :
         {std::span<const std::string_view>(PERMANENT_NAMES), std::span<const std::string_view>(PROVISIONAL_NAMES),
          std::span<const std::string_view>(TRACKLET_NAMES)}) {
        out = std::copy(group.begin(), group.end(), out);
    }
    return names;
}();
constexpr std::uint8_t NO_RANK = 0xFF;
// By rank: whether the name is one the XML reader collects too, which an ADES document's records give (all nine
// are lookup names, so the rank tells without comparing a member name again).
constexpr auto XML_COLLECTED_RANKS = [] {
    std::array<bool, LOOKUP_NAMES.size()> collected{};
    for (std::size_t rank = 0; rank < LOOKUP_NAMES.size(); ++rank)
        collected[rank] =
            std::ranges::find(XML_DESIGNATION_ELEMENTS, LOOKUP_NAMES[rank]) != XML_DESIGNATION_ELEMENTS.end();
    return collected;
}();
static_assert(std::ranges::count(XML_COLLECTED_RANKS, true) == std::ssize(XML_DESIGNATION_ELEMENTS));
constexpr std::size_t LONGEST_LOOKUP_NAME = std::ranges::max(LOOKUP_NAMES, {}, &std::string_view::size).size();
// The ranks of the lookup names of each size, in rank order, each list ended by NO_RANK: most member names are
// told apart by their size alone.
constexpr auto RANKS_BY_SIZE = [] {
    std::array<std::array<std::uint8_t, LOOKUP_NAMES.size() + 1>, LONGEST_LOOKUP_NAME + 1> ranks{};
    for (auto& list : ranks)
        list.fill(NO_RANK);
    for (std::size_t rank = 0; rank < LOOKUP_NAMES.size(); ++rank)
        *std::ranges::find(ranks[LOOKUP_NAMES[rank].size()], NO_RANK) = static_cast<std::uint8_t>(rank);
    return ranks;
}();

// The rank of a member name (trimmed, compared in small letters, as row_designation compares), or NO_RANK.
std::uint8_t lookup_rank(std::string_view name) {
    name = mpc_packed::trim(name);
    if (name.size() > LONGEST_LOOKUP_NAME) return NO_RANK;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
    for (const std::uint8_t rank : RANKS_BY_SIZE[name.size()]) {
        if (rank == NO_RANK) break;
        if (std::ranges::equal(name, LOOKUP_NAMES[rank], {}, lower)) return rank;
    }
    return NO_RANK;
}

// A list whose elements outlive clear(), so that the strings of a million records reuse their storage instead of
// being made and freed for every record.
template <typename T>
class ReusedList {
public:
    void clear() noexcept { size_ = 0; }
    T& next() {
        if (size_ == items_.size()) items_.emplace_back();
        return items_[size_++];
    }
    [[nodiscard]] std::span<const T> items() const noexcept { return {items_.data(), size_}; }

private:
    std::vector<T> items_;
    std::size_t size_ = 0;
};

// The candidates held back for the objects still open, in order, as runs of one text. The records of a document
// come mostly in groups of one object, and all of them are held until the outermost object ends: runs keep that
// to about the distinct designations instead of one string per record.
class HeldCandidates {
public:
    // Where the candidates of an object that opens start.
    struct Mark {
        std::size_t runs = 0;
        std::uint64_t last_count = 0;
    };
    [[nodiscard]] Mark mark() const noexcept { return {runs_.size(), runs_.empty() ? 0 : runs_.back().count}; }

    void add(std::string_view text) {
        if (!runs_.empty() && text_of(runs_.size() - 1) == text) {
            ++runs_.back().count;
            return;
        }
        texts_.append(text);
        runs_.push_back({texts_.size(), 1});
    }
    // Forgets the candidates added since `mark`.
    void drop_since(const Mark& mark) {
        runs_.resize(mark.runs);
        if (!runs_.empty()) runs_.back().count = mark.last_count;
        texts_.resize(runs_.empty() ? 0 : runs_.back().end);
    }
    // Gives every candidate to `give`, in order, and forgets them.
    template <typename Give>
    void take(Give&& give) {
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            for (std::uint64_t n = 0; n < runs_[i].count; ++n)
                give(text_of(i));
        }
        runs_.clear();
        texts_.clear();
    }

private:
    struct Run {
        std::size_t end;  // of its text in texts_, which starts where the run before ends
        std::uint64_t count;
    };
    [[nodiscard]] std::string_view text_of(std::size_t run) const noexcept {
        const std::size_t begin = run == 0 ? 0 : runs_[run - 1].end;
        return std::string_view(texts_).substr(begin, runs_[run].end - begin);
    }
    std::string texts_;
    std::vector<Run> runs_;
};

// The walk over a document's values, in document order, whichever parser reads them. An object's own designation
// is known only at its end, so what its members give is held back until then and dropped when the object's
// record names a designation.
//
// An ADES document ({"ades": {..., "obsBlock": [{"obsContext": {...}, "obsData": {"optical": [{...}]}}]}}, the
// JSON form of ADES XML) is read as its XML form is: its candidates are the values of the members inside obsData
// named like the elements the XML reader collects (permID, provID, trkSub, ...), each one, in document order.
// Observatory codes, observers' names and the version attribute ("@version") are not designations. Whether a
// document is one is known when its top-level object ends: an object inside "ades" that has both obsContext and
// obsData makes it one, and the candidates of the general walk are dropped for those of its records.
class Walk {
public:
    // `skip`: how many candidates an earlier reading of the same document already gave out.
    explicit Walk(detail::CandidateSink& out, std::uint64_t skip = 0) : out_(out), skip_(skip) {}

    // A null, a boolean or a number, as its text.
    void scalar(std::string_view text) {
        member_value(text);
        ades_value(text);
    }
    void string(std::string_view value) {
        // A string beyond the longest candidate the import considers is kept only that far: it stays rejected,
        // and its copies in the record and among held candidates stay small.
        value = value.substr(0, MAX_CANDIDATE_BYTES + 1);
        member_value(value);
        ades_value(value);
        emit(value);
    }
    void key(std::string_view name) {
        rank_ = lookup_rank(name);
        if (depth_ == 1 || ades_depth_ != 0) ades_key(name);
    }
    // False when the nesting goes beyond its limit.
    [[nodiscard]] bool start_object() { return enter(OBJECT_TEXT, true); }
    [[nodiscard]] bool start_array() { return enter(ARRAY_TEXT, false); }
    void end_object() {
        leave_ades_frame();
        // The frame stays in place, and its record with the designation, until the next value at its depth opens.
        const Frame& frame = frames_[--depth_];
        --open_objects_;
        if (depth_ == 0 && ades_block_) {
            held_.drop_since(frame.held);
            ades_held_.take([&](std::string_view candidate) { give(candidate); });
            return;
        }
        const std::string_view designation = designation_of(frame);
        if (!designation.empty()) {
            held_.drop_since(frame.held);
            emit(designation);
        } else if (open_objects_ == 0) {
            held_.take([&](std::string_view candidate) { give(candidate); });
        }
    }
    void end_array() {
        leave_ades_frame();
        --depth_;
    }

    [[nodiscard]] bool too_deep() const noexcept { return too_deep_; }
    // Candidates given out so far.
    [[nodiscard]] std::uint64_t emitted() const noexcept { return emitted_; }

private:
    struct Frame {
        bool is_object = false;
        // Inside an ADES document: an object with obsContext, with obsData; an object or array under a collected
        // name inside obsData, whose "#text" member or elements are that name's values.
        bool has_context = false, has_data = false, collects = false;
        HeldCandidates::Mark held;  // for objects: where the candidates of their members start
        // For objects: the rank and value text of each member under a lookup name.
        ReusedList<std::pair<std::uint8_t, std::string>> lookup;
    };

    // A member value under a lookup name goes into its object's record; met by the walk itself it adds nothing.
    void member_value(std::string_view text) {
        if (rank_ != NO_RANK && depth_ > 0 && frames_[depth_ - 1].is_object) {
            auto& [rank, value] = frames_[depth_ - 1].lookup.next();
            rank = rank_;
            value = text;
        }
    }
    // An object or array starts: it is a member value of its parent object, and nesting has a limit.
    bool enter(std::string_view text, bool is_object) {
        if (depth_ >= MAX_DOCUMENT_DEPTH) {
            too_deep_ = true;
            return false;
        }
        member_value(text);
        if (depth_ == frames_.size()) frames_.emplace_back();
        // What the member name before this value said, when the value is a member's.
        const bool member = depth_ > 0 && frames_[depth_ - 1].is_object;
        const bool collects = data_depth_ != 0 && (member ? ades_member_ == AdesMember::collected
                                                          : depth_ > 0 && frames_[depth_ - 1].collects);
        Frame& frame = frames_[depth_++];
        frame.is_object = is_object;
        frame.has_context = frame.has_data = false;
        frame.collects = collects;
        if (member && ades_member_ == AdesMember::ades && depth_ == 2 && is_object) ades_depth_ = depth_;
        if (member && ades_member_ == AdesMember::data) {
            data_depth_ = depth_;
            // obsContext before obsData, as ADES writers order them: the document is one, and what the general
            // walk would give is known to be dropped, so it is no longer held.
            if (frames_[depth_ - 2].has_context) ades_block_ = true;
        }
        if (is_object) {
            frame.lookup.clear();
            frame.held = held_.mark();
            ++open_objects_;
        }
        return true;
    }
    // row_designation of the object's record: of the members under the first lookup name that has one, the last,
    // trimmed, unless it is empty.
    static std::string_view designation_of(const Frame& frame) {
        // From the last member back: the first met of each rank is the last of its name.
        std::uint32_t seen = 0;
        std::uint8_t best = NO_RANK;
        std::string_view designation;
        const auto members = frame.lookup.items();
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            const auto& [rank, value] = *it;
            if ((seen >> rank & 1) != 0) continue;
            seen |= 1U << rank;
            if (rank > best) continue;
            if (const std::string_view trimmed = mpc_packed::trim(value); !trimmed.empty()) {
                best = rank;
                designation = trimmed;
            }
        }
        return designation;
    }
    // A member name met inside the top-level object, or anywhere inside its "ades" object.
    void ades_key(std::string_view name) {
        Frame& frame = frames_[depth_ - 1];
        if (depth_ == 1) {
            ades_member_ = name == "ades" ? AdesMember::ades : AdesMember::other;
        } else if (data_depth_ != 0) {
            ades_member_ = rank_ != NO_RANK && XML_COLLECTED_RANKS[rank_] ? AdesMember::collected
                           : frame.collects && name == "#text"            ? AdesMember::text
                                                                          : AdesMember::other;
        } else {
            ades_member_ = name == "obsData" ? AdesMember::data : AdesMember::other;
            frame.has_context = frame.has_context || name == "obsContext";
            frame.has_data = frame.has_data || name == "obsData";
        }
    }
    // A scalar value inside obsData: a candidate of the ADES reading when it stands under a collected name.
    void ades_value(std::string_view text) {
        if (data_depth_ == 0) return;
        const Frame& frame = frames_[depth_ - 1];
        const bool taken = frame.is_object ? ades_member_ == AdesMember::collected || ades_member_ == AdesMember::text
                                           : frame.collects;
        if (!taken) return;
        if (const std::string_view trimmed = mpc_packed::trim(text); !trimmed.empty()) ades_held_.add(trimmed);
    }
    // The innermost open object or array ends.
    void leave_ades_frame() {
        const Frame& frame = frames_[depth_ - 1];
        if (ades_depth_ != 0 && frame.has_context && frame.has_data) ades_block_ = true;
        if (depth_ == data_depth_) data_depth_ = 0;
        if (depth_ == ades_depth_) ades_depth_ = 0;
    }

    // A candidate goes to the innermost object that is still open, or out when there is none.
    void emit(std::string_view candidate) {
        if (open_objects_ > 0) {
            if (!ades_block_) held_.add(candidate);
            return;
        }
        // A copy: a view into the document would tell the sink a place, and JSON candidates have none.
        scratch_.assign(candidate);
        give(scratch_);
    }
    void give(std::string_view candidate) {
        ++emitted_;
        if (emitted_ > skip_) out_.add(candidate);
    }

    detail::CandidateSink& out_;
    std::uint64_t skip_;
    std::uint64_t emitted_ = 0;
    std::vector<Frame> frames_;  // the open objects and arrays are the first depth_ of them
    std::size_t depth_ = 0;
    std::size_t open_objects_ = 0;
    HeldCandidates held_;
    std::uint8_t rank_ = NO_RANK;  // of the last member name met
    std::string scratch_;
    bool too_deep_ = false;

    // What the last member name met at the top level or inside "ades" names.
    enum class AdesMember : std::uint8_t { other, ades, data, collected, text };
    AdesMember ades_member_ = AdesMember::other;
    std::size_t ades_depth_ = 0;  // the open frames while inside the top-level "ades" object, 0 outside it
    std::size_t data_depth_ = 0;  // the same for the value of an obsData member inside it
    bool ades_block_ = false;     // an object with obsContext and obsData was met (or entered) inside "ades"
    HeldCandidates ades_held_;    // the candidates of the ADES reading
};

// ---------------------------------------------------------------------------------------------------------------
// The scanner

// True when `token` is a JSON number (-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?) too large for a double.
bool overflows_double(std::string_view token) {
    std::size_t i = token.starts_with('-') ? 1 : 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9')
            ++i;
        return i - from;
    };
    const std::size_t whole = token.substr(i).starts_with('0') ? (++i, 1) : digits();
    if (whole == 0) return false;
    if (i < token.size() && token[i] == '.' && (++i, digits()) == 0) return false;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != token.size()) return false;
    // The parser's own test: strtod of the text gives infinity.
    return !std::isfinite(std::strtod(std::string(token).c_str(), nullptr));
}

// A strict reader of RFC 8259 JSON, feeding a Walk with the very values nlohmann's parser gives it. It refuses,
// without saying why, every document that parser or the UTF-8 check before it refuses, and one nested beyond the
// limit; the document is then checked and read again by that parser, which names the fault. Since it takes
// nothing but ASCII outside strings and checks the strings' other bytes, a document it takes is UTF-8.
class Scanner {
public:
    Scanner(std::string_view text, Walk& walk) noexcept
        : p_(text.data()), end_(text.data() + text.size()), walk_(walk) {
        // nlohmann writes a number with a fraction in the locale's decimal point, which the walk then sees.
        const char* point = std::localeconv()->decimal_point;
        decimal_point_ = point != nullptr && *point != '\0' ? *point : '.';
    }

    // True when the whole text is one JSON value, walked.
    bool document() {
        // Like the parser, a byte-order mark may open the text (a second one, after the file's own) and a NUL
        // byte where a value or separator would start ends it.
        if (std::string_view(p_, end_).starts_with(mpc_packed::UTF8_BOM)) p_ += mpc_packed::UTF8_BOM.size();
        skip_space();
        for (;;) {
            const Step step = value();
            if (step == Step::failed) return false;
            if (step == Step::value_due) continue;
            // After a value: separators and the ends of objects and arrays, until the next value.
            for (;;) {
                skip_space();
                if (nesting_.empty()) return at_end();
                if (p_ == end_) return false;
                const char c = *p_++;
                if (c == ',') {
                    skip_space();
                    if (in_object() && !member_name()) return false;
                    break;
                }
                if (c != (in_object() ? '}' : ']')) return false;
                close();
            }
        }
    }

private:
    enum class Step { failed, value_done, value_due };

    [[nodiscard]] bool in_object() const noexcept { return nesting_.back() == '{'; }
    // After the value: the end, or a NUL byte and bytes the parser never reads, which must still be UTF-8.
    [[nodiscard]] bool at_end() const noexcept {
        return p_ == end_ ||
               (*p_ == '\0' && mpc_packed::first_invalid_utf8(std::string_view(p_, end_)) == std::string_view::npos);
    }

    // A value, or the opening of an object or array up to its first value.
    Step value() {
        if (p_ == end_) return Step::failed;
        bool done = false;
        switch (*p_) {
            case '{':
            case '[': {
                const bool object = *p_++ == '{';
                if (!(object ? walk_.start_object() : walk_.start_array())) return Step::failed;
                nesting_.push_back(object ? '{' : '[');
                skip_space();
                if (p_ != end_ && *p_ == (object ? '}' : ']')) {
                    ++p_;
                    close();
                    return Step::value_done;
                }
                return !object || member_name() ? Step::value_due : Step::failed;
            }
            case '"': {
                std::string_view text;
                done = string(text);
                if (done) walk_.string(text);
                break;
            }
            case 't':
                done = literal("true", "true");
                break;
            case 'f':
                done = literal("false", "false");
                break;
            case 'n':
                done = literal("null", "");
                break;
            default:
                done = number();
        }
        return done ? Step::value_done : Step::failed;
    }
    void close() {
        if (in_object()) {
            walk_.end_object();
        } else {
            walk_.end_array();
        }
        nesting_.pop_back();
    }
    // A member's name and colon.
    bool member_name() {
        std::string_view name;
        if (p_ == end_ || *p_ != '"' || !string(name)) return false;
        walk_.key(name);
        skip_space();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        skip_space();
        return true;
    }
    void skip_space() noexcept {
        while (p_ != end_ && (BYTE_CLASS[static_cast<unsigned char>(*p_)] & SPACE) != 0)
            ++p_;
    }
    bool literal(std::string_view word, std::string_view text) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        walk_.scalar(text);
        return true;
    }
    bool number() {
        const char* const start = p_;
        const auto digits = [&] {
            const char* const from = p_;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
            return p_ != from;
        };
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ != end_ && *p_ == '0') {
            ++p_;
        } else if (!digits()) {
            return false;
        }
        bool fraction = false;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            fraction = true;
            if (!digits()) return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
        }
        std::string_view text(start, static_cast<std::size_t>(p_ - start));
        // The parser reads "-0" as the integer 0; every other number keeps its written form (an integer within 64
        // bits is written back alike, a larger one or another number is handed over as written).
        if (text == "-0") text = "0";
        if (fraction && decimal_point_ != '.' && !overflows_double(text)) {
            scratch_.assign(text);
            std::ranges::replace(scratch_, '.', decimal_point_);
            text = scratch_;
        }
        walk_.scalar(text);
        return true;
    }

    // A string from its opening quote on: a view into the text, or into scratch_ when it holds escapes.
    bool string(std::string_view& out) {
        const char* const start = ++p_;
        skip_plain();
        if (p_ == end_) return false;
        if (*p_ == '"') {
            out = std::string_view(start, static_cast<std::size_t>(p_++ - start));
            return true;
        }
        // Escapes, control characters or bytes beyond ASCII, which must be UTF-8: the text is copied as it is
        // decoded.
        scratch_.assign(start, p_);
        for (;;) {
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') break;
            if (c == '\\') {
                ++p_;
                if (!escape()) return false;
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                scratch_ += *p_++;
            } else {
                const std::string_view rest(p_, end_);
                const auto sequence = mpc_packed::utf8_sequence_at(rest, 0);
                if (!sequence.valid) return false;
                scratch_.append(rest.substr(0, sequence.length));
                p_ += sequence.length;
            }
        }
        ++p_;
        out = scratch_;
        return true;
    }
    // An escape after its backslash, decoded into scratch_.
    bool escape() {
        if (p_ == end_) return false;
        switch (*p_++) {
            case '"':
                scratch_ += '"';
                return true;
            case '\\':
                scratch_ += '\\';
                return true;
            case '/':
                scratch_ += '/';
                return true;
            case 'b':
                scratch_ += '\b';
                return true;
            case 'f':
                scratch_ += '\f';
                return true;
            case 'n':
                scratch_ += '\n';
                return true;
            case 'r':
                scratch_ += '\r';
                return true;
            case 't':
                scratch_ += '\t';
                return true;
            case 'u':
                break;
            default:
                return false;
        }
        char32_t unit = 0;
        if (!hex4(unit) || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate needs the low one right after it.
            char32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        mpc_packed::append_utf8(scratch_, unit);
        return true;
    }
    bool hex4(char32_t& unit) {
        if (end_ - p_ < 4) return false;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            unit = unit << 4 | static_cast<char32_t>(digit);
        }
        return true;
    }

    // Moves past the bytes a string holds as they are.
    void skip_plain() noexcept {
        if constexpr (std::endian::native == std::endian::little) {
            // Eight bytes at a time: the lowest byte that is no plain byte is the first.
            constexpr std::uint64_t ONES = 0x0101010101010101, HIGH = 0x8080808080808080;
            while (end_ - p_ >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p_, 8);
                const auto zero_byte = [&](std::uint64_t x) { return (x - ONES) & ~x & HIGH; };
                const std::uint64_t stops = zero_byte(w ^ (ONES * '"')) | zero_byte(w ^ (ONES * '\\')) |
                                            ((w - ONES * 0x20) & ~w & HIGH) | (w & HIGH);
                if (stops != 0) {
                    p_ += std::countr_zero(stops) / 8;
                    return;
                }
                p_ += 8;
            }
        }
        while (p_ != end_ && (BYTE_CLASS[static_cast<unsigned char>(*p_)] & PLAIN) != 0)
            ++p_;
    }

    // What a byte can be: PLAIN, a byte a string holds as it is (ASCII but the quote, the backslash and control
    // characters), or SPACE, white space between tokens.
    static constexpr std::uint8_t PLAIN = 1, SPACE = 2;
    static constexpr auto BYTE_CLASS = [] {
        std::array<std::uint8_t, 256> classes{};
        for (std::size_t c = 0x20; c < 0x80; ++c)
            classes[c] = c != '"' && c != '\\' ? PLAIN : 0;
        for (const char c : {' ', '\t', '\n', '\r'})
            classes[static_cast<unsigned char>(c)] |= SPACE;
        return classes;
    }();

    const char* p_;
    const char* end_;
    Walk& walk_;
    std::string nesting_;  // the opening brackets of the open objects and arrays, innermost last
    std::string scratch_;
    char decimal_point_ = '.';
};

// ---------------------------------------------------------------------------------------------------------------
// nlohmann's parser

// nlohmann reads a number that a double cannot hold (an integer of a thousand digits, 1e999) as a parse error,
// "number overflow". Such a number is still well-formed JSON, and an integer member value keeps its digits, so a
// document that fails this way is parsed a second time through NumberRewriter: every number too large for a
// double is handed to the parser as "0" followed by blanks up to its length (so every byte offset stays the
// same), and the walk puts the number's own text back in its place. Up to the number that stopped the first pass
// both passes see the same document, so the second skips the candidates the first already gave out. The second
// pass costs only documents that hold such numbers; all others are parsed once, straight from their bytes.
class NumberRewriter {
public:
    explicit NumberRewriter(std::string_view text) noexcept : text_(text) {}

    // The byte at `pos`, rewritten; asked for every position once and in order, as the parser reads them.
    char at(std::size_t pos) {
        if (pos < token_end_) return rewriting_ ? ' ' : text_[pos];
        const char c = text_[pos];
        if (in_string_) {
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                in_string_ = false;
            }
        } else if (c == '"') {
            in_string_ = true;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            return number_at(pos);
        }
        return c;
    }

    // The numbers rewritten so far, in document order: the number's ordinal among all numbers of the document
    // (from 0) and its text.
    std::vector<std::pair<std::uint64_t, std::string_view>> rewritten;

private:
    char number_at(std::size_t pos) {
        constexpr std::string_view NUMBER_CHARS = "0123456789+-.eE";
        token_end_ = pos + 1;
        while (token_end_ < text_.size() && NUMBER_CHARS.find(text_[token_end_]) != std::string_view::npos)
            ++token_end_;
        const std::string_view token = text_.substr(pos, token_end_ - pos);
        rewriting_ = overflows_double(token);
        if (rewriting_) rewritten.emplace_back(numbers_, token);
        ++numbers_;
        return rewriting_ ? '0' : text_[pos];
    }

    std::string_view text_;
    bool in_string_ = false;
    bool escaped_ = false;
    std::size_t token_end_ = 0;  // the end of the last number met
    bool rewriting_ = false;     // that number is handed over as "0" and blanks
    std::uint64_t numbers_ = 0;
};

// The parser's input iterator over a NumberRewriter.
class RewrittenBytes {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    RewrittenBytes() = default;
    RewrittenBytes(NumberRewriter& rewriter, std::size_t pos) noexcept : rewriter_(&rewriter), pos_(pos) {}
    char operator*() const { return rewriter_->at(pos_); }
    RewrittenBytes& operator++() noexcept {
        ++pos_;
        return *this;
    }
    RewrittenBytes operator++(int) noexcept {
        RewrittenBytes before = *this;
        ++pos_;
        return before;
    }
    friend bool operator==(const RewrittenBytes& a, const RewrittenBytes& b) noexcept { return a.pos_ == b.pos_; }

private:
    NumberRewriter* rewriter_ = nullptr;
    std::size_t pos_ = 0;
};

// nlohmann's SAX events, handed to a Walk.
class ParserEvents final : public nlohmann::json_sax<nlohmann::json> {
public:
    // `rewritten`: the numbers a NumberRewriter replaced, to be put back.
    explicit ParserEvents(Walk& walk, const NumberRewriter* rewritten = nullptr) : walk_(walk), rewritten_(rewritten) {}

    bool null() override { return scalar(""); }
    bool boolean(bool value) override { return scalar(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return integer(value); }
    bool number_unsigned(number_unsigned_t value) override { return integer(value); }
    bool number_float(number_float_t, const string_t& raw) override {
        // Integers beyond 64 bits arrive here with their exact digits; other numbers keep their written form,
        // which holds a point or an exponent and so is never a designation.
        return number(raw);
    }
    bool binary(binary_t&) override { return scalar(OBJECT_TEXT); }
    bool string(string_t& value) override {
        walk_.string(value);
        return true;
    }
    bool start_object(std::size_t) override { return walk_.start_object(); }
    bool key(string_t& value) override {
        walk_.key(value);
        return true;
    }
    bool end_object() override {
        walk_.end_object();
        return true;
    }
    bool start_array(std::size_t) override { return walk_.start_array(); }
    bool end_array() override {
        walk_.end_array();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        error_position_ = position;
        overflow_ = error.id == NUMBER_OVERFLOW;
        // nlohmann's text starts with its own tag, "[json.exception.parse_error.101] parse error at line 1, ...".
        std::string_view text = error.what();
        if (text.starts_with('[')) text.remove_prefix(std::min(text.size(), text.find("] ") + 2));
        error_ = std::string(text);
        return false;
    }

    [[nodiscard]] const std::optional<std::string>& error() const noexcept { return error_; }
    [[nodiscard]] std::size_t error_position() const noexcept { return error_position_; }
    // The parse failed on a number too large for a double.
    [[nodiscard]] bool overflow() const noexcept { return overflow_; }

private:
    bool scalar(std::string_view text) {
        walk_.scalar(text);
        return true;
    }
    template <typename Integer>
    bool integer(Integer value) {
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
        return number(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    // A number: its text, or the text it had before NumberRewriter replaced it.
    bool number(std::string_view text) {
        const std::uint64_t ordinal = numbers_++;
        if (rewritten_ != nullptr && next_rewritten_ < rewritten_->rewritten.size() &&
            rewritten_->rewritten[next_rewritten_].first == ordinal) {
            text = rewritten_->rewritten[next_rewritten_++].second;
        }
        return scalar(text);
    }

    // nlohmann's error id for "number overflow".
    static constexpr int NUMBER_OVERFLOW = 406;

    Walk& walk_;
    const NumberRewriter* rewritten_;
    std::uint64_t numbers_ = 0;
    std::size_t next_rewritten_ = 0;
    bool overflow_ = false;
    std::optional<std::string> error_;
    std::size_t error_position_ = 0;
};

// The byte offset where a JSON text first nests deeper than `limit` (brackets inside strings do not count), or
// its size. Only asked after the parser has given up on the depth, which it reports without a position.
std::size_t offset_beyond_depth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return text.size();
}

// A file's bytes after its byte-order mark.
std::string_view without_bom(std::string_view file_bytes) noexcept {
    return file_bytes.starts_with(mpc_packed::UTF8_BOM) ? file_bytes.substr(mpc_packed::UTF8_BOM.size()) : file_bytes;
}

// The UTF-8 check and nlohmann's reading of a whole document; `skip` candidates were given out by an earlier
// reading.
void parse(std::string_view file_bytes, const std::string& file_name, detail::CandidateSink& sink, std::uint64_t skip) {
    const std::string_view bytes = without_bom(file_bytes);
    const std::size_t bom = file_bytes.size() - bytes.size();
    if (const std::size_t bad = mpc_packed::first_invalid_utf8(bytes); bad != std::string_view::npos) {
        throw ImportError(ImportError::Kind::invalid_utf8, file_name, detail::line_of(bytes, bad), bom + bad, {});
    }
    Walk first_walk(sink, skip);
    ParserEvents first(first_walk);
    if (nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &first, nlohmann::json::input_format_t::json,
                                  /*strict=*/true)) {
        return;
    }
    std::optional<NumberRewriter> rewriter;
    std::optional<Walk> second_walk;
    std::optional<ParserEvents> second;
    if (first.overflow()) {
        rewriter.emplace(bytes);
        second_walk.emplace(sink, std::max(skip, first_walk.emitted()));
        second.emplace(*second_walk, &*rewriter);
        if (nlohmann::json::sax_parse(RewrittenBytes(*rewriter, 0), RewrittenBytes(*rewriter, bytes.size()), &*second,
                                      nlohmann::json::input_format_t::json, /*strict=*/true)) {
            return;
        }
    }
    const Walk& walk = second_walk ? *second_walk : first_walk;
    const ParserEvents& events = second ? *second : first;
    if (walk.too_deep()) {
        const std::size_t where = offset_beyond_depth(bytes, MAX_DOCUMENT_DEPTH);
        throw ImportError(ImportError::Kind::too_deep, file_name, detail::line_of(bytes, where), bom + where, {});
    }
    const std::size_t position = std::min(events.error_position(), bytes.size());
    throw ImportError(ImportError::Kind::invalid_json, file_name, detail::line_of(bytes, position), bom + position,
                      events.error().value_or("syntax error"));
}

}  // namespace

std::vector<std::string> read_json_candidates(const std::filesystem::path& path) {
    return detail::read_file(path, [&](const FileBytes& file) {
        detail::CollectingSink sink;
        detail::json_candidates(file.bytes(), detail::display_name(path), sink);
        return std::move(sink.items);
    });
}

std::vector<std::string> read_json_designations(const std::filesystem::path& path) {
    return unique_preserve(read_json_candidates(path));
}

void json_candidates(std::string_view file_bytes, const std::string& file_name, CandidateSink& sink) {
    Walk walk(sink);
    if (Scanner(without_bom(file_bytes), walk).document()) return;
    // What the scanner gave out before it stopped is what the parser's reading gives first.
    parse(file_bytes, file_name, sink, walk.emitted());
}

bool scanned_json_candidates(std::string_view file_bytes, CandidateSink& sink) {
    Walk walk(sink);
    return Scanner(without_bom(file_bytes), walk).document();
}

void parsed_json_candidates(std::string_view file_bytes, const std::string& file_name, CandidateSink& sink) {
    parse(file_bytes, file_name, sink, 0);
}

}  // namespace mpc_io::detail
