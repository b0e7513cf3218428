// JSON and XML documents (ADES XML among them).
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mpc_io {

// The nesting depth beyond which a JSON or XML document is refused as too deep.
inline constexpr std::size_t MAX_DOCUMENT_DEPTH = 1000;

std::vector<std::string> read_json_candidates(const std::filesystem::path& path);
std::vector<std::string> read_json_designations(const std::filesystem::path& path);
// Element names whose own text is collected, compared with the local name in small letters.
inline constexpr std::array<std::string_view, 9> XML_DESIGNATION_ELEMENTS = {
    "desig", "input", "object", "objekt", "permid", "provid", "trksub", "eingabe", "designation"};
std::vector<std::string> read_xml_candidates(const std::filesystem::path& path);
std::vector<std::string> read_xml_designations(const std::filesystem::path& path);

}  // namespace mpc_io
