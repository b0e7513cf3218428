// The import entry as the tests call it most: a file's designations with the report, the same with the rejected
// candidates, or converted, each one request to mpc_io::import_designations.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "mpc_io/io.hpp"

namespace orvel_test::imports {

struct ImportResult {
    std::vector<std::string> designations;
    mpc_io::ImportReport report;
};
struct DetailedImport {
    ImportResult imported;
    std::vector<mpc_io::RejectedCandidate> rejected;
};
struct ConvertedImport {
    std::vector<mpc_io::ConversionResult> results;
    mpc_io::ImportReport report;
    std::vector<mpc_io::RejectedCandidate> rejected;
};

// The request for a file, with whatever else the caller sets on it.
inline mpc_io::ImportRequest request_for(mpc_io::ImportSource source, mpc_io::ImportRequest request = {}) {
    request.source = std::move(source);
    return request;
}

inline DetailedImport read_designations_in_detail(const std::filesystem::path& path,
                                                  const mpc_io::ImportRequest& request = {}) {
    mpc_io::Import imported = mpc_io::import_designations(request_for(path, request));
    return {{std::move(imported.designations), std::move(imported.report)}, std::move(imported.rejected)};
}
inline ImportResult read_designations_with_report(const std::filesystem::path& path,
                                                  const mpc_io::ImportRequest& request = {}) {
    return read_designations_in_detail(path, request).imported;
}
inline ImportResult read_designations_with_report(const std::filesystem::path& path, mpc_io::ReadAs kind,
                                                  mpc_io::ImportRequest request = {}) {
    request.kind = kind;
    return read_designations_in_detail(path, request).imported;
}
inline std::vector<std::string> read_designations(const std::filesystem::path& path,
                                                  const mpc_io::ImportRequest& request = {}) {
    return read_designations_with_report(path, request).designations;
}
inline ImportResult read_standard_input_with_report(mpc_io::ReadAs kind = mpc_io::ReadAs::judged,
                                                    mpc_io::ImportRequest request = {}) {
    request.kind = kind;
    mpc_io::Import imported = mpc_io::import_designations(request_for(mpc_io::StandardInput{}, std::move(request)));
    return {std::move(imported.designations), std::move(imported.report)};
}
inline ConvertedImport import_and_convert(const std::filesystem::path& path, mpc_io::ImportRequest request = {}) {
    request.gives = mpc_io::ImportGives::conversions;
    mpc_io::Import imported = mpc_io::import_designations(request_for(path, std::move(request)));
    return {std::move(imported.results), std::move(imported.report), std::move(imported.rejected)};
}

}  // namespace orvel_test::imports
