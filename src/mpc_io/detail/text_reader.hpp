// Plain text and 80-column observation records (OBS80); the readers on their own for the tests, which an import
// reaches through import_designations.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mpc_io::detail {

// True when `tail` starts with \s+[A-Za-z]?(18|19|20|21)\d{2}\s+\d{2}\s+\d{2}\.\d+ (the date of an observation).
bool looks_like_observation_tail(std::string_view tail) noexcept;
// The recognised designation of an observation line (its first token or its columns 1 to 12), or nothing.
std::optional<std::string> extract_from_obs80_line(std::string_view line);

std::vector<std::string> read_text_candidates(const std::filesystem::path& path);
std::vector<std::string> read_text_designations(const std::filesystem::path& path);
std::vector<std::string> read_obs80_candidates(const std::filesystem::path& path);
std::vector<std::string> read_obs80_designations(const std::filesystem::path& path);

}  // namespace mpc_io::detail
