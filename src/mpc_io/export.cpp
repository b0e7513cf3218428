// The result files: tab-separated text, CSV, JSON, XML, an HTML table under .xls, and an ODS package.
#include <algorithm>
#include <memory>

#include <zip.h>

#include "detail/zip.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io {
namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Writes `bytes` to `path` through a SafeFileWriter.
void save(const std::filesystem::path& path, std::string_view bytes) {
    SafeFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

// A cell of the CSV file, quoted only when it holds ";", a double quote, CR or LF.
void append_csv_field(std::string& out, std::string_view text) {
    // One pass over the few bytes of a cell; find_first_of would search the cell once per special character.
    const auto special = [](char c) { return c == ';' || c == '"' || c == '\r' || c == '\n'; };
    if (std::none_of(text.begin(), text.end(), special)) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A JSON string: quotes and backslashes escaped, control characters as \b \t \n \f \r or \u00xx, everything
// else (non-ASCII too) as itself. This is the text nlohmann's dump(2, ' ', false) gives, written without
// building a document tree for a million rows.
void append_json_string(std::string& out, std::string_view text) {
    constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// "&", ">" and "<" as references; every other character as itself.
void append_escaped_char(std::string& out, char c) {
    switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '<':
            out += "&lt;";
            break;
        default:
            out += c;
    }
}

void append_escaped(std::string& out, std::string_view text) {
    for (const char c : text)
        append_escaped_char(out, c);
}

// Markup-escaped text for an XML file. XML 1.0 cannot hold the control characters other than TAB, LF and CR,
// nor U+FFFE and U+FFFF, not even as references; each becomes U+FFFD, so that the file stays well-formed and
// every reader opens it.
void append_xml_text(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += "\xEF\xBF\xBD";
        } else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
                    static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
            out += "\xEF\xBF\xBD";
            i += 2;
        } else {
            append_escaped_char(out, text[i]);
        }
    }
}

void append_ods_cell(std::string& out, std::string_view text) {
    out += "<table:table-cell office:value-type=\"string\"><text:p>";
    append_xml_text(out, text);
    out += "</text:p></table:table-cell>";
}

// The two delimited formats: tab-separated text with the platform's line ends and unquoted cells, and CSV with
// ";", CR LF and quoting.
struct DelimitedStyle {
    char separator;
    std::string_view line_end;
    bool quoted;
};
constexpr DelimitedStyle TEXT_STYLE{'\t', LINE_END, false};
constexpr DelimitedStyle CSV_STYLE{';', "\r\n", true};

// Appends a delimited table to `out`: the byte-order mark, the header line and one line per row, where
// `append_cell(cell, row, column)` appends a cell's text to an empty `cell`. `flush(out)` is offered the bytes
// after every line, so that a writer can pass them on in chunks instead of holding the whole file.
template <typename AppendCell, typename Flush>
void emit_delimited(std::string& out, const DelimitedStyle& style, const Columns& columns, std::size_t row_count,
                    AppendCell&& append_cell, Flush&& flush) {
    const auto field = [&](std::string_view text) {
        if (style.quoted) {
            append_csv_field(out, text);
        } else {
            out += text;
        }
    };
    out += BOM;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) out += style.separator;
        field(columns[c]);
    }
    out += style.line_end;
    std::string cell;
    for (std::size_t r = 0; r < row_count; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) out += style.separator;
            cell.clear();
            append_cell(cell, r, c);
            field(cell);
        }
        out += style.line_end;
        flush(out);
    }
}

std::string render_delimited(const DelimitedStyle& style, const TableSource& table) {
    std::string out;
    emit_delimited(
        out, style, table.columns, table.row_count,
        [&](std::string& cell, std::size_t r, std::size_t c) { cell = table.cell(r, c); }, [](std::string&) {});
    return out;
}

// Writes results as a delimited file in chunks, each cell appended straight from its result.
void write_delimited(const std::filesystem::path& path, const DelimitedStyle& style,
                     std::span<const ConversionResult> results, Language lang) {
    constexpr std::size_t CHUNK = 1 << 20;
    SafeFileWriter writer(path);
    std::string out;
    out.reserve(CHUNK + 4096);
    emit_delimited(
        out, style, output_columns(lang), results.size(),
        [&](std::string& cell, std::size_t r, std::size_t c) { append_cell_text(cell, results[r], c, lang); },
        [&](std::string& bytes) {
            if (bytes.size() < CHUNK) return;
            writer.write(bytes);
            bytes.clear();
        });
    writer.write(out);
    writer.commit();
}

TableSource rows_source(std::span<const Row> rows, const Columns& columns) {
    return {columns, rows.size(), [rows, &columns](std::size_t row, std::size_t column) {
                return std::string(mpc_packed::row_value(rows[row], columns[column]));
            }};
}

struct ZipFree {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The words of a libzip error. zip_error_strerror keeps its text in the error until zip_error_fini, which the
// owner of a source's error never calls, so the text is made on a copy.
std::string zip_error_text(const zip_error_t* error) {
    zip_error_t copy;
    zip_error_init(&copy);
    zip_error_set(&copy, zip_error_code_zip(error), zip_error_code_system(error));
    std::string text = zip_error_strerror(&copy);
    zip_error_fini(&copy);
    return text;
}

[[noreturn]] void zip_failure(const char* what) {
    throw std::runtime_error(std::string("ODS package: ") + what);
}

// The three entries stored in this order, written into memory by libzip.
std::string zip_package(const std::array<std::pair<const char*, std::string_view>, 3>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) zip_failure(zip_error_text(&error).c_str());
    std::unique_ptr<zip_t, ZipFree> archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) zip_failure(zip_error_text(&error).c_str());
    zip_source_keep(buffer.get());  // the archive releases it on close; its bytes are read afterwards

    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive.get(), content.data(), content.size(), 0);
        if (source == nullptr) zip_failure(zip_strerror(archive.get()));
        const zip_int64_t index = zip_file_add(archive.get(), name, source, ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            zip_failure(zip_strerror(archive.get()));
        }
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) {
            zip_failure(zip_strerror(archive.get()));
        }
    }
    if (zip_close(archive.get()) != 0) zip_failure(zip_strerror(archive.get()));
    (void)archive.release();  // zip_close freed it

    return detail::read_zip_source(buffer.get());
}

}  // namespace

namespace detail {

std::string read_zip_source(zip_source_t* source) {
    const auto reason = [&] { return zip_error_text(zip_source_error(source)); };
    if (zip_source_open(source) != 0) zip_failure(("cannot read the package back: " + reason()).c_str());
    struct Closer {
        zip_source_t* source;
        bool open = true;
        ~Closer() {
            if (open) zip_source_close(source);
        }
    } closer{source};
    // The size the source says it holds, where it knows it: a shorter read is a failure too.
    zip_stat_t stat;
    zip_stat_init(&stat);
    const bool sized = zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0;
    std::string bytes;
    if (sized) bytes.reserve(static_cast<std::size_t>(stat.size));
    char chunk[1 << 15];
    for (;;) {
        const zip_int64_t n = zip_source_read(source, chunk, sizeof chunk);
        // A negative count is an error, never the end: taking it for the end would write a shorter package.
        if (n < 0) zip_failure(("reading the package back failed: " + reason()).c_str());
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    closer.open = false;
    if (zip_source_close(source) != 0) zip_failure(("reading the package back failed: " + reason()).c_str());
    if (sized && bytes.size() != stat.size) zip_failure("the package read back is incomplete");
    return bytes;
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
    return render_delimited(TEXT_STYLE, table);
}

std::string render_csv(const TableSource& table) {
    return render_delimited(CSV_STYLE, table);
}

std::string render_json(const TableSource& table) {
    std::string out(BOM);
    if (table.row_count == 0) return out + "[]";
    out.append("[").append(LINE_END);
    for (std::size_t r = 0; r < table.row_count; ++r) {
        out.append("  {").append(LINE_END);
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            out += "    ";
            append_json_string(out, table.columns[c]);
            out += ": ";
            append_json_string(out, table.cell(r, c));
            if (c + 1 < table.columns.size()) out += ',';
            out += LINE_END;
        }
        out += "  }";
        if (r + 1 < table.row_count) out += ',';
        out += LINE_END;
    }
    return out + "]";
}

std::string render_xml(const TableSource& table) {
    std::vector<std::string> names;
    for (const std::string_view column : table.columns)
        names.push_back(xml_element_name(column));
    std::string out(BOM);
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").append(LINE_END);
    out.append("<orvelResults>").append(LINE_END);
    for (std::size_t r = 0; r < table.row_count; ++r) {
        out.append("  <result>").append(LINE_END);
        for (std::size_t c = 0; c < names.size(); ++c) {
            out.append("    <").append(names[c]).append(">");
            append_xml_text(out, table.cell(r, c));
            out.append("</").append(names[c]).append(">").append(LINE_END);
        }
        out.append("  </result>").append(LINE_END);
    }
    out.append("</orvelResults>").append(LINE_END);
    return out;
}

std::string render_xls_html(const TableSource& table) {
    std::string out(BOM);
    for (const std::string_view line : {"<!doctype html>", "<html>", "<head>", "  <meta charset=\"utf-8\">",
                                        "  <title>Orvel Export</title>", "</head>", "<body>", "  <table>"}) {
        out.append(line).append(LINE_END);
    }
    out += "    <thead><tr>";
    for (const std::string_view column : table.columns) {
        out += "<th>";
        append_escaped(out, column);
        out += "</th>";
    }
    out.append("</tr></thead>").append(LINE_END);
    out += "    <tbody>";
    for (std::size_t r = 0; r < table.row_count; ++r) {
        out += "<tr>";
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            out += "<td>";
            append_escaped(out, table.cell(r, c));
            out += "</td>";
        }
        out += "</tr>";
    }
    out.append("</tbody>").append(LINE_END);
    for (const std::string_view line : {"  </table>", "</body>", "</html>"})
        out.append(line).append(LINE_END);
    return out;
}

std::string render_ods(const TableSource& table) {
    constexpr std::string_view MEDIA_TYPE = "application/vnd.oasis.opendocument.spreadsheet";
    const std::string manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">\n"
        "  <manifest:file-entry manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\" "
        "manifest:full-path=\"/\"/>\n"
        "  <manifest:file-entry manifest:media-type=\"text/xml\" manifest:full-path=\"content.xml\"/>\n"
        "</manifest:manifest>\n";

    std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">\n"
        "  <office:body>\n"
        "    <office:spreadsheet>\n"
        "      <table:table table:name=\"Orvel\">\n"
        "        <table:table-row>";
    for (const std::string_view column : table.columns)
        append_ods_cell(content, column);
    content += "</table:table-row>\n        ";
    for (std::size_t r = 0; r < table.row_count; ++r) {
        content += "<table:table-row>";
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            append_ods_cell(content, table.cell(r, c));
        content += "</table:table-row>";
    }
    content +=
        "\n"
        "      </table:table>\n"
        "    </office:spreadsheet>\n"
        "  </office:body>\n"
        "</office:document-content>\n";

    return zip_package({{{"mimetype", MEDIA_TYPE}, {"META-INF/manifest.xml", manifest}, {"content.xml", content}}});
}

void write_xml(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns) {
    save(path, render_xml(rows_source(rows, columns)));
}

void write_xls_html(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns) {
    save(path, render_xls_html(rows_source(rows, columns)));
}

void write_ods(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns) {
    save(path, render_ods(rows_source(rows, columns)));
}

std::string render_format(const TableSource& table, ResultFormat format) {
    switch (format) {
        case ResultFormat::json:
            return render_json(table);
        case ResultFormat::csv:
            return render_csv(table);
        case ResultFormat::xml:
            return render_xml(table);
        case ResultFormat::ods:
            return render_ods(table);
        case ResultFormat::xls:
            return render_xls_html(table);
        case ResultFormat::txt:
            break;
    }
    return render_text(table);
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

void write_table(const std::filesystem::path& path, std::span<const ConversionResult> results, Language lang) {
    // Cells are made as they are written, so a million results never stand as a million rows of texts at once;
    // the bytes are those of write_xml, write_xls_html and write_ods over display_rows.
    const TableSource table{output_columns(lang), results.size(),
                            [&](std::size_t row, std::size_t column) { return cell_text(results[row], column, lang); }};
    // Delimited text is written in chunks straight from the results; the other formats are rendered whole.
    const ResultFormat format = result_format_of(path);
    if (format == ResultFormat::csv) return write_delimited(path, CSV_STYLE, results, lang);
    if (format == ResultFormat::txt) return write_delimited(path, TEXT_STYLE, results, lang);
    save(path, render_format(table, format));
}

}  // namespace mpc_io
