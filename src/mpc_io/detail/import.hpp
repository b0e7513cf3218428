// The machinery the readers share: lines over a file's raw bytes, candidate sinks and the recognition cache.
// Readers stream: they never hold a string per line, so a file of tens of millions of lines costs its bytes
// and the distinct designations in it, nothing more.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mpc_io/io.hpp"

namespace mpc_io::detail {

// Walks the lines of a text at the eleven line boundaries. The text may hold ill-formed UTF-8: every boundary
// is either ASCII or a well-formed sequence, so splitting first and decoding each line afterwards gives the
// same lines as decoding the whole text first.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) noexcept : text_(text) {}

    // The next line, without its boundary; false at the end.
    bool next(std::string_view& line) noexcept;
    // The byte offset where the next line starts.
    [[nodiscard]] std::size_t offset() const noexcept { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// `raw` as valid UTF-8: `raw` itself when it is, otherwise its lenient decoding, written into `scratch`.
std::string_view lenient(std::string_view raw, std::string& scratch);

// The first `max_chars` characters of the lenient decoding of `bytes`, with CR LF and lone CR turned into LF.
std::string decoded_prefix(std::string_view bytes, std::size_t max_chars);

// The lines of raw bytes that are not blank, decoded leniently one at a time. A view it hands out lives until
// the next call.
class NonBlankLines {
public:
    explicit NonBlankLines(std::string_view bytes) noexcept : cursor_(bytes) {}
    bool next(std::string_view& line);

private:
    LineCursor cursor_;
    std::string scratch_;
};

// Receives a reader's candidates one at a time, in reading order.
class CandidateSink {
public:
    virtual void add(std::string_view candidate) = 0;

protected:
    ~CandidateSink() = default;
};

// Keeps every candidate.
class CollectingSink final : public CandidateSink {
public:
    void add(std::string_view candidate) override { items.emplace_back(candidate); }
    std::vector<std::string> items;
};

// An open-addressing table from distinct texts to a value, in order of insertion.
template <typename Value>
class TextTable {
public:
    struct Entry {
        std::string text;
        Value value;
    };
    // The entry of `text`, made with `make(text)` when it is new; `inserted` tells which happened. The reference
    // lives until the next insertion.
    template <typename Make>
    Entry& find_or_insert(std::string_view text, Make&& make, bool& inserted) {
        if (2 * (entries_.size() + 1) > slots_.size()) grow();
        const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        for (; slots_[i].index_plus_one != 0; i = (i + 1) & mask) {
            if (slots_[i].hash == hash) {
                Entry& entry = entries_[slots_[i].index_plus_one - 1];
                if (entry.text == text) {
                    inserted = false;
                    return entry;
                }
            }
        }
        entries_.push_back(Entry{std::string(text), make(text)});
        slots_[i] = {hash, static_cast<std::uint32_t>(entries_.size())};
        inserted = true;
        return entries_.back();
    }
    [[nodiscard]] const std::vector<Entry>& entries() const noexcept { return entries_; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index_plus_one = 0;  // 0 marks a free slot
    };
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index_plus_one == 0) continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].index_plus_one != 0)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
};

// The normal form of `text`: `text` itself when it already is one (the common case, no copy), otherwise
// written into `scratch`.
std::string_view normal_form(std::string_view text, std::string& scratch);

// Decides once per distinct normal form whether a text is a recognised designation.
class Recognizer {
public:
    struct Facts {
        bool recognized = false;
        bool counted = false;  // already counted by the import report
    };
    // The facts of the normal form `normal` (which must be non-empty and normal).
    Facts& facts(std::string_view normal);
    // is_recognized_designation, cached.
    bool recognized(std::string_view text);

private:
    TextTable<Facts> table_;
    std::string scratch_;
};

// The header of the non-blank lines of raw bytes, and its line.
struct HeaderScan {
    std::optional<TableHeader> header;
    std::string header_line;
};
HeaderScan scan_for_header(std::string_view bytes);
// "ades_table" or "table" for a scanned header (or its absence).
std::string_view header_format_key(const HeaderScan& scan);

// The readers over a file's bytes (without byte-order mark), each giving its candidates to a sink.
void delimited_candidates(std::string_view bytes, const HeaderScan& scan, CandidateSink& sink,
                          std::uint64_t* rows_read = nullptr);
struct TextScan {
    std::uint64_t non_blank_lines = 0;
    bool any_observation = false;  // extract_from_obs80_line gave a designation for some line
};
TextScan text_candidates(std::string_view bytes, CandidateSink& sink, Recognizer& recognizer);
std::uint64_t obs80_candidates(std::string_view bytes, CandidateSink& sink, Recognizer& recognizer);
void json_candidates(std::string_view file_bytes, const std::string& file_name, CandidateSink& sink);
void xml_candidates(std::string_view file_bytes, const std::string& file_name, CandidateSink& sink);

// extract_from_obs80_line with a shared recognition cache.
std::optional<std::string_view> extract_designation(std::string_view line, Recognizer& recognizer);

// The file name as a text for messages: its bytes decoded leniently.
std::string display_name(const std::filesystem::path& path);
// The line (from 1) on which byte `offset` of `bytes` stands.
std::uint64_t line_of(std::string_view bytes, std::size_t offset);
// Throws ImportError when `bytes` is not UTF-8; `bom` counts the bytes dropped before `bytes`.
void require_utf8(std::string_view bytes, std::size_t bom, const std::filesystem::path& path);

}  // namespace mpc_io::detail
