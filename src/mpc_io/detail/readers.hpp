// The readers over a file's bytes, each giving its candidates to a sink, and what they share: reading a named
// file once, the sharing of a large text among threads, the header scan of tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "candidate_sink.hpp"
#include "document_reader.hpp"
#include "line_cursor.hpp"
#include "mpc_io/io.hpp"
#include "recognition_cache.hpp"
#include "table_reader.hpp"
#include "text_reader.hpp"

namespace mpc_io::detail {

// How a mapped file read as OBS80 lines or plain text is shared among threads: in pieces of `piece_bytes` that end
// at line ends, read by `threads` threads. 0 for both when the file is read in one go.
struct LineSharing {
    std::size_t piece_bytes = 0;
    unsigned threads = 0;
};
// The sharing for a text of `size` bytes: none below a few MiB or on one core, otherwise a few pieces a thread;
// what a SharedLineReading set for the current thread, whatever the size.
LineSharing line_sharing(std::size_t size) noexcept;
// Forces the reading in pieces onto any file for the current thread (tests read small files that way).
class SharedLineReading {
public:
    SharedLineReading(std::size_t piece_bytes, unsigned threads) noexcept;
    ~SharedLineReading();
    SharedLineReading(const SharedLineReading&) = delete;
    SharedLineReading& operator=(const SharedLineReading&) = delete;

private:
    LineSharing previous_;
};
// `text` in consecutive pieces of about `piece_bytes` each, cut only after an LF or after a CR that no LF follows,
// so that every piece holds whole lines and the lines of the pieces are the lines of the text.
std::vector<std::string_view> pieces_at_line_ends(std::string_view text, std::size_t piece_bytes);

// The file name as a text for messages: its bytes decoded leniently.
std::string display_name(const std::filesystem::path& path);

// Reads the file at `path` once and returns what `read` makes of its FileBytes. Whatever `read` gives or
// throws is replaced by ImportError (changed) when the file changed meanwhile, since the bytes were then not
// the file's; a reader's TooManyCandidates becomes ImportError (too_large). Every reader of a named file goes
// through here, so that neither a changed file nor an internal exception type reaches a caller.
template <typename Read>
auto read_file(const std::filesystem::path& path, Read&& read) {
    const FileBytes file(path);
    try {
        auto result = read(file);
        file.require_unchanged(path);
        return result;
    } catch (const TooManyCandidates&) {
        file.require_unchanged(path);
        throw ImportError(ImportError::Kind::too_large, display_name(path), 0, 0,
                          std::to_string(distinct_bytes_ceiling() >> 20) + " MiB");
    } catch (...) {
        file.require_unchanged(path);
        throw;
    }
}

// The header of the non-blank lines of raw bytes, and its line.
struct HeaderScan {
    std::optional<TableHeader> header;
    std::string header_line;
};
HeaderScan scan_for_header(std::string_view bytes);
// The same, every non-blank line looked at: what scan_for_header's shortcut must give.
HeaderScan scan_for_header_line_by_line(std::string_view bytes);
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
// The two readings json_candidates chooses from, for the tests that compare them: its own scanner (false when it
// refuses the document, after giving out what came before the fault), and nlohmann's parser alone, which reads
// every document the scanner refuses.
bool scanned_json_candidates(std::string_view file_bytes, CandidateSink& sink);
void parsed_json_candidates(std::string_view file_bytes, const std::string& file_name, CandidateSink& sink);
void xml_candidates(std::string_view file_bytes, const std::string& file_name, CandidateSink& sink);

// The two XML readers xml_candidates combines. The quick one reads the usual document (UTF-8, no document type,
// ASCII names, the predefined entities) and gives what expat would; it returns false where it is not sure, with
// `given` counting the candidates it gave before that point, which are expat's first ones too.
bool quick_xml_candidates(std::string_view file_bytes, CandidateSink& sink, std::uint64_t& given);
void expat_xml_candidates(std::string_view file_bytes, const std::string& file_name, CandidateSink& sink);
// True when the local name of an XML element is one of XML_DESIGNATION_ELEMENTS in any case.
bool is_xml_designation_element(std::string_view local) noexcept;

// extract_from_obs80_line with a shared recognition cache; `ascii` tells whether `line` holds ASCII bytes only.
// The designation is a view into `line`, except under the extended rules for the record of a numbered comet's
// fragment, whose number and letters stand apart: their designation is written to `made` and viewed there.
std::optional<std::string_view> extract_designation(std::string_view line, bool ascii, Recognizer& recognizer,
                                                    std::string& made);

// How many of the bytes are `c`.
std::uint64_t count_byte(std::string_view bytes, char c) noexcept;

// The line (from 1) on which byte `offset` of `bytes` stands.
std::uint64_t line_of(std::string_view bytes, std::size_t offset);
// Throws ImportError when `bytes` is not UTF-8; `bom` counts the bytes dropped before `bytes`.
void require_utf8(std::string_view bytes, std::size_t bom, const std::filesystem::path& path);

// The candidates a file's reader gives, before normalisation and recognition, with the reader's format key and
// rows: the reader an import of the file chooses by its name and content.
struct CandidateRead {
    std::vector<std::string> candidates;
    std::string format_key;
    std::uint64_t rows_read = 0;
};
CandidateRead read_candidates_for_report(const std::filesystem::path& path);

}  // namespace mpc_io::detail
