// A mapped text read as OBS80 lines or plain text on several threads, its candidates de-duplicated in cache-sized
// hash buckets and handed to the pipeline in the order of the text, each new recognised text already converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "mpc_io/io.hpp"

namespace mpc_io::detail {

// One candidate of the text, as the pipeline's add() or add_repeat() would have met it.
struct BucketedCandidate {
    enum class Kind : std::uint8_t {
        empty,            // add(): its normal form is empty
        overlong,         // add(): longer than MAX_CANDIDATE_BYTES; `text` is the candidate as given
        repeat,           // add_repeat()
        seen_recognized,  // add(): a recognised text met before
        seen_rejected,    // add(): a rejected text met before
        new_recognized,   // add(): a recognised text met here first; `conversion` holds its conversion
        new_rejected,     // add(): a rejected text met here first
    };
    static constexpr std::uint64_t NO_PLACE = ~std::uint64_t{0};
    Kind kind = Kind::empty;
    std::string_view text;                   // the normal form (views live until the next window is read)
    std::uint64_t place = NO_PLACE;          // in the reader's bytes, or where the reader located it
    ConversionResult* conversion = nullptr;  // new_recognized with a conversion asked for: to be moved from
};

// Takes the candidates in the order of the text, on the calling thread.
class BucketedTaker {
public:
    virtual void take(BucketedCandidate& candidate) = 0;
    // Whether take() wants every candidate, in order. Otherwise it is given the new texts and the overlong
    // candidates only, and count() the others: non-empty candidates and repeats of recognised texts.
    [[nodiscard]] virtual bool takes_every_candidate() const = 0;
    virtual void count(std::uint64_t candidates, std::uint64_t repeats) = 0;

protected:
    ~BucketedTaker() = default;
};

struct BucketedRead {
    std::uint64_t rows = 0;  // non-blank lines
    bool any_observation = false;
};

// The threads a text of `size` bytes is read on in buckets, 0 when it is read in one go: only a text below 16 MiB
// whose distinct texts cannot reach the current thread's ceiling of distinct bytes, which a single reading checks
// on its way (so that reading in buckets never needs to); of those, one of a few hundred KiB on two cores or more,
// or any when a ForcedBucketedReading says so for the current thread.
unsigned bucketed_threads(std::size_t size) noexcept;
// Forces the reading in buckets, in pieces of `piece_bytes` on `threads` threads, onto any text for the current
// thread, or with 0 threads the reading in one go (tests read small files both ways and compare them).
class ForcedBucketedReading {
public:
    ForcedBucketedReading(std::size_t piece_bytes, unsigned threads) noexcept;
    ~ForcedBucketedReading();
    ForcedBucketedReading(const ForcedBucketedReading&) = delete;
    ForcedBucketedReading& operator=(const ForcedBucketedReading&) = delete;

private:
    std::optional<unsigned> threads_;
    std::size_t piece_bytes_;
};

// Reads `text` (a part of `reader_bytes`, whose offsets the places are) as OBS80 lines or as plain text on
// `threads` threads, the calling thread among them, and hands every candidate to `taker` in order. Texts are
// recognised under `conversion.rules`; when `converted`, a new recognised text comes with its conversion as
// `conversion` asks (in mode auto the one that recognised it). What the readers throw is thrown where their
// candidates stop.
BucketedRead read_lines_in_buckets(std::string_view reader_bytes, std::string_view text, bool obs80,
                                   ConvertOptions conversion, bool converted, unsigned threads, BucketedTaker& taker);

}  // namespace mpc_io::detail
