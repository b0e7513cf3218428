// Where a reader's candidates go, one at a time, in reading order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mpc_io::detail {

// Receives a reader's candidates one at a time, in reading order.
class CandidateSink {
public:
    virtual void add(std::string_view candidate) = 0;
    // The same text as the previous add(), which the sink's recognizer recognised (an observation file gives one
    // object several lines in a row): counting sinks count a repeat without looking the text up again.
    virtual void add_repeat(std::string_view candidate) { add(candidate); }
    // Where the next candidate stands: a byte offset into the bytes the reader was given. Readers whose
    // candidates are copies rather than views into those bytes tell it; sinks that keep no places ignore it.
    virtual void locate(std::uint64_t offset) { (void)offset; }

protected:
    ~CandidateSink() = default;
};

// Keeps every candidate.
class CollectingSink final : public CandidateSink {
public:
    void add(std::string_view candidate) override { items.emplace_back(candidate); }
    std::vector<std::string> items;
};

}  // namespace mpc_io::detail
