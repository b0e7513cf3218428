// JSON documents: a walk over the value tree in document order, without building the tree.
#include <nlohmann/json.hpp>

#include "mpc_io/detail/import.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {
namespace {

// Text forms of member values that can never be designations.
constexpr std::string_view ARRAY_TEXT = "[…]";
constexpr std::string_view OBJECT_TEXT = "{…}";

// The walk as SAX events. An object's own designation is known only at its end, so what its members give is
// held back until then and dropped when the object's record names a designation.
class Walk final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit Walk(detail::CandidateSink& out) : out_(out) {}

    bool null() override { return member_value(""); }
    bool boolean(bool value) override { return member_value(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return member_value(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return member_value(std::to_string(value)); }
    bool number_float(number_float_t, const string_t& raw) override {
        // Integers beyond 64 bits arrive here with their exact digits; other numbers keep their written form,
        // which holds a point or an exponent and so is never a designation.
        return member_value(raw);
    }
    bool binary(binary_t&) override { return member_value(std::string(OBJECT_TEXT)); }
    bool string(string_t& value) override {
        // A string beyond the longest candidate the import considers is kept only that far: it stays rejected,
        // and its copies in the record and among held candidates stay small.
        if (value.size() > MAX_CANDIDATE_BYTES) value.resize(MAX_CANDIDATE_BYTES + 1);
        if (!frames_.empty() && frames_.back().is_object) frames_.back().record.emplace_back(key_, value);
        emit(value);
        return true;
    }
    bool start_object(std::size_t) override {
        if (!enter(std::string(OBJECT_TEXT))) return false;
        frames_.push_back(Frame{true, {}, {}});
        return true;
    }
    bool key(string_t& value) override {
        key_ = value;
        return true;
    }
    bool end_object() override {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        std::vector<RecordEntry> record;
        record.reserve(frame.record.size());
        for (const auto& [name, value] : frame.record)
            record.push_back({name, value});
        const std::string designation = row_designation(record);
        if (!designation.empty()) {
            emit(designation);
        } else {
            for (const std::string& candidate : frame.held)
                emit(candidate);
        }
        return true;
    }
    bool start_array(std::size_t) override {
        if (!enter(std::string(ARRAY_TEXT))) return false;
        frames_.push_back(Frame{false, {}, {}});
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        error_position_ = position;
        // nlohmann's text starts with its own tag, "[json.exception.parse_error.101] parse error at line 1, ...".
        std::string_view text = error.what();
        if (text.starts_with('[')) text.remove_prefix(std::min(text.size(), text.find("] ") + 2));
        error_ = std::string(text);
        return false;
    }

    [[nodiscard]] const std::optional<std::string>& error() const noexcept { return error_; }
    [[nodiscard]] std::size_t error_position() const noexcept { return error_position_; }
    [[nodiscard]] bool too_deep() const noexcept { return too_deep_; }

private:
    struct Frame {
        bool is_object;
        std::vector<std::pair<std::string, std::string>> record;  // for objects: member key and value text
        std::vector<std::string> held;                            // for objects: candidates of the members
    };

    // A scalar member value goes into its object's record; met by the walk itself it adds nothing.
    bool member_value(std::string text) {
        if (!frames_.empty() && frames_.back().is_object) frames_.back().record.emplace_back(key_, std::move(text));
        return true;
    }
    // An object or array starts: it is a member value of its parent object, and nesting has a limit.
    bool enter(std::string text) {
        if (frames_.size() >= MAX_DOCUMENT_DEPTH) {
            too_deep_ = true;
            return false;
        }
        return member_value(std::move(text));
    }
    // A candidate goes to the innermost object that is still open, or out when there is none.
    void emit(std::string_view candidate) {
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            if (it->is_object) {
                it->held.emplace_back(candidate);
                return;
            }
        }
        out_.add(candidate);
    }

    detail::CandidateSink& out_;
    std::vector<Frame> frames_;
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
    const std::string_view bytes = file_bytes.starts_with("\xEF\xBB\xBF") ? file_bytes.substr(3) : file_bytes;
    const std::size_t bom = file_bytes.size() - bytes.size();
    if (const std::size_t bad = mpc_packed::first_invalid_utf8(bytes); bad != std::string_view::npos) {
        throw ImportError(ImportError::Kind::invalid_utf8, file_name, line_of(bytes, bad), bom + bad, {});
    }
    Walk walk(sink);
    const bool ok = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &walk, nlohmann::json::input_format_t::json,
                                              /*strict=*/true);
    if (ok) return;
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
