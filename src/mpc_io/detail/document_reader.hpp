// The readers of JSON and XML documents (ADES XML among them) on their own, for the tests: an import reaches them
// through import_designations.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mpc_io::detail {

std::vector<std::string> read_json_candidates(const std::filesystem::path& path);
std::vector<std::string> read_json_designations(const std::filesystem::path& path);
// Element names whose own text is collected, compared with the local name in small letters.
inline constexpr std::array<std::string_view, 9> XML_DESIGNATION_ELEMENTS = {
    "desig", "input", "object", "objekt", "permid", "provid", "trksub", "eingabe", "designation"};
std::vector<std::string> read_xml_candidates(const std::filesystem::path& path);
std::vector<std::string> read_xml_designations(const std::filesystem::path& path);

}  // namespace mpc_io::detail
