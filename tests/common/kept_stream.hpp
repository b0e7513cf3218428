// A ConversionStream that keeps what a streamed import hands it, to hold it against an import that converts.
#pragma once

#include <utility>
#include <vector>

#include "mpc_io/io.hpp"

namespace orvel_test {

class KeptStream final : public mpc_io::ConversionStream {
public:
    void add(mpc_io::ConversionResult&& result) override { results.push_back(std::move(result)); }
    void restart() override {
        results.clear();
        ++restarts;
    }
    std::vector<mpc_io::ConversionResult> results;
    int restarts = 0;
};

// A file imported into a stream: its results and its report.
struct Streamed {
    std::vector<mpc_io::ConversionResult> results;
    mpc_io::ImportReport report;
    int restarts = 0;
};
inline Streamed stream_import(const std::filesystem::path& path, mpc_io::Mode mode) {
    KeptStream kept;
    mpc_io::ImportReport report =
        mpc_io::import_designations({.source = path, .conversion = {.mode = mode}, .stream = &kept}).report;
    return {std::move(kept.results), std::move(report), kept.restarts};
}

}  // namespace orvel_test
