// A mapped text read on several threads window by window: its lines' candidates found in pieces, dealt into hash
// buckets, de-duplicated and recognised bucket by bucket (each bucket's table small enough to stay in the
// processor's cache while its share of a window is judged), and handed over in order on the calling thread.
#include "detail/line_buckets.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "detail/cores.hpp"
#include "detail/readers.hpp"
#include "detail/recognition_cache.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io::detail {
namespace {

using Kind = BucketedCandidate::Kind;

// Below this a text reads in one go in a millisecond or two, less than starting threads would save.
constexpr std::size_t BUCKETED_MIN_BYTES = std::size_t{256} << 10;
// Beyond eight reading threads the calling thread, which takes every candidate in order, cannot keep up with them.
constexpr unsigned MAX_THREADS = 8;
// Two windows of half a piece a thread are in flight, with their candidates and conversions: 48 KiB pieces keep
// the million-line run near 55 MiB (64 KiB took 58, 32 KiB 52 but a little more time).
constexpr std::size_t PIECE_BYTES = std::size_t{48} << 10;
// Hash buckets: a million distinct texts give each bucket's table a few thousand, some tens of KiB.
constexpr unsigned BUCKET_BITS = 8;
constexpr std::size_t BUCKETS = std::size_t{1} << BUCKET_BITS;
// Distinct texts a bucket's table is sized for before it meets them: 8192 slots, 64 KiB, 16 MiB for all buckets.
constexpr std::size_t MOST_RESERVED = 6144;
// Buckets a thread claims at a time for judging.
constexpr std::size_t RUN = 8;
// A single reading puts at most seven texts a line into its recognition cache (the first token, columns 1 to 12,
// a fragment made of a record's columns, the record's three fields, the candidate), none longer than the line and
// each counted with 32 bytes more: a text whose bytes times this stay within the ceiling never reaches it.
constexpr std::uint64_t DISTINCT_BYTES_PER_TEXT_BYTE = 7 * 33;

thread_local std::optional<unsigned> forced_threads;
thread_local std::size_t forced_piece_bytes = 0;

// Asks the processor to fetch the cache line at `at`.
inline void fetch_line(const void* at) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(at);
#else
    (void)at;
#endif
}

// A candidate as a piece's reading found it, in 24 bytes: the texts read in buckets are below 16 MiB, so that a
// place takes 32 bits and a size 24. `kind` is JUDGE until its bucket judged it.
constexpr Kind JUDGE = Kind::seen_rejected;
constexpr std::size_t LARGEST_TEXT = (std::size_t{1} << 24) - 1;
constexpr std::uint32_t NOWHERE = ~std::uint32_t{0};  // no place known, or no conversion made
struct Found {
    const char* data;
    std::uint32_t hash;
    std::uint32_t place;
    std::uint32_t conversion;  // in its bucket's conversions of the window
    std::uint32_t size : 24;
    std::uint32_t kind : 8;
    [[nodiscard]] Kind what() const noexcept { return static_cast<Kind>(kind); }
    void set(Kind k) noexcept { kind = static_cast<std::uint8_t>(k); }
};
static_assert(sizeof(Found) == sizeof(const char*) + 16);  // 24 bytes on a 64-bit machine

struct Piece {
    std::string_view text;
    std::vector<Found> found;
    std::deque<std::string> copies;  // texts that are not views into the reader's bytes
    // Per bucket: the candidates to judge, then where the piece's first one goes among the bucket's.
    std::vector<std::uint32_t> buckets = std::vector<std::uint32_t>(BUCKETS);
    std::uint64_t rows = 0;
    bool any_observation = false;
    std::exception_ptr error;
};

struct Bucket {
    TextTable<std::uint8_t> table{true};  // 1 for a recognised text; three quarters full: on two cores 7 % less time
    // Of the new recognised texts of the two windows in flight, each kept until its window is handed on.
    std::array<std::vector<ConversionResult>, 2> conversions;
    std::size_t begin = 0, end = 0;  // its candidates of the window being judged, in the window's order
};

// A piece's candidates as the pipeline's add() would take them, without judging them yet.
class FoundSink final : public CandidateSink {
public:
    FoundSink(std::string_view reader_bytes, Piece& piece) : reader_bytes_(reader_bytes), piece_(piece) {}
    void add(std::string_view candidate) override {
        const std::uint32_t place = place_of(candidate);
        if (candidate.size() > MAX_CANDIDATE_BYTES) return push(Kind::overlong, kept(candidate), 0, place);
        const std::string_view normal = normal_form(candidate, scratch_);
        if (normal.empty()) return push(Kind::empty, {}, 0, place);
        const std::uint32_t hash = text_hash(normal);
        ++piece_.buckets[hash >> (32 - BUCKET_BITS)];
        push(JUDGE, kept(normal), hash, place);
    }
    void add_repeat(std::string_view candidate) override { push(Kind::repeat, {}, 0, place_of(candidate)); }
    void locate(std::uint64_t offset) override { located_ = static_cast<std::uint32_t>(offset); }

private:
    // As the pipeline places a candidate: by its view into the reader's bytes, else where the reader located it.
    std::uint32_t place_of(std::string_view text) noexcept {
        const auto begin = reinterpret_cast<std::uintptr_t>(reader_bytes_.data());
        const auto at = reinterpret_cast<std::uintptr_t>(text.data());
        if (at >= begin && at < begin + reader_bytes_.size()) return static_cast<std::uint32_t>(at - begin);
        return std::exchange(located_, NOWHERE);
    }
    [[nodiscard]] bool inside(std::string_view text) const noexcept {
        const auto begin = reinterpret_cast<std::uintptr_t>(reader_bytes_.data());
        const auto at = reinterpret_cast<std::uintptr_t>(text.data());
        return at >= begin && at + text.size() <= begin + reader_bytes_.size();
    }
    // The text itself where it lies in the reader's bytes, otherwise a copy the piece keeps.
    std::string_view kept(std::string_view text) {
        if (!inside(text)) text = piece_.copies.emplace_back(text);
        return text;
    }
    // Made whole at once: fields filled one by one would be read back from the stack as a word right after a byte
    // of it was written, which the processor cannot forward.
    void push(Kind kind, std::string_view text, std::uint32_t hash, std::uint32_t place) {
        piece_.found.push_back({text.data(), hash, place, NOWHERE,
                                static_cast<std::uint32_t>(text.size() & LARGEST_TEXT),
                                static_cast<std::uint8_t>(kind)});
    }

    std::string_view reader_bytes_;
    Piece& piece_;
    std::string scratch_;
    std::uint32_t located_ = NOWHERE;
};

// The windows go through the threads two at a time: while the calling thread hands one over, the others read,
// deal and judge the next.
class BucketReading {
public:
    BucketReading(std::string_view reader_bytes, std::string_view text, bool obs80, ConvertOptions conversion,
                  bool converted, unsigned threads, std::size_t piece_bytes)
        : reader_bytes_(reader_bytes),
          all_pieces_(pieces_at_line_ends(text, piece_bytes)),
          obs80_(obs80),
          rules_(conversion.rules),
          converted_(converted),
          other_mode_(conversion.mode != Mode::auto_ ? mpc_packed::converter_for(conversion) : nullptr),
          buckets_(BUCKETS) {
        const std::size_t window = std::max<std::size_t>(threads / 2, 2);
        for (std::vector<Piece>& slot : pieces_)
            slot.resize(window);
        windows_ = (all_pieces_.size() + window - 1) / window;
        // The stores of the buckets' tables take fewer bytes than the text has, unless a list holds each of many
        // short texts once; reserved, they are not moved (and left behind in the heap) as they fill.
        for (Bucket& bucket : buckets_)
            bucket.table.reserve_store(2 * text.size() / BUCKETS + 64);
    }

    // Reads on `threads` threads: the calling thread hands the windows over, the others read them; on one thread,
    // or when no other thread can be had, the calling thread does both in turn.
    BucketedRead run(unsigned threads, BucketedTaker& taker) {
        std::vector<std::jthread> workers;
        workers.reserve(threads);
        try {
            for (unsigned i = 1; i < threads && i < all_pieces_.size(); ++i)
                workers.emplace_back([this, home = i - 1] { work(home); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for, perhaps none.
        }
        try {
            if (!workers.empty()) barrier_.emplace(static_cast<std::ptrdiff_t>(workers.size()), Between{this});
            claims_ = std::vector<Claim>(std::max<std::size_t>(workers.size(), 1));
            start_window(0);
        } catch (...) {
            start_.store(ABANDONED);
            start_.notify_all();
            throw;
        }
        start_.store(STARTED);
        start_.notify_all();
        try {
            for (std::size_t w = 0; w < windows_; ++w) {
                if (workers.empty()) {
                    read_window_here();
                } else {
                    for (std::size_t judged = judged_.load(); judged <= w; judged = judged_.load())
                        judged_.wait(judged);
                }
                hand_over(w % 2, taker);
                handed_.store(w + 1);
                handed_.notify_all();
            }
        } catch (...) {
            stop_ = true;
            handed_.store(windows_);
            handed_.notify_all();
            throw;  // the workers end with the barrier they wait at, and are joined on the way out
        }
        return read_;
    }

private:
    // What each of the other threads does, window by window, between the barriers.
    void work(std::size_t home) {
        start_.wait(WAITING);
        if (start_.load() == ABANDONED) return;
        const DistinctBytesCeiling ceiling(ceiling_);  // per thread; a worker's is its caller's
        Recognizer recognizer(rules_);                 // the readers' own questions, asked again by each thread
        for (;;) {
            read_pieces(recognizer);
            barrier_->arrive_and_wait();  // then: where each bucket's candidates go
            deal_pieces();
            barrier_->arrive_and_wait();
            judge_buckets(home);
            barrier_->arrive_and_wait();  // then: the window is judged, and the next one set up
            if (done_) return;
        }
    }
    // The same on the calling thread alone.
    void read_window_here() {
        if (!here_) here_.emplace(rules_);
        read_pieces(*here_);
        between();
        deal_pieces();
        between();
        judge_buckets(0);
        between();
    }

    void read_pieces(Recognizer& recognizer) noexcept {
        for (std::size_t k = next_.fetch_add(1); k < window_size_ && !stop_; k = next_.fetch_add(1))
            read_piece(pieces_[slot_][k], recognizer);
    }
    void deal_pieces() noexcept {
        for (std::size_t k = next_.fetch_add(1); k < window_size_ && !stop_; k = next_.fetch_add(1))
            deal(k);
    }
    // Each thread judges its own share of the buckets first, so that a bucket's table stays in the cache of the
    // core that judged it the window before; then it helps with the shares of the others. Buckets are claimed a
    // run at a time, so that the slots of the next bucket's first candidates are fetched while this one ends.
    void judge_buckets(std::size_t home) noexcept {
        const std::size_t shares = claims_.size();
        for (std::size_t s = 0; s < shares; ++s) {
            const std::size_t share = (home + s) % shares;
            const std::size_t first = share * BUCKETS / shares, end = (share + 1) * BUCKETS / shares;
            for (std::size_t b = first + claims_[share].next.fetch_add(RUN); b < end && !stop_;
                 b = first + claims_[share].next.fetch_add(RUN))
                judge(b, std::min(b + RUN, end));
        }
    }

    void read_piece(Piece& piece, Recognizer& recognizer) noexcept {
        try {
            FoundSink sink(reader_bytes_, piece);
            if (obs80_) {
                piece.rows = obs80_candidates(piece.text, sink, recognizer);
            } else {
                const TextScan scan = text_candidates(piece.text, sink, recognizer);
                piece.rows = scan.non_blank_lines;
                piece.any_observation = scan.any_observation;
            }
        } catch (...) {
            piece.error = std::current_exception();
        }
    }

    // The piece's candidates to judge, in its order, to their buckets' places among the window's.
    void deal(std::size_t k) noexcept {
        Piece& piece = pieces_[slot_][k];
        for (Found& found : piece.found) {
            if (found.what() == JUDGE) order_[piece.buckets[found.hash >> (32 - BUCKET_BITS)]++] = {&found, found.hash};
        }
    }

    // The candidates of buckets `first` to `end` in order, bucket by bucket: each new text recognised (and
    // converted) once.
    void judge(std::size_t first, std::size_t end) noexcept {
        constexpr std::size_t AHEAD = 16;  // candidates whose slots are fetched while earlier ones are judged
        constexpr std::size_t NEARER = 6;  // and whose entries
        const std::size_t last = buckets_[end - 1].end;
        for (std::size_t b = first; b < end; ++b) {
            Bucket& bucket = buckets_[b];
            std::vector<ConversionResult>& conversions = bucket.conversions[slot_];
            try {
                conversions.clear();
                if (converted_) conversions.reserve(bucket.end - bucket.begin);
                for (std::size_t n = bucket.begin; n < bucket.end; ++n) {
                    if (n + AHEAD < last) {
                        // The candidate lies in its piece, far from the one before; its slot in the table too,
                        // and once that has come, the entry the slot points to.
                        const Judged& ahead = order_[n + AHEAD];
                        fetch_line(ahead.found);
                        buckets_[ahead.hash >> (32 - BUCKET_BITS)].table.prefetch_hashed(ahead.hash);
                    }
                    if (n + NEARER < last) {
                        const Judged& ahead = order_[n + NEARER];
                        buckets_[ahead.hash >> (32 - BUCKET_BITS)].table.prefetch_entry_hashed(ahead.hash);
                    }
                    judge(bucket, *order_[n].found);
                }
                // The first window tells roughly how many distinct texts the bucket meets in all: its table is
                // sized for them at once rather than grown (and copied) step by step, up to a bound that keeps a
                // text whose first lines mislead from taking much more than its share.
                if (window_ == 0) bucket.table.reserve(std::min(bucket.table.size() * windows_, MOST_RESERVED));
            } catch (...) {
                const std::lock_guard lock(mutex_);
                if (!window_error_[slot_]) window_error_[slot_] = std::current_exception();
            }
        }
    }
    void judge(Bucket& bucket, Found& found) {
        std::vector<ConversionResult>& conversions = bucket.conversions[slot_];
        const std::string_view text(found.data, found.size);
        const std::size_t before = bucket.table.size();
        const std::uint8_t recognized = bucket.table.find_or_insert_hashed(text, found.hash, [&](std::string_view t) {
            ConversionResult conversion = mpc_packed::convert_auto(t, rules_);
            const bool ok = conversion.ok();
            if (ok && converted_) {
                // Recognition converted in mode auto under the same rules; the other modes convert again.
                if (other_mode_ != nullptr) conversion = other_mode_(t);
                found.conversion = static_cast<std::uint32_t>(conversions.size());
                conversions.push_back(std::move(conversion));
            }
            return static_cast<std::uint8_t>(ok ? 1 : 0);
        });
        const bool fresh = bucket.table.size() != before;
        found.set(recognized != 0 ? (fresh ? Kind::new_recognized : Kind::seen_recognized)
                                  : (fresh ? Kind::new_rejected : Kind::seen_rejected));
    }

    void hand_over(std::size_t slot, BucketedTaker& taker) {
        if (window_error_[slot]) std::rethrow_exception(window_error_[slot]);
        const bool every = taker.takes_every_candidate();
        // Where each bucket's conversions of the window lie, read once: the buckets are written all the while by
        // the threads judging the next window, and a bucket's line read for every candidate would be fetched
        // back from them again and again.
        for (std::size_t b = 0; b < BUCKETS; ++b)
            handed_conversions_[b] = buckets_[b].conversions[slot].data();
        for (Piece& piece : pieces_[slot]) {
            if (piece.text.empty()) continue;
            if (piece.error) std::rethrow_exception(piece.error);
            read_.rows += piece.rows;
            read_.any_observation = read_.any_observation || piece.any_observation;
            // The conversions were made on other threads, each bucket's apart: fetched a few candidates ahead.
            constexpr std::size_t AHEAD = 16;
            const std::size_t count = piece.found.size();
            std::uint64_t candidates = 0, repeats = 0;
            for (std::size_t i = 0; i < count; ++i) {
                if (i + AHEAD < count) fetch(conversion_of(piece.found[i + AHEAD]));
                const Found& found = piece.found[i];
                if (!every) {
                    switch (found.what()) {
                        case Kind::empty:
                            continue;
                        case Kind::repeat:
                        case Kind::seen_recognized:
                            ++candidates;
                            ++repeats;
                            continue;
                        case Kind::seen_rejected:
                            ++candidates;
                            continue;
                        default:
                            break;
                    }
                }
                BucketedCandidate candidate{found.what(), std::string_view(found.data, found.size),
                                            found.place == NOWHERE ? BucketedCandidate::NO_PLACE : found.place,
                                            conversion_of(found)};
                taker.take(candidate);
            }
            if (!every) taker.count(candidates, repeats);
        }
        // The conversions taken are let go here, where they were just read, rather than by the thread that judges
        // the window after next.
        for (Bucket& bucket : buckets_)
            bucket.conversions[slot].clear();
    }

    // The conversion of a candidate of the window being handed over.
    [[nodiscard]] ConversionResult* conversion_of(const Found& found) const noexcept {
        if (found.conversion == NOWHERE) return nullptr;
        return handed_conversions_[found.hash >> (32 - BUCKET_BITS)] + found.conversion;
    }
    static void fetch(const ConversionResult* conversion) noexcept {
        if (conversion == nullptr) return;
        const char* bytes = reinterpret_cast<const char*>(conversion);
        for (std::size_t at = 0; at < sizeof(ConversionResult); at += 64)
            fetch_line(bytes + at);
    }

    // Window `w` set up in its slot, once the window that had the slot before is handed over.
    void start_window(std::size_t w) {
        for (std::size_t handed = handed_.load(); handed + 2 <= w && !stop_; handed = handed_.load())
            handed_.wait(handed);
        window_ = w;
        slot_ = w % 2;
        const std::size_t window = pieces_[slot_].size();
        const std::size_t first = w * window;
        window_size_ = std::min(window, all_pieces_.size() - first);
        window_error_[slot_] = nullptr;
        for (std::size_t k = 0; k < window; ++k) {
            Piece& piece = pieces_[slot_][k];
            piece.text = k < window_size_ ? all_pieces_[first + k] : std::string_view();
            piece.found.clear();
            piece.copies.clear();
            std::ranges::fill(piece.buckets, 0);
            piece.rows = 0;
            piece.any_observation = false;
            piece.error = nullptr;
        }
        next_ = 0;
    }

    // Runs on one thread while the others wait at a barrier, in the order of the steps.
    struct Between {
        BucketReading* reading;
        void operator()() noexcept { reading->between(); }
    };
    void between() noexcept {
        try {
            switch (step_++ % 3) {
                case 0: {  // the pieces are read: each bucket's share, and each piece's place in it
                    std::size_t total = 0;
                    for (std::size_t b = 0; b < BUCKETS; ++b) {
                        buckets_[b].begin = total;
                        for (std::size_t k = 0; k < window_size_; ++k)
                            total += std::exchange(pieces_[slot_][k].buckets[b], static_cast<std::uint32_t>(total));
                        buckets_[b].end = total;
                    }
                    order_.resize(total);
                    break;
                }
                case 1:  // dealt: the buckets' shares are claimed afresh
                    for (Claim& claim : claims_)
                        claim.next.store(0, std::memory_order_relaxed);
                    break;
                case 2:  // judged
                    judged_.store(window_ + 1);
                    judged_.notify_all();
                    if (stop_ || window_ + 1 >= windows_) {
                        done_ = true;
                        return;
                    }
                    start_window(window_ + 1);
                    return;
                default:
                    break;
            }
        } catch (...) {
            window_error_[slot_] = std::current_exception();
        }
        next_ = 0;
    }

    std::string_view reader_bytes_;
    std::vector<std::string_view> all_pieces_;
    bool obs80_;
    RuleSet rules_;
    std::uint64_t ceiling_ = distinct_bytes_ceiling();
    bool converted_;
    mpc_packed::Converter other_mode_;          // of the modes pack and unpack
    std::array<std::vector<Piece>, 2> pieces_;  // of the two windows in flight
    std::vector<Bucket> buckets_;
    std::array<ConversionResult*, BUCKETS> handed_conversions_{};  // of the window being handed over, by bucket
    struct Judged {
        Found* found;
        std::uint32_t hash;
    };
    std::vector<Judged> order_;  // the candidates to judge of the window being read, bucket by bucket
    std::size_t windows_ = 0;
    std::size_t window_ = 0, slot_ = 0, window_size_ = 0;  // the window being read
    std::atomic<std::size_t> next_{0};
    struct alignas(64) Claim {
        std::atomic<std::size_t> next{0};  // buckets of the share taken
    };
    std::vector<Claim> claims_;                       // a share of the buckets for each thread that judges
    std::atomic<std::size_t> judged_{0}, handed_{0};  // windows
    std::atomic<bool> stop_{false};
    static constexpr int WAITING = 0, STARTED = 1, ABANDONED = 2;
    std::atomic<int> start_{WAITING};
    unsigned step_ = 0;
    bool done_ = false;
    std::mutex mutex_;
    std::array<std::exception_ptr, 2> window_error_;  // of a bucket or of the steps between
    BucketedRead read_;
    std::optional<Recognizer> here_;  // the calling thread's, when it reads alone
    std::optional<std::barrier<Between>> barrier_;
};

}  // namespace

unsigned bucketed_threads(std::size_t size) noexcept {
    if (size + 1 > distinct_bytes_ceiling() / DISTINCT_BYTES_PER_TEXT_BYTE || size > LARGEST_TEXT) return 0;
    if (forced_threads) return *forced_threads;
    const unsigned cores = std::min(usable_cores(), MAX_THREADS);
    if (cores < 2 || size < BUCKETED_MIN_BYTES) return 0;
    // A thread on each core reads; the calling thread, which hands the windows on, waits for them most of the time.
    // (On two cores as well: it and the result file's thread take less than a core, and the reading more.)
    return cores + 1;
}

ForcedBucketedReading::ForcedBucketedReading(std::size_t piece_bytes, unsigned threads) noexcept
    : threads_(forced_threads), piece_bytes_(forced_piece_bytes) {
    forced_threads = threads;
    forced_piece_bytes = std::max<std::size_t>(piece_bytes, 1);
}

ForcedBucketedReading::~ForcedBucketedReading() {
    forced_threads = threads_;
    forced_piece_bytes = piece_bytes_;
}

BucketedRead read_lines_in_buckets(std::string_view reader_bytes, std::string_view text, bool obs80,
                                   ConvertOptions conversion, bool converted, unsigned threads, BucketedTaker& taker) {
    if (text.empty()) return {};
    BucketReading reading(reader_bytes, text, obs80, conversion, converted, threads,
                          forced_piece_bytes != 0 ? forced_piece_bytes : PIECE_BYTES);
    return reading.run(std::max(threads, 1U), taker);
}

}  // namespace mpc_io::detail
