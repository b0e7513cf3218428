// JSON documents: a walk over the value tree in document order, without building the tree.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <span>

#include <nlohmann/json.hpp>

#include "detail/import.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {
namespace {

// Text forms of member values that can never be designations.
constexpr std::string_view ARRAY_TEXT = "[…]";
constexpr std::string_view OBJECT_TEXT = "{…}";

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

// The walk as SAX events. An object's own designation is known only at its end, so what its members give is
// held back until then and dropped when the object's record names a designation.
class Walk final : public nlohmann::json_sax<nlohmann::json> {
public:
    // `rewritten`: the numbers a NumberRewriter replaced, to be put back; `skip`: how many candidates an
    // earlier pass over the same document already gave out.
    explicit Walk(detail::CandidateSink& out, const NumberRewriter* rewritten = nullptr, std::uint64_t skip = 0)
        : out_(out), rewritten_(rewritten), skip_(skip) {}

    bool null() override { return member_value(""); }
    bool boolean(bool value) override { return member_value(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return integer(value); }
    bool number_unsigned(number_unsigned_t value) override { return integer(value); }
    bool number_float(number_float_t, const string_t& raw) override {
        // Integers beyond 64 bits arrive here with their exact digits; other numbers keep their written form,
        // which holds a point or an exponent and so is never a designation.
        return number(raw);
    }
    bool binary(binary_t&) override { return member_value(OBJECT_TEXT); }
    bool string(string_t& value) override {
        // A string beyond the longest candidate the import considers is kept only that far: it stays rejected,
        // and its copies in the record and among held candidates stay small.
        if (value.size() > MAX_CANDIDATE_BYTES) value.resize(MAX_CANDIDATE_BYTES + 1);
        member_value(value);
        emit(value);
        return true;
    }
    bool start_object(std::size_t) override { return enter(OBJECT_TEXT, true); }
    bool key(string_t& value) override {
        key_ = value;
        return true;
    }
    bool end_object() override {
        // The frame stays in place for the next object at its depth; emit() only reaches the frames below it.
        const Frame& frame = frames_[--depth_];
        entries_.clear();
        for (const auto& [name, value] : frame.record.items())
            entries_.push_back({name, value});
        const std::string designation = row_designation(entries_);
        if (!designation.empty()) {
            emit(designation);
        } else {
            for (const std::string& candidate : frame.held.items())
                emit(candidate);
        }
        return true;
    }
    bool start_array(std::size_t) override { return enter(ARRAY_TEXT, false); }
    bool end_array() override {
        --depth_;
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
    [[nodiscard]] bool too_deep() const noexcept { return too_deep_; }
    // The parse failed on a number too large for a double.
    [[nodiscard]] bool overflow() const noexcept { return overflow_; }
    // Candidates given out so far.
    [[nodiscard]] std::uint64_t emitted() const noexcept { return emitted_; }

private:
    // A list whose elements outlive clear(), so that the strings of a million records reuse their storage
    // instead of being made and freed for every record.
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

    struct Frame {
        bool is_object = false;
        ReusedList<std::pair<std::string, std::string>> record;  // for objects: member key and value text
        ReusedList<std::string> held;                            // for objects: candidates of the members
    };

    // A scalar member value goes into its object's record; met by the walk itself it adds nothing.
    bool member_value(std::string_view text) {
        if (depth_ > 0 && frames_[depth_ - 1].is_object) {
            auto& [name, value] = frames_[depth_ - 1].record.next();
            name = key_;
            value = text;
        }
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
        return member_value(text);
    }
    // An object or array starts: it is a member value of its parent object, and nesting has a limit.
    bool enter(std::string_view text, bool is_object) {
        if (depth_ >= MAX_DOCUMENT_DEPTH) {
            too_deep_ = true;
            return false;
        }
        member_value(text);
        if (depth_ == frames_.size()) frames_.emplace_back();
        Frame& frame = frames_[depth_++];
        frame.is_object = is_object;
        frame.record.clear();
        frame.held.clear();
        return true;
    }
    // A candidate goes to the innermost object that is still open, or out when there is none.
    void emit(std::string_view candidate) {
        for (std::size_t i = depth_; i-- > 0;) {
            if (frames_[i].is_object) {
                frames_[i].held.next() = candidate;
                return;
            }
        }
        ++emitted_;
        if (emitted_ > skip_) out_.add(candidate);
    }

    // nlohmann's error id for "number overflow".
    static constexpr int NUMBER_OVERFLOW = 406;

    detail::CandidateSink& out_;
    const NumberRewriter* rewritten_;
    std::uint64_t skip_;
    std::uint64_t emitted_ = 0;
    std::uint64_t numbers_ = 0;
    std::size_t next_rewritten_ = 0;
    bool overflow_ = false;
    std::vector<Frame> frames_;  // the open objects and arrays are the first depth_ of them
    std::size_t depth_ = 0;
    std::vector<RecordEntry> entries_;  // the record of the object that ends, as row_designation reads it
    std::string key_;
    std::optional<std::string> error_;
    std::size_t error_position_ = 0;
    bool too_deep_ = false;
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

namespace detail {

void json_candidates(std::string_view file_bytes, const std::string& file_name, CandidateSink& sink) {
    const std::string_view bytes =
        file_bytes.starts_with(mpc_packed::UTF8_BOM) ? file_bytes.substr(mpc_packed::UTF8_BOM.size()) : file_bytes;
    const std::size_t bom = file_bytes.size() - bytes.size();
    if (const std::size_t bad = mpc_packed::first_invalid_utf8(bytes); bad != std::string_view::npos) {
        throw ImportError(ImportError::Kind::invalid_utf8, file_name, line_of(bytes, bad), bom + bad, {});
    }
    Walk first(sink);
    if (nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &first, nlohmann::json::input_format_t::json,
                                  /*strict=*/true)) {
        return;
    }
    std::optional<NumberRewriter> rewriter;
    std::optional<Walk> second;
    if (first.overflow()) {
        rewriter.emplace(bytes);
        second.emplace(sink, &*rewriter, first.emitted());
        if (nlohmann::json::sax_parse(RewrittenBytes(*rewriter, 0), RewrittenBytes(*rewriter, bytes.size()), &*second,
                                      nlohmann::json::input_format_t::json, /*strict=*/true)) {
            return;
        }
    }
    const Walk& walk = second ? *second : first;
    if (walk.too_deep()) {
        const std::size_t where = offset_beyond_depth(bytes, MAX_DOCUMENT_DEPTH);
        throw ImportError(ImportError::Kind::too_deep, file_name, line_of(bytes, where), bom + where, {});
    }
    const std::size_t position = std::min(walk.error_position(), bytes.size());
    throw ImportError(ImportError::Kind::invalid_json, file_name, line_of(bytes, position), bom + position,
                      walk.error().value_or("syntax error"));
}

}  // namespace detail
}  // namespace mpc_io
