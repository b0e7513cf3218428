// The writers of each result format on their own, behind render_format and write_table: for the tests and the
// fuzz targets that check one format's bytes.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "mpc_io/export.hpp"

namespace mpc_io {

// "&" to "&amp;", then ">" to "&gt;" and "<" to "&lt;"; nothing else changes.
std::string markup_escape(std::string_view text);
// A column name as an XML element name: runs of characters other than ASCII letters, digits and "_" become one
// "_", "_" at both ends is dropped, and an empty name becomes "field".
std::string xml_element_name(std::string_view column);

// The bytes of each format.
std::string render_text(const TableSource& table);
std::string render_csv(const TableSource& table);
std::string render_json(const TableSource& table);
std::string render_xml(const TableSource& table);
std::string render_xls_html(const TableSource& table);
std::string render_ods(const TableSource& table);
// The format a result file's extension names (".json", ".csv", ".xml", ".ods", ".xls"), otherwise txt.
ResultFormat result_format_of(const std::filesystem::path& path);

// Write one format from display rows and their columns.
void write_xml(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns);
void write_xls_html(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns);
void write_ods(const std::filesystem::path& path, std::span<const Row> rows, const Columns& columns);

}  // namespace mpc_io
