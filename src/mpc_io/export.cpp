// The result files: tab-separated text, CSV, JSON, XML, an HTML table under .xls, and an ODS package.
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <variant>

#include "detail/compression_libraries.hpp"
#include "detail/cores.hpp"
#include "detail/formats.hpp"
#include "detail/zip.hpp"
#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {
namespace {

using mpc_packed::UTF8_BOM;

// Appends `text`, each byte for which `special` holds handed to `escape(out, text, at)`, which appends its
// replacement and returns the index of the last byte it consumed; the runs between are appended whole.
template <typename Special, typename Escape>
void append_escaping(std::string& out, std::string_view text, const Special& special, Escape&& escape) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!special[static_cast<unsigned char>(text[i])]) continue;
        out.append(text.data() + run, i - run);
        i = escape(out, text, i);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

// A table of the bytes that `is_special` picks.
template <typename Predicate>
constexpr std::array<bool, 256> byte_table(Predicate is_special) {
    std::array<bool, 256> table{};
    for (unsigned c = 0; c < 256; ++c)
        table[c] = is_special(c);
    return table;
}

constexpr auto CSV_SPECIAL = byte_table([](unsigned c) { return c == ';' || c == '"' || c == '\r' || c == '\n'; });
constexpr auto JSON_SPECIAL = byte_table([](unsigned c) { return c < 0x20 || c == '"' || c == '\\'; });
constexpr auto MARKUP_SPECIAL = byte_table([](unsigned c) { return c == '&' || c == '<' || c == '>'; });
// The markup characters, the control characters XML cannot hold, and the lead byte of U+FFFE and U+FFFF.
constexpr auto XML_SPECIAL = byte_table([](unsigned c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == '&' || c == '<' || c == '>' || c == 0xEF;
});

// Whether a cell of `text` needs CSV quotes.
bool has_special(std::string_view text) noexcept {
    return std::any_of(text.begin(), text.end(), [](char c) { return CSV_SPECIAL[static_cast<unsigned char>(c)]; });
}

// The cell that stands in `out` from `at` on, quoted and its double quotes doubled when it holds ";", a double
// quote, CR or LF. Cells are appended before they are looked at: almost none needs quotes, and so almost none is
// copied twice.
void quote_csv_field(std::string& out, std::size_t at) {
    bool special = false;
#if defined(__GNUC__)
    // Sixteen bytes at a time, a long cell's last bytes in the block that ends with it: a cell is looked at far
    // more often than it needs quotes. The vector extension compiles to SSE2 on x86-64 and to plain code elsewhere.
    using Block = signed char __attribute__((vector_size(16)));
    constexpr Block INDEX = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const auto special_in = [&](std::size_t from, signed char skip) {
        Block block;
        std::memcpy(&block, out.data() + from, sizeof block);
        const Block hits = ((block == ';') | (block == '"') | (block == '\r') | (block == '\n')) & (INDEX >= skip);
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    };
    const std::size_t end = out.size();
    std::size_t i = at;
    // A cell shorter than a block was just written in small pieces, which a block read straight after would have
    // to wait for (the processor cannot forward several stores to one load): its bytes are looked at one by one.
    if (end - at >= 16) {
        for (; !special && i + 16 <= end; i += 16)
            special = special_in(i, 0);
        if (!special && i < end) {
            special = special_in(end - 16, static_cast<signed char>(i - (end - 16)));
            i = end;
        }
    }
    for (; !special && i < end; ++i)
        special = CSV_SPECIAL[static_cast<unsigned char>(out[i])];
#else
    special = has_special(std::string_view(out).substr(at));
#endif
    if (!special) return;
    const auto first = out.begin() + static_cast<std::ptrdiff_t>(at);
    const std::string text(first, out.end());
    out.resize(at);
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Whether a cell of the row that stands in `out` from `at` on, its cells joined by `separators` semicolons, needs
// quotes: whether the row holds a double quote, CR, LF or another semicolon. A row is looked at once, in blocks of
// sixteen bytes, after it is whole; almost no row needs quotes, and the rare one is made again cell by cell.
bool row_needs_quotes(const std::string& out, std::size_t at, std::size_t separators) {
#if defined(__GNUC__)
    const std::size_t end = out.size();
    // A block's lanes count at most one semicolon each: 1 KiB keeps them below the largest count a lane holds.
    if (end - at < 16 || end - at > 1024) return true;
    using Block = signed char __attribute__((vector_size(16)));
    constexpr Block INDEX = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Block semicolons = {}, others = {};
    const auto look_at = [&](std::size_t from, signed char skip) {
        Block block;
        std::memcpy(&block, out.data() + from, sizeof block);
        const Block counted = INDEX >= skip;
        semicolons -= (block == ';') & counted;
        others |= ((block == '"') | (block == '\r') | (block == '\n')) & counted;
    };
    std::size_t i = at;
    for (; i + 16 <= end; i += 16)
        look_at(i, 0);
    if (i < end) look_at(end - 16, static_cast<signed char>(i - (end - 16)));
    std::uint64_t halves[2];
    std::memcpy(halves, &others, sizeof halves);
    if ((halves[0] | halves[1]) != 0) return true;
    signed char lanes[16];
    std::memcpy(lanes, &semicolons, sizeof lanes);
    std::size_t count = 0;
    for (const signed char lane : lanes)
        count += static_cast<std::size_t>(lane);
    return count != separators;
#else
    (void)out, (void)at, (void)separators;
    return true;
#endif
}

// The cells of a result that its codes alone make (status, direction and object type, and the note where the
// message quotes no values), rendered once for each of the few combinations a table holds: a row then takes them
// whole instead of looking up and joining its words one by one. Only CSV rows are put together from them.
class VocabularyCells {
public:
    struct Words {
        std::string middle;  // status, direction and object type, joined by semicolons
        std::string note;
        bool plain = false;  // no cell of them needs CSV quotes
    };
    explicit VocabularyCells(Language lang) noexcept : lang_(lang) {}
    // The words of `result`, or nullptr for a result whose note quotes values or holds more notes than a key has
    // room for.
    const Words* of(const ConversionResult& result) {
        if (!result.quoted.empty() || result.notes.size() > 2) return nullptr;
        const auto byte = [](auto code) { return static_cast<std::uint64_t>(static_cast<std::uint8_t>(code)); };
        std::uint64_t key = byte(result.status.code()) | byte(result.direction.code()) << 8 |
                            byte(result.object_type.code()) << 16 | byte(result.message.code) << 24 |
                            byte(result.message.first) << 32 | byte(result.message.second) << 40;
        for (std::size_t n = 0; n < result.notes.size(); ++n)
            key |= (byte(result.notes[n]) + 1) << (48 + 8 * n);
        Slot& slot = slots_[(key * 0x9E3779B97F4A7C15ULL) >> (64 - SLOT_BITS)];
        if (!slot.used || slot.key != key) {
            slot.used = true;
            slot.key = key;
            Words& words = slot.words;
            words.middle.clear();
            words.note.clear();
            words.plain = true;
            for (std::size_t c = 1; c <= 3; ++c) {
                const std::size_t at = words.middle.size();
                if (c > 1) words.middle += ';';
                append_cell_text(words.middle, result, c, lang_);
                words.plain = words.plain && !has_special(std::string_view(words.middle).substr(at + (c > 1)));
            }
            append_cell_text(words.note, result, 5, lang_);
            words.plain = words.plain && !has_special(words.note);
        }
        return &slot.words;
    }

private:
    static constexpr unsigned SLOT_BITS = 5;
    struct Slot {
        bool used = false;
        std::uint64_t key = 0;
        Words words;
    };
    Language lang_;
    std::array<Slot, std::size_t{1} << SLOT_BITS> slots_;
};

// A JSON string: quotes and backslashes escaped, control characters as \b \t \n \f \r or \u00xx, everything
// else (non-ASCII too) as itself. This is the text nlohmann's dump(2, ' ', false) gives, written without
// building a document tree for a million rows.
void append_json_string(std::string& out, std::string_view text) {
    constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    append_escaping(out, text, JSON_SPECIAL, [&](std::string& to, std::string_view, std::size_t at) {
        const auto c = static_cast<unsigned char>(text[at]);
        switch (c) {
            case '"':
                to += "\\\"";
                break;
            case '\\':
                to += "\\\\";
                break;
            case '\b':
                to += "\\b";
                break;
            case '\t':
                to += "\\t";
                break;
            case '\n':
                to += "\\n";
                break;
            case '\f':
                to += "\\f";
                break;
            case '\r':
                to += "\\r";
                break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 0xF]};
                to.append(escaped, sizeof escaped);
            }
        }
        return at;
    });
    out += '"';
}

// "&", ">" and "<" as references.
std::string_view markup_reference(char c) {
    return c == '&' ? "&amp;" : c == '>' ? "&gt;" : "&lt;";
}

void append_escaped(std::string& out, std::string_view text) {
    append_escaping(out, text, MARKUP_SPECIAL, [](std::string& to, std::string_view from, std::size_t at) {
        to += markup_reference(from[at]);
        return at;
    });
}

// Markup-escaped text for an XML file. XML 1.0 cannot hold the control characters other than TAB, LF and CR,
// nor U+FFFE and U+FFFF, not even as references; each becomes U+FFFD, so that the file stays well-formed and
// every reader opens it.
void append_xml_text(std::string& out, std::string_view text) {
    append_escaping(out, text, XML_SPECIAL, [](std::string& to, std::string_view from, std::size_t at) {
        constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(from[i]); };
        const unsigned char c = byte(at);
        if (c == 0xEF) {
            if (at + 2 < from.size() && byte(at + 1) == 0xBF && (byte(at + 2) == 0xBE || byte(at + 2) == 0xBF)) {
                to += REPLACEMENT;
                return at + 2;
            }
            to += static_cast<char>(c);
        } else if (c < 0x20) {
            to += REPLACEMENT;
        } else {
            to += markup_reference(from[at]);
        }
        return at;
    });
}

// The formats. Each gives its bytes in three parts: `head(out)`, `row(out, r, append_cell, cell)` for
// each row and `tail(out, row_count)`, where `append_cell(to, row, column)` appends a cell's text to `to` and
// `cell` is a scratch text the row may use. A row depends on nothing but its own cells, so that the rows of a
// large file can be made in blocks, on two threads, and passed on in order.

// Tab-separated text with the platform's line ends and unquoted cells.
class TextFormat {
public:
    explicit TextFormat(const Columns& columns) : columns_(columns) {}
    void head(std::string& out) const {
        out += UTF8_BOM;
        append_tab_separated_row(
            out, columns_.size(), [&](std::string& to, std::size_t c) { to += columns_[c]; }, LINE_END);
    }
    template <typename AppendCell>
    void row(std::string& out, std::size_t r, AppendCell& append_cell, std::string&) const {
        append_tab_separated_row(
            out, columns_.size(), [&](std::string& to, std::size_t c) { append_cell(to, r, c); }, LINE_END);
    }
    void tail(std::string&, std::size_t) const {}

private:
    const Columns& columns_;
};

// CSV: ";" between the cells, CR LF after each line, a cell quoted where it must be.
class CsvFormat {
public:
    explicit CsvFormat(const Columns& columns) : columns_(columns) {}
    void head(std::string& out) const {
        out += UTF8_BOM;
        line(out, [&](std::size_t c) { out += columns_[c]; });
    }
    template <typename AppendCell>
    void row(std::string& out, std::size_t r, AppendCell& append_cell, std::string&) const {
        line(out, [&](std::size_t c) { append_cell(out, r, c); });
    }
    void tail(std::string&, std::size_t) const {}
    // row() for a result whose status, direction, object type and note stand in `words` (see VocabularyCells):
    // where no cell needs quotes, the row is put together from them; otherwise it is made as row() makes it.
    template <typename AppendCell>
    void result_row(std::string& out, const ConversionResult& result, const VocabularyCells::Words* words,
                    std::size_t r, AppendCell& append_cell) const {
        if (words != nullptr && words->plain && !has_special(result.input_text) && !has_special(result.output_text)) {
            const std::array<std::string_view, 4> cells{result.input_text, words->middle, result.output_text,
                                                        words->note};
            std::size_t size = 2 + cells.size() - 1;
            for (const std::string_view cell : cells)
                size += cell.size();
            // In one go: appended piece by piece, the ten pieces of a row cost more than making its cells. (The
            // size handed to the operation is not used: libstdc++ 12 hands it the grown capacity instead.)
            const std::size_t end = out.size() + size;
            out.resize_and_overwrite(end, [&](char* bytes, std::size_t) {
                char* at = bytes + end - size;
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    if (c > 0) *at++ = ';';
                    at = std::copy(cells[c].begin(), cells[c].end(), at);
                }
                *at++ = '\r';
                *at = '\n';
                return end;
            });
            return;
        }
        line(out, [&](std::size_t c) { append_cell(out, r, c); });
    }

private:
    template <typename AppendAt>
    void line(std::string& out, const AppendAt& append_at) const {
        const std::size_t at = out.size();
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            if (c > 0) out += ';';
            append_at(c);
        }
        if (!row_needs_quotes(out, at, columns_.size() - 1)) {
            out += "\r\n";
            return;
        }
        out.resize(at);
        line_quoting_each_cell(out, append_at);
    }
    // The plain form of line(): each cell quoted as it is appended.
    template <typename AppendAt>
    void line_quoting_each_cell(std::string& out, const AppendAt& append_at) const {
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            if (c > 0) out += ';';
            const std::size_t at = out.size();
            append_at(c);
            quote_csv_field(out, at);
        }
        out += "\r\n";
    }
    const Columns& columns_;
};

class JsonFormat {
public:
    explicit JsonFormat(const Columns& columns) {
        // Each column's key with its indentation, made once.
        for (const std::string_view column : columns) {
            std::string key = "    ";
            append_json_string(key, column);
            keys_.push_back(key + ": ");
        }
    }
    void head(std::string& out) const { out += UTF8_BOM; }
    template <typename AppendCell>
    void row(std::string& out, std::size_t r, AppendCell& append_cell, std::string& cell) const {
        // The comma and line end that follow an object are written before the next one, so that a row needs
        // nothing but its own place: the rows can be made while later ones are still unknown.
        if (r == 0) {
            out.append("[").append(LINE_END);
        } else {
            out.append(",").append(LINE_END);
        }
        out.append("  {").append(LINE_END);
        for (std::size_t c = 0; c < keys_.size(); ++c) {
            out += keys_[c];
            cell.clear();
            append_cell(cell, r, c);
            append_json_string(out, cell);
            if (c + 1 < keys_.size()) out += ',';
            out += LINE_END;
        }
        out += "  }";
    }
    void tail(std::string& out, std::size_t row_count) const {
        if (row_count == 0) {
            out += "[]";
        } else {
            out.append(LINE_END).append("]");
        }
    }

private:
    std::vector<std::string> keys_;
};

class XmlFormat {
public:
    explicit XmlFormat(const Columns& columns) {
        // Each column's opening and closing tag with indentation and line end, made once.
        for (const std::string_view column : columns) {
            const std::string name = xml_element_name(column);
            tags_.emplace_back("    <" + name + ">", "</" + name + ">" + std::string(LINE_END));
        }
    }
    void head(std::string& out) const {
        out.append(UTF8_BOM).append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").append(LINE_END);
        out.append("<orvelResults>").append(LINE_END);
    }
    template <typename AppendCell>
    void row(std::string& out, std::size_t r, AppendCell& append_cell, std::string& cell) const {
        out.append("  <result>").append(LINE_END);
        for (std::size_t c = 0; c < tags_.size(); ++c) {
            out += tags_[c].first;
            cell.clear();
            append_cell(cell, r, c);
            append_xml_text(out, cell);
            out += tags_[c].second;
        }
        out.append("  </result>").append(LINE_END);
    }
    void tail(std::string& out, std::size_t) const { out.append("</orvelResults>").append(LINE_END); }

private:
    std::vector<std::pair<std::string, std::string>> tags_;
};

class XlsHtmlFormat {
public:
    explicit XlsHtmlFormat(const Columns& columns) : columns_(columns) {}
    void head(std::string& out) const {
        out += UTF8_BOM;
        for (const std::string_view line : {"<!doctype html>", "<html>", "<head>", "  <meta charset=\"utf-8\">",
                                            "  <title>Orvel Export</title>", "</head>", "<body>", "  <table>"}) {
            out.append(line).append(LINE_END);
        }
        out += "    <thead><tr>";
        for (const std::string_view column : columns_) {
            out += "<th>";
            append_escaped(out, column);
            out += "</th>";
        }
        out.append("</tr></thead>").append(LINE_END);
        out += "    <tbody>";
    }
    template <typename AppendCell>
    void row(std::string& out, std::size_t r, AppendCell& append_cell, std::string& cell) const {
        out += "<tr>";
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            out += "<td>";
            cell.clear();
            append_cell(cell, r, c);
            append_escaped(out, cell);
            out += "</td>";
        }
        out += "</tr>";
    }
    void tail(std::string& out, std::size_t) const {
        out.append("</tbody>").append(LINE_END);
        for (const std::string_view line : {"  </table>", "</body>", "</html>"})
            out.append(line).append(LINE_END);
    }

private:
    const Columns& columns_;
};

// The ODS entries use LF whatever the platform.
constexpr std::string_view ODS_MEDIA_TYPE = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::string_view ODS_MANIFEST =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">\n"
    "  <manifest:file-entry manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\" "
    "manifest:full-path=\"/\"/>\n"
    "  <manifest:file-entry manifest:media-type=\"text/xml\" manifest:full-path=\"content.xml\"/>\n"
    "</manifest:manifest>\n";

void append_ods_cell(std::string& out, std::string_view text) {
    out += "<table:table-cell office:value-type=\"string\"><text:p>";
    append_xml_text(out, text);
    out += "</text:p></table:table-cell>";
}

// The ODS package's content.xml.
class OdsContentFormat {
public:
    explicit OdsContentFormat(const Columns& columns) : columns_(columns) {}
    void head(std::string& out) const {
        out +=
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">\n"
            "  <office:body>\n"
            "    <office:spreadsheet>\n"
            "      <table:table table:name=\"Orvel\">\n"
            "        <table:table-row>";
        for (const std::string_view column : columns_)
            append_ods_cell(out, column);
        out += "</table:table-row>\n        ";
    }
    template <typename AppendCell>
    void row(std::string& out, std::size_t r, AppendCell& append_cell, std::string& cell) const {
        out += "<table:table-row>";
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            cell.clear();
            append_cell(cell, r, c);
            append_ods_cell(out, cell);
        }
        out += "</table:table-row>";
    }
    void tail(std::string& out, std::size_t) const {
        out +=
            "\n"
            "      </table:table>\n"
            "    </office:spreadsheet>\n"
            "  </office:body>\n"
            "</office:document-content>\n";
    }

private:
    const Columns& columns_;
};

using Sink = detail::StoredZipWriter::Sink;

// Whether the rows may be made on a second thread: only when `append_cell` may be called from any thread.
enum class Threads { one, two };

// Makes `format`'s bytes and passes them on to `sink` in order, in chunks of about a mebibyte. With two threads a
// large table is made in blocks of rows, every other block on a second thread, while this thread makes the rest
// and passes each finished block on.
template <typename Format, typename AppendCell>
void emit_chunked(const Format& format, std::size_t row_count, AppendCell& append_cell, const Sink& sink,
                  Threads threads) {
    constexpr std::size_t CHUNK = 1 << 20;
    constexpr std::size_t BLOCK_ROWS = 8192;
    std::string out;
    out.reserve(CHUNK + (64 << 10));
    format.head(out);
    const auto make_rows = [&](std::string& to, std::size_t first, std::size_t last, bool in_chunks) {
        std::string cell;
        for (std::size_t r = first; r < last; ++r) {
            format.row(to, r, append_cell, cell);
            if (in_chunks && to.size() >= CHUNK) {
                sink(to);
                to.clear();
            }
        }
    };
    if (threads == Threads::one || row_count < 4 * BLOCK_ROWS) {
        make_rows(out, 0, row_count, true);
    } else {
        // Blocks 2k on this thread, 2k + 1 on the other; `made` holds the other's last block while it makes the
        // next one. Declared before `pending`, whose destructor waits for the other thread.
        std::string made, making;
        std::future<void> pending;
        const auto start_odd = [&](std::size_t first) {
            const std::size_t last = std::min(first + BLOCK_ROWS, row_count);
            const auto make = [&, first, last] {
                making.clear();
                make_rows(making, first, last, false);
            };
            try {
                pending = std::async(std::launch::async, make);
            } catch (const std::system_error&) {
                // No second thread to be had: the block is made here after all.
                make();
                std::promise<void> made_here;
                made_here.set_value();
                pending = made_here.get_future();
            }
        };
        if (BLOCK_ROWS < row_count) start_odd(BLOCK_ROWS);
        for (std::size_t first = 0; first < row_count; first += 2 * BLOCK_ROWS) {
            make_rows(out, first, std::min(first + BLOCK_ROWS, row_count), false);
            sink(out);
            out.clear();
            if (!pending.valid()) break;
            pending.get();
            made.swap(making);
            if (first + 3 * BLOCK_ROWS < row_count) start_odd(first + 3 * BLOCK_ROWS);
            sink(made);
        }
    }
    format.tail(out, row_count);
    sink(out);
}

// The ODS package: the media type first and uncompressed, as the packaging asks, then the manifest and the
// content, all stored. A stored entry's size and CRC stand before its bytes, so a first pass over the rows
// measures the content without keeping it and the second writes it: the package streams whatever its size.
template <typename AppendCell>
void emit_ods(const Columns& columns, std::size_t row_count, AppendCell& append_cell, const Sink& sink,
              Threads threads) {
    const OdsContentFormat format(columns);
    const auto content = [&](const Sink& to) { emit_chunked(format, row_count, append_cell, to, threads); };
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    content([&](std::string_view bytes) {
        size += bytes.size();
        crc = detail::crc32(bytes, crc);
    });
    detail::StoredZipWriter zip(sink, std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
    zip.add("mimetype", ODS_MEDIA_TYPE);
    zip.add("META-INF/manifest.xml", ODS_MANIFEST);
    zip.begin("content.xml", size, crc);
    content([&](std::string_view bytes) { zip.append(bytes); });
    zip.finish();
}

// The bytes of `format` to `sink`, in chunks.
template <typename AppendCell>
void emit_format(ResultFormat format, const Columns& columns, std::size_t row_count, AppendCell&& append_cell,
                 const Sink& sink, Threads threads = Threads::one) {
    switch (format) {
        case ResultFormat::json:
            return emit_chunked(JsonFormat(columns), row_count, append_cell, sink, threads);
        case ResultFormat::csv:
            return emit_chunked(CsvFormat(columns), row_count, append_cell, sink, threads);
        case ResultFormat::xml:
            return emit_chunked(XmlFormat(columns), row_count, append_cell, sink, threads);
        case ResultFormat::ods:
            return emit_ods(columns, row_count, append_cell, sink, threads);
        case ResultFormat::xls:
            return emit_chunked(XlsHtmlFormat(columns), row_count, append_cell, sink, threads);
        case ResultFormat::txt:
            break;
    }
    emit_chunked(TextFormat(columns), row_count, append_cell, sink, threads);
}

std::string render(ResultFormat format, const TableSource& table) {
    std::string bytes;
    emit_format(
        format, table.columns, table.row_count,
        [&](std::string& cell, std::size_t r, std::size_t c) { cell += table.cell(r, c); },
        [&](std::string_view chunk) { bytes += chunk; });
    return bytes;
}

// A compressor in the format of a result file's last extension: it takes the file's bytes in pieces and passes
// the compressed bytes on to `sink`; finish() ends the stream. The levels are those of the command-line tools'
// defaults, so a file is as large as `gzip`, `bzip2`, `xz` or `zstd` would make it.
class Compressor {
public:
    Compressor(Compression compression, const std::filesystem::path& target, Sink sink);
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor();

    void write(std::string_view bytes) { step(bytes, false); }
    void finish() { step({}, true); }

private:
    // Feeds `bytes` to the encoder and passes on what it gives; with `last`, until the stream is ended.
    void step(std::string_view bytes, bool last);
    [[noreturn]] void fail() const {
        throw std::filesystem::filesystem_error("cannot compress file", target_,
                                                std::make_error_code(std::errc::io_error));
    }

    Compression compression_;
    std::filesystem::path target_;
    Sink sink_;
    std::string buffer_ = std::string(1 << 16, '\0');
#ifdef ORVEL_HAVE_ZLIB
    z_stream zlib_{};
#endif
#ifdef ORVEL_HAVE_BZIP2
    bz_stream bzip2_{};
#endif
#ifdef ORVEL_HAVE_LZMA
    lzma_stream lzma_ = LZMA_STREAM_INIT;
#endif
#ifdef ORVEL_HAVE_ZSTD
    ZSTD_CStream* zstd_ = nullptr;
#endif
};

Compressor::Compressor(Compression compression, const std::filesystem::path& target, Sink sink)
    : compression_(compression), target_(target), sink_(std::move(sink)) {
    if (!compression_supported(compression)) {
        throw std::filesystem::filesystem_error("cannot compress file", target,
                                                std::make_error_code(std::errc::not_supported));
    }
    bool ready = false;
    switch (compression) {
        case Compression::gzip:
#ifdef ORVEL_HAVE_ZLIB
            // 15 + 16: the largest window, with the gzip header and trailer.
            ready = deflateInit2(&zlib_, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
#endif
            break;
        case Compression::bzip2:
#ifdef ORVEL_HAVE_BZIP2
            ready = BZ2_bzCompressInit(&bzip2_, 9, 0, 0) == BZ_OK;
#endif
            break;
        case Compression::xz:
#ifdef ORVEL_HAVE_LZMA
            ready = lzma_easy_encoder(&lzma_, 6, LZMA_CHECK_CRC64) == LZMA_OK;
#endif
            break;
        case Compression::zstd:
#ifdef ORVEL_HAVE_ZSTD
            zstd_ = ZSTD_createCStream();
            ready = zstd_ != nullptr && !ZSTD_isError(ZSTD_initCStream(zstd_, 3));
#endif
            break;
        case Compression::none:
            break;
    }
    if (!ready) throw std::bad_alloc();
}

Compressor::~Compressor() {
    switch (compression_) {
        case Compression::gzip:
#ifdef ORVEL_HAVE_ZLIB
            deflateEnd(&zlib_);
#endif
            break;
        case Compression::bzip2:
#ifdef ORVEL_HAVE_BZIP2
            BZ2_bzCompressEnd(&bzip2_);
#endif
            break;
        case Compression::xz:
#ifdef ORVEL_HAVE_LZMA
            lzma_end(&lzma_);
#endif
            break;
        case Compression::zstd:
#ifdef ORVEL_HAVE_ZSTD
            ZSTD_freeCStream(zstd_);
#endif
            break;
        case Compression::none:
            break;
    }
}

void Compressor::step(std::string_view bytes, bool last) {
    // bzip2 takes a call that gives it nothing new for a fault (BZ_PARAM_ERROR); the others do nothing with it.
    if (bytes.empty() && !last) return;
    char* const out = buffer_.data();
    const std::size_t room = buffer_.size();
    // Each encoder's call gives how many bytes of `out` it filled and whether it is done with what it was given.
    bool done = false;
    while (!done) {
        std::size_t made = 0;
        switch (compression_) {
            case Compression::gzip: {
#ifdef ORVEL_HAVE_ZLIB
                // zlib counts in unsigned int: a larger piece is fed in parts.
                const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
                zlib_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
                zlib_.avail_in = static_cast<uInt>(piece);
                zlib_.next_out = reinterpret_cast<Bytef*>(out);
                zlib_.avail_out = static_cast<uInt>(room);
                const bool end = last && piece == bytes.size();
                const int status = deflate(&zlib_, end ? Z_FINISH : Z_NO_FLUSH);
                if (status == Z_STREAM_ERROR) fail();
                bytes.remove_prefix(piece - zlib_.avail_in);
                made = room - zlib_.avail_out;
                done = end ? status == Z_STREAM_END : bytes.empty() && zlib_.avail_out != 0;
#endif
                break;
            }
            case Compression::bzip2: {
#ifdef ORVEL_HAVE_BZIP2
                const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
                bzip2_.next_in = const_cast<char*>(bytes.data());
                bzip2_.avail_in = static_cast<unsigned>(piece);
                bzip2_.next_out = out;
                bzip2_.avail_out = static_cast<unsigned>(room);
                const bool end = last && piece == bytes.size();
                const int status = BZ2_bzCompress(&bzip2_, end ? BZ_FINISH : BZ_RUN);
                // After a call that filled the buffer exactly, one more with no input may find nothing to give.
                if (status == BZ_PARAM_ERROR && piece == 0 && !end) {
                    done = true;
                    break;
                }
                if (status < 0) fail();
                bytes.remove_prefix(piece - bzip2_.avail_in);
                made = room - bzip2_.avail_out;
                done = end ? status == BZ_STREAM_END : bytes.empty() && bzip2_.avail_out != 0;
#endif
                break;
            }
            case Compression::xz: {
#ifdef ORVEL_HAVE_LZMA
                lzma_.next_in = reinterpret_cast<const std::uint8_t*>(bytes.data());
                lzma_.avail_in = bytes.size();
                lzma_.next_out = reinterpret_cast<std::uint8_t*>(out);
                lzma_.avail_out = room;
                const lzma_ret status = lzma_code(&lzma_, last ? LZMA_FINISH : LZMA_RUN);
                if (status != LZMA_OK && status != LZMA_STREAM_END) fail();
                bytes.remove_prefix(bytes.size() - lzma_.avail_in);
                made = room - lzma_.avail_out;
                done = last ? status == LZMA_STREAM_END : bytes.empty() && lzma_.avail_out != 0;
#endif
                break;
            }
            case Compression::zstd: {
#ifdef ORVEL_HAVE_ZSTD
                ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
                ZSTD_outBuffer to{out, room, 0};
                const std::size_t left = ZSTD_compressStream2(zstd_, &to, &in, last ? ZSTD_e_end : ZSTD_e_continue);
                if (ZSTD_isError(left)) fail();
                bytes.remove_prefix(in.pos);
                made = to.pos;
                done = last ? left == 0 : bytes.empty() && to.pos < room;
#endif
                break;
            }
            case Compression::none:
                done = true;
                break;
        }
        if (made > 0) sink_(std::string_view(out, made));
    }
}

// Writes a file of `format` through a SafeFileWriter as it is made: a failure leaves the target as it was. A
// name that ends in a compression's extension gets the bytes compressed in that format.
// `on_written(n)` is told of every piece of n bytes that reached the file; what it throws ends the writing there.
template <typename AppendCell>
void write_format(const std::filesystem::path& path, ResultFormat format, const Columns& columns, std::size_t row_count,
                  AppendCell&& append_cell, const std::function<void(std::size_t)>& on_written = {}) {
    SafeFileWriter writer(path);
    const Sink to_file = [&](std::string_view chunk) {
        writer.write(chunk);
        if (on_written) on_written(chunk.size());
    };
    const Compression compression = compression_of(path);
    if (compression == Compression::none) {
        emit_format(format, columns, row_count, append_cell, to_file, Threads::two);
    } else {
        Compressor compressor(compression, path, to_file);
        emit_format(
            format, columns, row_count, append_cell, [&](std::string_view chunk) { compressor.write(chunk); },
            Threads::two);
        compressor.finish();
    }
    writer.commit();
}

void write_rows(const std::filesystem::path& path, ResultFormat format, std::span<const Row> rows,
                const Columns& columns) {
    write_format(path, format, columns, rows.size(), [&](std::string& cell, std::size_t r, std::size_t c) {
        cell += mpc_packed::row_value(rows[r], columns[c]);
    });
}

// Little-endian fields of the ZIP records.
void put16(std::string& out, std::uint64_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, std::uint64_t value) {
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}
void put64(std::string& out, std::uint64_t value) {
    put32(out, value & 0xFFFFFFFF);
    put32(out, value >> 32);
}

// CRC tables for eight bytes at a time: TABLES[k][b] is the CRC of byte b followed by k zero bytes.
constexpr auto CRC_TABLES = [] {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        tables[0][i] = crc;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    }
    return tables;
}();

// A ZIP field of 32 bits, or the mark that its value stands in the ZIP64 extra field.
constexpr std::uint64_t ZIP32_LIMIT = 0xFFFFFFFF;
bool needs_zip64(std::uint64_t value) {
    return value >= ZIP32_LIMIT;
}

}  // namespace

namespace detail {

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc) noexcept {
    const auto& t = CRC_TABLES;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    crc = ~crc;
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t low = (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24) ^ crc;
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; --n, ++p)
        crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
    return ~crc;
}

StoredZipWriter::StoredZipWriter(Sink sink, std::int64_t when) : sink_(std::move(sink)) {
    const auto seconds = static_cast<std::time_t>(when);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    // DOS time stamps begin in 1980.
    const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
    dos_time_ = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    dos_date_ = static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

void StoredZipWriter::add(std::string_view name, std::string_view bytes) {
    begin(name, bytes.size(), crc32(bytes));
    append(bytes);
}

void StoredZipWriter::begin(std::string_view name, std::uint64_t size, std::uint32_t crc) {
    check_last_entry();
    entries_.push_back({std::string(name), offset_, size, crc});
    const bool zip64 = needs_zip64(size);
    std::string header;
    put32(header, 0x04034b50);
    put16(header, zip64 ? 45 : 10);  // version needed
    put16(header, 0);                // flags
    put16(header, 0);                // stored
    put16(header, dos_time_);
    put16(header, dos_date_);
    put32(header, crc);
    put32(header, zip64 ? ZIP32_LIMIT : size);
    put32(header, zip64 ? ZIP32_LIMIT : size);
    put16(header, name.size());
    put16(header, zip64 ? 20 : 0);
    header += name;
    if (zip64) {
        put16(header, 0x0001);
        put16(header, 16);
        put64(header, size);
        put64(header, size);
    }
    sink_(header);
    offset_ += header.size();
    written_ = 0;
}

void StoredZipWriter::append(std::string_view bytes) {
    sink_(bytes);
    offset_ += bytes.size();
    written_ += bytes.size();
}

void StoredZipWriter::check_last_entry() const {
    if (!entries_.empty() && written_ != entries_.back().size) {
        throw std::runtime_error("ODS package: the entry " + entries_.back().name + " is not the size it announced");
    }
}

void StoredZipWriter::finish() {
    check_last_entry();
    const std::uint64_t directory_offset = offset_;
    std::string directory;
    for (const Entry& entry : entries_) {
        // The ZIP64 extra field holds, in this order, the sizes and the offset that do not fit their fields.
        std::string extra;
        if (needs_zip64(entry.size)) {
            put64(extra, entry.size);
            put64(extra, entry.size);
        }
        if (needs_zip64(entry.offset)) put64(extra, entry.offset);
        if (!extra.empty()) {
            std::string field;
            put16(field, 0x0001);
            put16(field, extra.size());
            extra = field + extra;
        }
        put32(directory, 0x02014b50);
        put16(directory, 0x033F);                   // made by: Unix, version 6.3
        put16(directory, extra.empty() ? 10 : 45);  // version needed
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, dos_time_);
        put16(directory, dos_date_);
        put32(directory, entry.crc);
        put32(directory, std::min(entry.size, ZIP32_LIMIT));
        put32(directory, std::min(entry.size, ZIP32_LIMIT));
        put16(directory, entry.name.size());
        put16(directory, extra.size());
        put16(directory, 0);           // comment
        put16(directory, 0);           // disk
        put16(directory, 0);           // internal attributes
        put32(directory, 0x81B60000);  // a regular file, rw-rw-rw-
        put32(directory, std::min(entry.offset, ZIP32_LIMIT));
        directory += entry.name;
        directory += extra;
    }
    const std::uint64_t directory_size = directory.size();
    const std::uint64_t end_offset = directory_offset + directory_size;
    const bool zip64 = needs_zip64(directory_offset) || needs_zip64(directory_size) || entries_.size() >= 0xFFFF;
    if (zip64) {
        put32(directory, 0x06064b50);
        put64(directory, 44);  // the record's size after this field
        put16(directory, 0x032D);
        put16(directory, 45);
        put32(directory, 0);
        put32(directory, 0);
        put64(directory, entries_.size());
        put64(directory, entries_.size());
        put64(directory, directory_size);
        put64(directory, directory_offset);
        put32(directory, 0x07064b50);
        put32(directory, 0);
        put64(directory, end_offset);
        put32(directory, 1);
    }
    put32(directory, 0x06054b50);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, std::min<std::uint64_t>(entries_.size(), 0xFFFF));
    put16(directory, std::min<std::uint64_t>(entries_.size(), 0xFFFF));
    put32(directory, std::min(directory_size, ZIP32_LIMIT));
    put32(directory, std::min(directory_offset, ZIP32_LIMIT));
    put16(directory, 0);  // comment
    sink_(directory);
    offset_ += directory.size();
}

}  // namespace detail

std::string markup_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

std::string xml_element_name(std::string_view column) {
    std::string name;
    bool in_run = false;
    for (const char c : column) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (keep) {
            name += c;
            in_run = false;
        } else if (!in_run) {
            name += '_';
            in_run = true;
        }
    }
    const std::size_t begin = name.find_first_not_of('_');
    if (begin == std::string::npos) return "field";
    return name.substr(begin, name.find_last_not_of('_') + 1 - begin);
}

std::string render_text(const TableSource& table) {
    return render(ResultFormat::txt, table);
}

std::string render_csv(const TableSource& table) {
    return render(ResultFormat::csv, table);
}

std::string render_json(const TableSource& table) {
    return render(ResultFormat::json, table);
}

std::string render_xml(const TableSource& table) {
    return render(ResultFormat::xml, table);
}

std::string render_xls_html(const TableSource& table) {
    return render(ResultFormat::xls, table);
}

std::string render_ods(const TableSource& table) {
    return render(ResultFormat::ods, table);
}

void write_xml(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns) {
    write_rows(path, ResultFormat::xml, rows, columns);
}

void write_xls_html(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns) {
    write_rows(path, ResultFormat::xls, rows, columns);
}

void write_ods(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns) {
    write_rows(path, ResultFormat::ods, rows, columns);
}

std::string render_format(const TableSource& table, ResultFormat format) {
    return render(format, table);
}

ResultFormat result_format_of(const std::filesystem::path& path) {
    const std::string extension = file_extension(path);
    for (const ResultFormat format :
         {ResultFormat::json, ResultFormat::csv, ResultFormat::xml, ResultFormat::ods, ResultFormat::xls}) {
        const std::string_view name = result_format_name(format);
        if (extension.size() == name.size() + 1 && extension.ends_with(name)) return format;
    }
    return ResultFormat::txt;
}

ResultFormat result_file_format(const std::filesystem::path& path) {
    return result_format_of(judged_name(path));
}

void write_table(const std::filesystem::path& path, std::span<const ConversionResult> results, Language lang) {
    write_table(path, results, lang, result_file_format(path));
}

void write_table(const std::filesystem::path& path, std::span<const ConversionResult> results, Language lang,
                 ResultFormat format) {
    // Every format is written as it is made, each cell appended straight from its result, so that a million
    // results never stand as a million rows of texts, nor as the whole file, at once.
    write_format(path, format, output_columns(lang), results.size(),
                 [&](std::string& cell, std::size_t r, std::size_t c) { append_cell_text(cell, results[r], c, lang); });
}

void write_table(const std::filesystem::path& path, std::span<const ConversionResult> results, Language lang,
                 ResultFormat format, const std::function<void(std::size_t)>& on_written) {
    write_format(
        path, format, output_columns(lang), results.size(),
        [&](std::string& cell, std::size_t r, std::size_t c) { append_cell_text(cell, results[r], c, lang); },
        on_written);
}

void write_table(const std::filesystem::path& path, const TableSource& table) {
    write_format(path, result_file_format(path), table.columns, table.row_count,
                 [&](std::string& cell, std::size_t r, std::size_t c) { cell += table.cell(r, c); });
}

void stream_table(const std::function<void(std::string_view)>& sink, std::span<const ConversionResult> results,
                  Language lang, ResultFormat format) {
    emit_format(
        format, output_columns(lang), results.size(),
        [&](std::string& cell, std::size_t r, std::size_t c) { append_cell_text(cell, results[r], c, lang); }, sink,
        Threads::two);
}

// The threads of a ResultFileStream that make and write the rows: each takes the next block, makes its rows on
// its own, and writes them when the blocks before it are written. The file is opened with the first block, so
// that its failures come in the order write_table meets them; after a failure the blocks are taken without being
// written, and finish() throws what failed.
class ResultFileStream::Writer {
public:
    Writer(const std::filesystem::path& path, Language lang, ResultFormat format)
        : path_(path), lang_(lang), columns_(output_columns(lang)), format_(make_format(format, columns_)) {}
    ~Writer() {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
            stopped_ = true;
        }
        changed_.notify_all();
        threads_.clear();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Hands a block over; waits while the threads are several blocks behind. Gives back an emptied block to reuse.
    std::vector<ConversionResult> push(std::vector<ConversionResult>&& block) {
        if (threads_.empty() && !inline_) start_threads();
        if (inline_) {
            std::string rows;
            std::vector<std::size_t> ends;
            std::exception_ptr failed;
            make_rows(block, pushed_rows_, rows, ends, failed);
            write_rows(rows, ends, failed);
            pushed_rows_ += block.size();
            block.clear();
            return std::move(block);
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return queue_.size() < MAX_QUEUED || stopped_; });
        const std::size_t size = block.size();
        queue_.push_back({std::move(block), pushed_blocks_++, pushed_rows_});
        pushed_rows_ += size;
        std::vector<ConversionResult> spare;
        if (!spare_.empty()) {
            spare = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        changed_.notify_all();
        return spare;
    }

    // Waits for the blocks handed over, then ends the file of `row_count` rows and puts it in place.
    void finish(std::size_t row_count) {
        if (!threads_.empty()) {
            {
                const std::lock_guard lock(mutex_);
                closing_ = true;
            }
            changed_.notify_all();
            threads_.clear();
        }
        if (error_) std::rethrow_exception(error_);
        open();
        std::visit([&](const auto& format) { format.tail(out_, row_count); }, format_);
        pass_on();
        if (compressor_) compressor_->finish();
        file_->commit();
    }

private:
    using Format = std::variant<TextFormat, CsvFormat, JsonFormat, XmlFormat, XlsHtmlFormat>;
    static constexpr std::size_t MAX_QUEUED = 4;
    static constexpr std::size_t CHUNK = 1 << 20;
    // Making rows is most of the work; a few threads keep up with a reading on all cores.
    static constexpr unsigned MAX_THREADS = 2;

    struct Queued {
        std::vector<ConversionResult> block;
        std::size_t sequence;   // of the block among those handed over
        std::size_t first_row;  // the row its first result makes
    };

    static Format make_format(ResultFormat format, const Columns& columns) {
        switch (format) {
            case ResultFormat::csv:
                return CsvFormat(columns);
            case ResultFormat::json:
                return JsonFormat(columns);
            case ResultFormat::xml:
                return XmlFormat(columns);
            case ResultFormat::xls:
                return XlsHtmlFormat(columns);
            case ResultFormat::ods:
                throw std::invalid_argument("an ODS package is not written as a stream");
            case ResultFormat::txt:
                break;
        }
        return TextFormat(columns);
    }

    void start_threads() {
        const unsigned threads = std::clamp(detail::usable_cores() / 2, 1U, MAX_THREADS);
        try {
            for (unsigned i = 0; i < threads; ++i)
                threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            // The threads that started make all rows; without any, the rows are made here.
            if (threads_.empty()) inline_ = true;
        }
    }

    void run() {
        std::string rows;
        std::vector<std::size_t> ends;
        for (;;) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
            if (stopped_ || queue_.empty()) return;
            Queued queued = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            changed_.notify_all();
            std::exception_ptr failed;
            make_rows(queued.block, queued.first_row, rows, ends, failed);
            lock.lock();
            changed_.wait(lock, [&] { return written_ == queued.sequence || stopped_; });
            if (stopped_) return;
            lock.unlock();
            // Only the thread whose turn it is writes: written_ moves on when it is done.
            write_rows(rows, ends, failed);
            queued.block.clear();
            lock.lock();
            ++written_;
            if (spare_.size() < MAX_QUEUED) spare_.push_back(std::move(queued.block));
            lock.unlock();
            changed_.notify_all();
        }
    }

    // The rows of `block`, whose first result makes row `first`, into `rows`, each row's end into `ends`.
    void make_rows(const std::vector<ConversionResult>& block, std::size_t first, std::string& rows,
                   std::vector<std::size_t>& ends, std::exception_ptr& failed) const noexcept {
        rows.clear();
        ends.clear();
        try {
            std::string cell;
            const auto append_cell = [&](std::string& to, std::size_t r, std::size_t c) {
                append_cell_text(to, block[r - first], c, lang_);
            };
            if (const auto* csv = std::get_if<CsvFormat>(&format_)) {
                VocabularyCells words(lang_);
                for (std::size_t r = first; r < first + block.size(); ++r) {
                    const ConversionResult& result = block[r - first];
                    csv->result_row(rows, result, words.of(result), r, append_cell);
                    ends.push_back(rows.size());
                }
                return;
            }
            std::visit(
                [&](const auto& format) {
                    for (std::size_t r = first; r < first + block.size(); ++r) {
                        format.row(rows, r, append_cell, cell);
                        ends.push_back(rows.size());
                    }
                },
                format_);
        } catch (...) {
            failed = std::current_exception();
        }
    }

    // A failure is kept for finish(): the reading goes on, and its own failure, should it meet one, comes first.
    void write_rows(std::string_view rows, const std::vector<std::size_t>& ends, std::exception_ptr failed) noexcept {
        if (error_) return;
        try {
            if (failed) std::rethrow_exception(failed);
            open();
            if (!compressor_) {
                // A file takes the block's rows as they stand, without their being copied once more.
                if (!out_.empty()) pass_on();
                file_->write(rows);
                return;
            }
            // In the pieces one thread would pass on, so that a compressor sees the same writes.
            std::size_t from = 0;
            for (const std::size_t end : ends) {
                out_.append(rows.substr(from, end - from));
                from = end;
                if (out_.size() >= CHUNK) pass_on();
            }
        } catch (...) {
            error_ = std::current_exception();
        }
    }

    void open() {
        if (file_) return;
        file_.emplace(path_);
        const Compression compression = compression_of(path_);
        if (compression != Compression::none) {
            compressor_.emplace(compression, path_, [this](std::string_view bytes) { file_->write(bytes); });
            out_.reserve(CHUNK + (64 << 10));
        }
        std::visit([&](const auto& format) { format.head(out_); }, format_);
    }

    void pass_on() {
        if (compressor_) {
            compressor_->write(out_);
        } else {
            file_->write(out_);
        }
        out_.clear();
    }

    std::filesystem::path path_;
    Language lang_;
    const Columns& columns_;
    Format format_;
    // Written by the thread whose turn it is, and by finish() once the threads ended.
    std::optional<SafeFileWriter> file_;
    std::optional<Compressor> compressor_;
    std::string out_;
    std::exception_ptr error_;
    bool inline_ = false;
    std::size_t pushed_blocks_ = 0, pushed_rows_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
    std::vector<std::vector<ConversionResult>> spare_;
    std::size_t written_ = 0;  // blocks written (or passed over after a failure)
    bool closing_ = false;     // no more blocks come
    bool stopped_ = false;     // the stream is given up: no block is waited for
    std::vector<std::jthread> threads_;
};

namespace {
// Results a block: large enough that handing blocks over costs nothing, small enough that the blocks in flight
// take a few MiB.
constexpr std::size_t STREAM_BLOCK = 4096;
}  // namespace

ResultFileStream::ResultFileStream(std::filesystem::path path, Language lang, ResultFormat format)
    : path_(std::move(path)), lang_(lang), format_(format) {
    if (!streams(format)) throw std::invalid_argument("an ODS package is not written as a stream");
    block_.reserve(STREAM_BLOCK);
}

ResultFileStream::~ResultFileStream() = default;

void ResultFileStream::add(ConversionResult&& result) {
    block_.push_back(std::move(result));
    ++count_;
    if (block_.size() < STREAM_BLOCK) return;
    if (!writer_) writer_ = std::make_unique<Writer>(path_, lang_, format_);
    block_ = writer_->push(std::move(block_));
    block_.reserve(STREAM_BLOCK);
}

void ResultFileStream::restart() {
    writer_.reset();
    block_.clear();
    count_ = 0;
}

void ResultFileStream::finish() {
    if (!writer_) writer_ = std::make_unique<Writer>(path_, lang_, format_);
    if (!block_.empty()) block_ = writer_->push(std::move(block_));
    writer_->finish(count_);
}

}  // namespace mpc_io
