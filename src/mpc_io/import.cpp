// The import pipeline: the reader chosen by extension and content, recognition and de-duplication of its
// candidates, and the report.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "detail/line_buckets.hpp"
#include "detail/readers.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif

#include "detail/source.hpp"
#include "detail/text_kind.hpp"
#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io {
namespace {

// Counts everything a reader hands over, for the formats whose rows are their candidates.
class RowCountingSink final : public detail::CandidateSink {
public:
    explicit RowCountingSink(detail::CandidateSink& next) : next_(next) {}
    void add(std::string_view candidate) override {
        ++rows;
        next_.add(candidate);
    }
    void locate(std::uint64_t offset) override { next_.locate(offset); }
    std::uint64_t rows = 0;

private:
    detail::CandidateSink& next_;
};

// What a piece of a text read on a thread of its own hands back (see PieceReading): its candidates' distinct texts
// in order of their first appearance in the piece, each once, and the tallies the report sums.
struct PieceEntry {
    enum class Kind : std::uint8_t { recognized, rejected, overlong };
    static constexpr std::uint64_t NO_PLACE = ~std::uint64_t{0};
    std::string_view text;      // the normal form; for an overlong candidate, the text the report shows
    std::uint64_t place;        // of the first candidate, in the reader's bytes, or NO_PLACE when not known
    std::size_t overlong_hash;  // of an overlong candidate's trimmed bytes, which tell its repeats apart
    Kind kind;
};
struct PieceResult {
    std::vector<PieceEntry> entries;
    std::deque<std::string> copies;  // the entries' texts that are not views into the reader's bytes
    std::uint64_t candidates = 0;    // non-empty candidates
    std::uint64_t recognized = 0;    // recognised candidates, repeats included
    std::uint64_t rows = 0;          // non-blank lines
    bool any_observation = false;
    std::exception_ptr error;
};

// Normalises, recognises (once per distinct text) and de-duplicates candidates as they come, keeping only the
// distinct texts: the counts of the report and the list of designations, or instead of that list the auto
// conversions that recognised them.
class PipelineSink final : public detail::CandidateSink, detail::BucketedTaker {
public:
    enum class Keep { designations, conversions, streamed };
    PipelineSink(detail::Recognizer& recognizer, const ImportRequest& request, Keep keep = Keep::designations)
        : recognizer_(recognizer), request_(request), keep_(keep), convert_(converter_for(request.conversion)) {}
    // Keep::streamed: each recognised text converted as the request asks and handed on as it is met.
    void stream_to(ConversionStream& stream) { stream_ = &stream; }

    // The bytes the reader walks (their offsets are the ones locate() and line numbers refer to), and the size
    // that progress reports as the whole.
    void start(std::string_view reader_bytes, std::uint64_t total) {
        reader_bytes_ = reader_bytes;
        bytes_total_ = total;
        if (keep_ == Keep::conversions && conversions.empty()) reserve_conversions(reader_bytes);
        report_progress(0);
    }
    void finish() { report_progress(bytes_total_); }

    void locate(std::uint64_t offset) override { located_ = offset; }

    void add(std::string_view candidate) override {
        take_place(candidate);
        if (candidate.size() > MAX_CANDIDATE_BYTES) return add_overlong(candidate);
        const std::string_view normal = detail::normal_form(candidate, scratch_);
        if (normal.empty()) return;
        ++candidates_found;
        auto& facts = recognizer_.facts(normal);
        const bool first_time = !facts.counted;
        facts.counted = true;
        if (facts.recognized) {
            if (!first_time) {
                ++duplicates_removed;
            } else {
                keep_recognized(normal);
            }
        } else if (first_time) {
            ++rejected_count;
            if (rejected_examples.size() < 3) rejected_examples.emplace_back(normal);
            keep_rejected(normal);
        }
    }

    void add_repeat(std::string_view candidate) override {
        take_place(candidate);
        ++candidates_found;
        ++duplicates_removed;
    }

    // Reads the lines of a part of the reader's bytes in hash buckets on `threads` threads, taking their
    // candidates as add() and add_repeat() would have, each new recognised text converted on the way.
    detail::BucketedRead read_in_buckets(std::string_view text, bool obs80, unsigned threads) {
        // Kept conversions are the recognising ones, in mode auto; a stream's are in the request's mode.
        ConvertOptions conversion = request_.conversion;
        if (keep_ != Keep::streamed) conversion.mode = Mode::auto_;
        return detail::read_lines_in_buckets(reader_bytes_, text, obs80, conversion, keep_ != Keep::designations,
                                             threads, *this);
    }

    // A piece read on its own, its texts taken in order as add() would have taken its candidates: a text already
    // counted by an earlier piece is a repeat here too.
    void merge(const PieceResult& piece) {
        candidates_found += piece.candidates;
        duplicates_removed += piece.recognized;  // less the texts new to the import, below
        constexpr std::size_t AHEAD = 8;         // entries whose slots are fetched while earlier ones are merged
        for (std::size_t k = 0; k < piece.entries.size(); ++k) {
            const PieceEntry& entry = piece.entries[k];
            if (k + AHEAD < piece.entries.size()) recognizer_.prefetch(piece.entries[k + AHEAD].text);
            place_ = entry.place == PieceEntry::NO_PLACE ? std::nullopt : std::optional<std::uint64_t>(entry.place);
            if (entry.kind == PieceEntry::Kind::overlong) {
                if (!overlong_seen_.insert(entry.overlong_hash).second) continue;
                ++rejected_count;
                if (rejected_examples.size() < 3) rejected_examples.emplace_back(entry.text);
                keep_rejected(entry.text);
                continue;
            }
            const bool recognized = entry.kind == PieceEntry::Kind::recognized;
            auto& facts = recognizer_.judged(entry.text, recognized);
            if (facts.counted) continue;
            facts.counted = true;
            if (recognized) {
                --duplicates_removed;
                keep_recognized(entry.text);
            } else {
                ++rejected_count;
                if (rejected_examples.size() < 3) rejected_examples.emplace_back(entry.text);
                keep_rejected(entry.text);
            }
        }
    }

    // Progress reported by the caller of merge(); and after a new start, no less than what was reported before.
    void report_progress(std::uint64_t done) {
        done = std::max(done, progress_floor_);
        if (request_.progress && !request_.progress(std::min(done, bytes_total_), bytes_total_))
            throw ImportCancelled();
        reported_ = std::max(reported_, done);
    }
    void resume(std::string_view reader_bytes, std::uint64_t total, std::uint64_t reported) {
        progress_floor_ = reported;
        start(reader_bytes, total);
    }
    [[nodiscard]] std::uint64_t reported() const noexcept { return reported_; }

    // A candidate too long to be a designation: rejected unconverted; repeats are told apart by a hash of its
    // trimmed bytes rather than by its normal form, which would cost a copy of it.
    void add_overlong(std::string_view candidate) {
        const std::string_view trimmed = mpc_packed::trim(candidate);
        if (trimmed.empty()) return;
        ++candidates_found;
        if (!overlong_seen_.insert(std::hash<std::string_view>{}(trimmed)).second) return;
        ++rejected_count;
        if (rejected_examples.size() >= 3 && rejected.size() >= REJECTED_KEPT) return;
        const std::size_t cut = mpc_packed::offset_after_code_points(trimmed, 64);
        std::string shown = mpc_packed::normalize_white_space(trimmed.substr(0, cut)) + "…";
        if (rejected_examples.size() < 3) rejected_examples.push_back(shown);
        keep_rejected(shown);
    }

    [[nodiscard]] std::uint64_t recognized_count() const noexcept {
        if (keep_ == Keep::streamed) return streamed_;
        return keep_ == Keep::conversions ? conversions.size() : designations.size();
    }

    std::vector<std::string> designations;
    std::vector<ConversionResult> conversions;
    std::vector<std::string> rejected_examples;
    std::vector<RejectedCandidate> rejected;
    std::uint64_t candidates_found = 0;
    std::uint64_t duplicates_removed = 0;
    std::uint64_t rejected_count = 0;

private:
    // Candidates between two progress calls: rare enough to cost nothing measurable, frequent enough (a few
    // hundred KiB of a typical file) that a cancel takes effect at once.
    static constexpr std::uint64_t PROGRESS_EVERY = 4096;

    // Room for as many conversions as the bytes have lines, judged from their first mebibyte: a list of distinct
    // designations is mostly as long as the file, and growing it by doubling would move and touch it again and
    // again. The room is only reserved; pages that no conversion reaches are never touched.
    void reserve_conversions(std::string_view bytes) {
        constexpr std::size_t SAMPLE = std::size_t{1} << 20;
        constexpr std::size_t MOST = std::size_t{1} << 22;
        const std::string_view sample = bytes.substr(0, SAMPLE);
        if (sample.size() < SAMPLE) return;
        const auto lines = static_cast<std::size_t>(detail::count_byte(sample, '\n'));
        const std::size_t estimate = bytes.size() / SAMPLE * (lines + lines / 8 + 1);
        detail::reserve_untouched(conversions, std::min(estimate, MOST));
    }

    // Where the candidate stands, as far as known (a view into the reader's bytes says it, otherwise the reader may
    // have told), and progress every few thousand candidates.
    void take_place(std::string_view candidate) {
        const auto begin = reinterpret_cast<std::uintptr_t>(reader_bytes_.data());
        const auto at = reinterpret_cast<std::uintptr_t>(candidate.data());
        take_known_place(at >= begin && at < begin + reader_bytes_.size() ? std::optional<std::uint64_t>(at - begin)
                                                                          : std::exchange(located_, std::nullopt));
    }
    void take_known_place(std::optional<std::uint64_t> place) {
        place_ = place;
        if (request_.progress && (++calls_ % PROGRESS_EVERY) == 0) report_progress(place_.value_or(last_place_));
        if (place_) last_place_ = *place_;
    }

    // A candidate of read_in_buckets, in the text's order: what add() or add_repeat() does with it.
    void take(detail::BucketedCandidate& candidate) override {
        using Kind = detail::BucketedCandidate::Kind;
        take_known_place(candidate.place == detail::BucketedCandidate::NO_PLACE
                             ? std::nullopt
                             : std::optional<std::uint64_t>(candidate.place));
        switch (candidate.kind) {
            case Kind::empty:
                return;
            case Kind::overlong:
                return add_overlong(candidate.text);
            case Kind::repeat:
            case Kind::seen_recognized:
                ++candidates_found;
                ++duplicates_removed;
                return;
            case Kind::seen_rejected:
                ++candidates_found;
                return;
            case Kind::new_recognized:
                ++candidates_found;
                return keep_converted(candidate);
            case Kind::new_rejected:
                ++candidates_found;
                ++rejected_count;
                if (rejected_examples.size() < 3) rejected_examples.emplace_back(candidate.text);
                return keep_rejected(candidate.text);
        }
    }

    // Every candidate for progress; otherwise only the new texts.
    [[nodiscard]] bool takes_every_candidate() const override { return static_cast<bool>(request_.progress); }
    void count(std::uint64_t candidates, std::uint64_t repeats) override {
        candidates_found += candidates;
        duplicates_removed += repeats;
    }

    // keep_recognized with the conversion read_in_buckets made. The candidate's text is read only where it is
    // kept: its two words, written one by one by the caller just before, would be read back as one that the
    // processor cannot forward, and wait for every store before them.
    void keep_converted(const detail::BucketedCandidate& candidate) {
        switch (keep_) {
            case Keep::conversions:
                detail::make_room_for_one(conversions);
                conversions.push_back(std::move(*candidate.conversion));
                return;
            case Keep::streamed:
                ++streamed_;
                return stream_->add(std::move(*candidate.conversion));
            case Keep::designations:
                designations.emplace_back(candidate.text);
                return;
        }
    }

    void keep_recognized(std::string_view normal) {
        switch (keep_) {
            case Keep::conversions:
                detail::make_room_for_one(conversions);
                conversions.push_back(recognizer_.conversion(normal));
                return;
            case Keep::streamed:
                ++streamed_;
                // Recognition converted in mode auto under the same rules; the other modes convert again.
                if (request_.conversion.mode != Mode::auto_) return stream_->add(convert_(normal));
                return stream_->add(recognizer_.conversion(normal));
            case Keep::designations:
                designations.emplace_back(normal);
                return;
        }
    }

    void keep_rejected(std::string_view text) {
        if (rejected.size() >= REJECTED_KEPT) return;
        rejected.push_back({std::string(text), place_ ? line_at(*place_) : 0});
    }

    // The line (from 1) of a byte offset into the reader's bytes. Counted onwards from the last answer, so the
    // lines of all kept rejects together cost one pass over the file at most.
    std::uint64_t line_at(std::uint64_t offset) {
        offset = std::min<std::uint64_t>(offset, reader_bytes_.size());
        if (offset < counted_to_) counted_to_ = 0, counted_lines_ = 0;
        const std::string_view range = reader_bytes_.substr(counted_to_, offset - counted_to_);
        if (range.find('\r') == std::string_view::npos) {
            counted_lines_ += detail::count_byte(range, '\n');  // the usual file: LF alone ends its lines
        } else {
            for (std::size_t i = counted_to_; i < offset; ++i) {
                const char c = reader_bytes_[i];
                // LF, CR LF and a lone CR each end one line.
                if (c == '\n' || (c == '\r' && (i + 1 >= reader_bytes_.size() || reader_bytes_[i + 1] != '\n')))
                    ++counted_lines_;
            }
        }
        counted_to_ = offset;
        return counted_lines_ + 1;
    }

    detail::Recognizer& recognizer_;
    const ImportRequest& request_;
    Keep keep_;
    Converter convert_;  // for Keep::streamed in the modes pack and unpack
    ConversionStream* stream_ = nullptr;
    std::uint64_t streamed_ = 0;
    std::string scratch_;
    std::unordered_set<std::size_t> overlong_seen_;
    std::string_view reader_bytes_;
    std::uint64_t bytes_total_ = 0;
    std::uint64_t calls_ = 0;
    std::optional<std::uint64_t> located_;  // told by the reader for the next candidate
    std::optional<std::uint64_t> place_;    // of the candidate being added
    std::uint64_t last_place_ = 0;          // the furthest place known so far, for progress
    std::size_t counted_to_ = 0;
    std::uint64_t counted_lines_ = 0;
    std::uint64_t reported_ = 0;        // the most progress reported
    std::uint64_t progress_floor_ = 0;  // what a new start reports no less than
};

struct Route {
    std::string format_key;
    std::uint64_t rows_read = 0;
};

// --- Large files on several threads -----------------------------------------------------------------------------
//
// A mapped file read as OBS80 lines or as plain text is cut into pieces at line ends, each read on a worker thread
// with a recognition cache of its own into a PieceResult; the calling thread merges the results in the pieces'
// order into the pipeline, which then holds what one reading of the whole text gives, since a text is new to the
// import at its first appearance in the first piece that holds it. The calling thread alone reports progress, so
// a cancel ends the import as before. Should the distinct texts of the pieces together outgrow the ceiling, the
// text is read once more in one go, which meets the ceiling exactly where a single reading meets it.

enum class LineFormat { obs80, text };

struct LinesRead {
    std::uint64_t rows = 0;  // non-blank lines
    bool any_observation = false;
};

LinesRead read_lines(LineFormat format, std::string_view text, detail::CandidateSink& sink,
                     detail::Recognizer& recognizer) {
    if (format == LineFormat::obs80) return {detail::obs80_candidates(text, sink, recognizer), false};
    const detail::TextScan scan = detail::text_candidates(text, sink, recognizer);
    return {scan.non_blank_lines, scan.any_observation};
}

// What the workers and the calling thread share while the pieces are read.
struct PieceShared {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> bytes_read{0};      // of all pieces, for progress
    std::atomic<std::uint64_t> distinct_bytes{0};  // the pieces' recognition caches together
    std::atomic<bool> too_many{false};             // ... outgrew the ceiling
    std::uint64_t ceiling = 0;
};

// Thrown inside a worker to leave a piece when the reading stops.
struct PieceStopped {};

// The pipeline's add() for one piece, keeping what merge() needs.
class PieceSink final : public detail::CandidateSink {
public:
    PieceSink(std::string_view reader_bytes, std::string_view piece, detail::Recognizer& recognizer,
              std::unordered_set<std::size_t>& overlong_seen, PieceResult& result, PieceShared& shared)
        : reader_bytes_(reader_bytes),
          piece_(piece),
          recognizer_(recognizer),
          result_(result),
          shared_(shared),
          overlong_seen_(overlong_seen),
          published_distinct_(recognizer.distinct_bytes()) {}

    void add(std::string_view candidate) override {
        if (++calls_ % CHECK_EVERY == 0) check(candidate.data());
        const std::uint64_t place = place_of(candidate);
        if (candidate.size() > MAX_CANDIDATE_BYTES) return add_overlong(candidate, place);
        const std::string_view normal = detail::normal_form(candidate, scratch_);
        if (normal.empty()) return;
        ++result_.candidates;
        auto& facts = recognizer_.facts(normal);
        if (facts.recognized) ++result_.recognized;
        if (facts.counted) return;
        facts.counted = true;
        const auto kind = facts.recognized ? PieceEntry::Kind::recognized : PieceEntry::Kind::rejected;
        result_.entries.push_back({kept(normal), place, 0, kind});
    }
    void add_repeat(std::string_view candidate) override {
        if (++calls_ % CHECK_EVERY == 0) check(candidate.data());
        ++result_.candidates;
        ++result_.recognized;
    }

    // Publishes the rest of the piece's progress and of its cache's size.
    void finish() { publish(piece_.size()); }

private:
    // Often enough that a stop or the ceiling takes effect at once, rarely enough to cost nothing measurable.
    static constexpr std::uint64_t CHECK_EVERY = 4096;

    void add_overlong(std::string_view candidate, std::uint64_t place) {
        const std::string_view trimmed = mpc_packed::trim(candidate);
        if (trimmed.empty()) return;
        ++result_.candidates;
        const std::size_t hash = std::hash<std::string_view>{}(trimmed);
        if (!overlong_seen_.insert(hash).second) return;
        const std::size_t cut = mpc_packed::offset_after_code_points(trimmed, 64);
        result_.copies.push_back(mpc_packed::normalize_white_space(trimmed.substr(0, cut)) + "…");
        result_.entries.push_back({result_.copies.back(), place, hash, PieceEntry::Kind::overlong});
    }

    [[nodiscard]] std::uint64_t place_of(std::string_view text) const noexcept {
        const auto begin = reinterpret_cast<std::uintptr_t>(reader_bytes_.data());
        const auto at = reinterpret_cast<std::uintptr_t>(text.data());
        return at >= begin && at < begin + reader_bytes_.size() ? at - begin : PieceEntry::NO_PLACE;
    }
    // `text` for an entry: itself when it is a view into the reader's bytes, which outlive the merge, else a copy.
    std::string_view kept(std::string_view text) {
        if (place_of(text) != PieceEntry::NO_PLACE) return text;
        return result_.copies.emplace_back(text);
    }

    void check(const char* at) {
        const auto begin = reinterpret_cast<std::uintptr_t>(piece_.data());
        const auto p = reinterpret_cast<std::uintptr_t>(at);
        if (p >= begin && p <= begin + piece_.size()) publish(p - begin);
        if (shared_.stop.load(std::memory_order_relaxed)) throw PieceStopped{};
    }
    void publish(std::uint64_t read) {
        if (read > published_read_) {
            shared_.bytes_read.fetch_add(read - published_read_, std::memory_order_relaxed);
            published_read_ = read;
        }
        const std::uint64_t distinct = recognizer_.distinct_bytes();
        const std::uint64_t all =
            shared_.distinct_bytes.fetch_add(distinct - published_distinct_, std::memory_order_relaxed) + distinct -
            published_distinct_;
        published_distinct_ = distinct;
        if (all > shared_.ceiling) {
            shared_.too_many = true;
            shared_.stop = true;
            throw PieceStopped{};
        }
    }

    std::string_view reader_bytes_;
    std::string_view piece_;
    detail::Recognizer& recognizer_;
    PieceResult& result_;
    PieceShared& shared_;
    std::unordered_set<std::size_t>& overlong_seen_;
    std::string scratch_;
    std::uint64_t calls_ = 0;
    std::uint64_t published_read_ = 0;
    std::uint64_t published_distinct_ = 0;
};

// Reads the pieces of a text on worker threads, a few pieces ahead of the calling thread, which takes their results
// in order.
class PieceReading {
public:
    PieceReading(std::string_view reader_bytes, std::vector<std::string_view> pieces, LineFormat format, RuleSet rules,
                 unsigned threads)
        : reader_bytes_(reader_bytes),
          pieces_(std::move(pieces)),
          format_(format),
          rules_(rules),
          results_(pieces_.size()),
          done_(pieces_.size(), false),
          ahead_(std::size_t{threads} + 1) {
        shared_.ceiling = detail::distinct_bytes_ceiling();
        threads = std::min<unsigned>(threads, static_cast<unsigned>(pieces_.size()));
        workers_.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i)
                workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // The workers that started read all pieces; without any, the caller reads in one go.
            if (workers_.empty()) throw;
        }
    }
    ~PieceReading() { stop(); }
    PieceReading(const PieceReading&) = delete;
    PieceReading& operator=(const PieceReading&) = delete;

    [[nodiscard]] std::size_t size() const noexcept { return pieces_.size(); }
    [[nodiscard]] const char* end_of(std::size_t i) const noexcept { return pieces_[i].data() + pieces_[i].size(); }

    // The result of piece `i` once it is read, the pieces before it taken; `progress` is given the bytes read so
    // far every few milliseconds meanwhile. Nothing when the reading stopped because the pieces' distinct texts
    // outgrew the ceiling. Rethrows what reading a piece threw.
    template <typename Progress>
    std::optional<PieceResult> take(std::size_t i, Progress&& progress) {
        std::unique_lock lock(mutex_);
        std::uint64_t reported = 0;
        while (!done_[i] && !shared_.stop) {
            if (ready_.wait_for(lock, std::chrono::milliseconds(10)) == std::cv_status::timeout) {
                const std::uint64_t read = shared_.bytes_read.load(std::memory_order_relaxed);
                if (read == reported) continue;
                reported = read;
                lock.unlock();
                progress(read);
                lock.lock();
            }
        }
        if (shared_.too_many) {
            lock.unlock();
            stop();
            return std::nullopt;
        }
        if (!done_[i]) {
            lock.unlock();
            stop();
            for (PieceResult& result : results_) {
                if (result.error) std::rethrow_exception(result.error);
            }
            return std::nullopt;  // not reached: a stop is the ceiling's or an error's
        }
        PieceResult result = std::move(results_[i]);
        taken_ = i + 1;
        lock.unlock();
        ready_.notify_all();
        if (result.error) std::rethrow_exception(result.error);
        return result;
    }

    // Stops the workers and waits for them.
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            shared_.stop = true;
        }
        ready_.notify_all();
        workers_.clear();
    }

private:
    void work() {
        // The ceiling is per thread; a worker's is its caller's.
        const detail::DistinctBytesCeiling ceiling(shared_.ceiling);
        // One cache for all pieces of a worker, so that a text is converted once per worker rather than once per
        // piece. A worker takes its pieces in their order, so a text it met in an earlier piece was counted by the
        // time a later piece is merged: a piece lists only the texts new to its worker.
        detail::Recognizer recognizer(rules_);
        std::unordered_set<std::size_t> overlong_seen;
        std::size_t entries = 0;  // of the worker's last piece, to reserve as many for the next
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return shared_.stop || next_ >= pieces_.size() || next_ < taken_ + ahead_; });
                if (shared_.stop || next_ >= pieces_.size()) return;
                i = next_++;
            }
            PieceResult result;
            result.entries.reserve(entries);
            try {
                PieceSink sink(reader_bytes_, pieces_[i], recognizer, overlong_seen, result, shared_);
                const LinesRead read = read_lines(format_, pieces_[i], sink, recognizer);
                sink.finish();
                result.rows = read.rows;
                result.any_observation = read.any_observation;
                entries = result.entries.size();
            } catch (const PieceStopped&) {
                return;
            } catch (const detail::TooManyCandidates&) {
                shared_.too_many = true;
                stop_others();
                return;
            } catch (...) {
                result.error = std::current_exception();
                result.entries.clear();
                result.copies.clear();
            }
            const bool failed = static_cast<bool>(result.error);
            {
                const std::lock_guard lock(mutex_);
                results_[i] = std::move(result);
                done_[i] = true;
                if (failed) shared_.stop = true;
            }
            ready_.notify_all();
        }
    }
    void stop_others() {
        {
            const std::lock_guard lock(mutex_);
            shared_.stop = true;
        }
        ready_.notify_all();
    }

    std::string_view reader_bytes_;
    std::vector<std::string_view> pieces_;
    LineFormat format_;
    RuleSet rules_;
    PieceShared shared_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<PieceResult> results_;
    std::vector<bool> done_;
    std::size_t next_ = 0;   // the next piece a worker takes
    std::size_t taken_ = 0;  // pieces the calling thread took
    std::size_t ahead_;      // how many pieces workers may read ahead of it
    std::vector<std::jthread> workers_;
};

// What a route reads into. A table header met after some pieces of a stream were already read as plain text
// makes the table's reading start afresh: the lines before a header never count.
class Reading {
public:
    virtual detail::CandidateSink& sink() = 0;
    virtual detail::Recognizer& recognizer() = 0;
    virtual void restart() = 0;
    // The bytes the readers walk and the size progress counts to; empty and 0 for a stream.
    virtual void start(std::string_view bytes, std::uint64_t total) = 0;
    // Reads the lines of `text`, which is the bytes given to start() or a piece of a stream, as OBS80 lines or as
    // plain text.
    virtual LinesRead lines(LineFormat format, std::string_view text) {
        return read_lines(format, text, sink(), recognizer());
    }

protected:
    ~Reading() = default;
};

// The kind a file is read as: the one asked for, else the one its extension names, else judged by content.
ReadAs kind_for(std::string_view extension, ReadAs read_as) {
    if (read_as != ReadAs::judged) return read_as;
    if (extension == ".json") return ReadAs::json;
    if (extension == ".xml") return ReadAs::xml;
    if (extension == ".obs" || extension == ".obs80") return ReadAs::obs80;
    if (extension == ".csv" || extension == ".tsv" || extension == ".psv") return ReadAs::table;
    return ReadAs::judged;
}

// Reads a text, whole or in pieces, with the reader its kind, then its content, chooses.
Route read_by_route(detail::LineChunks& chunks, ReadAs kind, const std::string& name, Reading& reading) {
    if (kind == ReadAs::json || kind == ReadAs::xml) {
        RowCountingSink rows(reading.sink());
        if (kind == ReadAs::json) {
            detail::json_candidates(chunks.whole(), name, rows);
            return {"json", rows.rows};
        }
        detail::xml_candidates(chunks.whole(), name, rows);
        return {"xml", rows.rows};
    }
    const auto read_as_table = [&](const detail::HeaderScan& header) {
        const std::string_view text = chunks.current_and_rest();
        Route route{std::string(detail::header_format_key(header)), 0};
        detail::delimited_candidates(text, header, reading.sink(), &route.rows_read);
        return route;
    };
    // A table is held whole from the start: no piece taken before, which might have cut a long line short.
    if (kind == ReadAs::table) return read_as_table(detail::scan_for_header(chunks.current_and_rest()));
    std::string_view chunk;
    if (kind == ReadAs::obs80) {
        Route route{"obs80", 0};
        while (chunks.next(chunk))
            route.rows_read += reading.lines(LineFormat::obs80, chunk).rows;
        return route;
    }
    if (!chunks.next(chunk)) chunk = {};

    std::optional<std::size_t> orbit_rows;
    if (kind == ReadAs::mpcorb) orbit_rows = detail::forced_orbit_rows_start(chunk);
    if (kind == ReadAs::judged) orbit_rows = detail::orbit_rows_start(chunk);
    if (orbit_rows) {
        Route route{"mpcorb", detail::orbit_candidates(chunk.substr(*orbit_rows), reading.sink())};
        while (chunks.next(chunk))
            route.rows_read += detail::orbit_candidates(chunk, reading.sink());
        return route;
    }

    detail::TextScan total;
    bool first = true;
    do {
        if (kind == ReadAs::judged) {
            const detail::HeaderScan header = detail::scan_for_header(chunk);
            if (header.header) {
                if (!first) reading.restart();
                return read_as_table(header);
            }
        }
        const LinesRead scan = reading.lines(LineFormat::text, chunk);
        total.non_blank_lines += scan.rows;
        total.any_observation = total.any_observation || scan.any_observation;
        first = false;
    } while (chunks.next(chunk));
    return {total.any_observation ? "obs80" : "text", total.non_blank_lines};
}

// A compressed file, a pipe or device, or standard input when `path` is null, as pieces of whole lines, read and
// decompressed as they are needed. (A plain file is mapped instead: read_source.)
struct OpenedSource {
    std::unique_ptr<detail::ByteStream> stream;
    std::optional<detail::LineChunks> chunks;
};

void open_source(OpenedSource& source, const std::filesystem::path* path, const std::string& name, ReadAs kind,
                 const ImportRequest& request) {
    const auto require_supported = [&](Compression compression) {
        if (!compression_supported(compression))
            throw ImportError(ImportError::Kind::unsupported_archive, name, 0, 0,
                              std::string(compression_name(compression)));
    };
    Compression compression = Compression::none;
    if (path != nullptr) {
        compression = compression_of(*path);
        require_supported(compression);
        source.stream = detail::file_stream(*path);
    } else {
        source.stream = detail::standard_input_stream();
        // Standard input has no name: its first bytes tell a compressed stream.
        std::string head = detail::read_head(*source.stream, COMPRESSION_MAGIC_BYTES);
        compression = compression_of_content(head);
        require_supported(compression);
        source.stream = detail::prefixed_stream(std::move(head), std::move(source.stream));
    }
    source.stream = detail::decoding_stream(compression, std::move(source.stream), name, request.max_expanded_bytes);
    source.stream = detail::readable_stream(std::move(source.stream), name, kind == ReadAs::xml);
    source.chunks.emplace(*source.stream, name);
}

// Whether a path names something that is read as a stream although its name says no compression: a named pipe,
// a process substitution (/dev/fd/N), a device. Only a regular file is mapped; where the system has no such
// files, every named file is.
bool is_stream(const std::filesystem::path& path) {
#if defined(__unix__) || defined(__APPLE__)
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
#else
    (void)path;
    return false;
#endif
}

// Reads bytes held whole (a mapped file, a file in memory) with the reader their kind or content chooses.
Route read_held_bytes(std::string_view held, const std::string& name, ReadAs kind, Reading& reading) {
    std::string decoded;
    const std::string_view bytes = detail::readable_text(held, name, kind == ReadAs::xml, decoded);
    const bool document = kind == ReadAs::json || kind == ReadAs::xml;
    const std::string_view text =
        bytes.starts_with(mpc_packed::UTF8_BOM) && !document ? bytes.substr(mpc_packed::UTF8_BOM.size()) : bytes;
    reading.start(text, bytes.size());
    detail::LineChunks chunks(bytes);
    return read_by_route(chunks, kind, name, reading);
}

// The name of the source in messages, and in the report without its folders.
std::string source_name(const ImportSource& source, bool folders) {
    if (std::holds_alternative<StandardInput>(source)) return "-";
    const std::filesystem::path& path = std::holds_alternative<FileInMemory>(source)
                                            ? std::get<FileInMemory>(source).name
                                            : std::get<std::filesystem::path>(source);
    return detail::display_name(folders ? path : path.filename());
}

// Reads the request's source into a Reading. A plain file is mapped; a file, mapped or decompressed, is guarded
// against changing while it is read; the limits of memory become ImportError.
Route read_source(const ImportRequest& request, Reading& reading) {
    const std::string name = source_name(request.source, true);
    if (const auto* file = std::get_if<FileInMemory>(&request.source))
        return read_held_bytes(file->bytes, name, kind_for(file_extension(judged_name(file->name)), request.kind),
                               reading);
    const auto* path = std::get_if<std::filesystem::path>(&request.source);
    const ReadAs kind = kind_for(path != nullptr ? file_extension(judged_name(*path)) : std::string(), request.kind);
    if (path != nullptr && compression_of(*path) == Compression::none && !is_stream(*path)) {
        return detail::read_file(
            *path, [&](const FileBytes& file) { return read_held_bytes(file.bytes(), name, kind, reading); });
    }
    OpenedSource source;
    // As for a mapped file: whatever the reading gave or threw, a file that changed meanwhile fails as changed.
    const auto require_unchanged = [&] {
        if (source.stream) source.stream->require_unchanged();
    };
    try {
        open_source(source, path, name, kind, request);
        reading.start({}, 0);
        Route route = read_by_route(*source.chunks, kind, name, reading);
        require_unchanged();
        return route;
    } catch (const detail::TooManyCandidates&) {
        require_unchanged();
        throw ImportError(ImportError::Kind::too_large, name, 0, 0,
                          std::to_string(detail::distinct_bytes_ceiling() >> 20) + " MiB");
    } catch (...) {
        require_unchanged();
        throw;
    }
}

// The import pipeline as a Reading.
class PipelineReading final : public Reading {
public:
    PipelineReading(const ImportRequest& request, PipelineSink::Keep keep) : request_(request), keep_(keep) {
        restart();
    }
    detail::CandidateSink& sink() override { return state_->pipeline; }
    detail::Recognizer& recognizer() override { return state_->recognizer; }
    void restart() override {
        state_ = new_state();
        if (started_) state_->pipeline.start(bytes_, total_);
    }
    // Keep::streamed: where the conversions go.
    void stream_to(ConversionStream& stream) {
        stream_ = &stream;
        state_->pipeline.stream_to(stream);
    }
    void start(std::string_view bytes, std::uint64_t total) override {
        started_ = true;
        bytes_ = bytes;
        total_ = total;
        state_->pipeline.start(bytes, total);
    }
    PipelineSink& pipeline() { return state_->pipeline; }
    [[nodiscard]] const ImportRequest& request() const noexcept { return request_; }

    LinesRead lines(LineFormat format, std::string_view text) override {
        // Only a mapped file's bytes are shared among threads; a stream's pieces come one after another.
        const detail::LineSharing sharing = detail::line_sharing(text.size());
        const auto begin = reinterpret_cast<std::uintptr_t>(bytes_.data());
        const auto at = reinterpret_cast<std::uintptr_t>(text.data());
        const bool mapped = !bytes_.empty() && at >= begin && at + text.size() <= begin + bytes_.size();
        if (mapped && sharing.threads == 0) {
            if (const unsigned threads = detail::bucketed_threads(text.size()); threads != 0) {
                const detail::BucketedRead read =
                    state_->pipeline.read_in_buckets(text, format == LineFormat::obs80, threads);
                return {read.rows, read.any_observation};
            }
        }
        if (sharing.threads == 0 || !mapped) return Reading::lines(format, text);
        std::optional<PieceReading> started;
        try {
            started.emplace(bytes_, detail::pieces_at_line_ends(text, sharing.piece_bytes), format,
                            request_.conversion.rules, sharing.threads);
        } catch (const std::system_error&) {
            return Reading::lines(format, text);  // no thread to be had
        }
        PieceReading& pieces = *started;
        LinesRead read;
        PipelineSink& pipeline = state_->pipeline;
        std::uint64_t done = 0;  // bytes of the text read, as far as reported
        const auto progress = [&](std::uint64_t now) {
            done = std::max(done, now);
            pipeline.report_progress(at - begin + done);
        };
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            std::optional<PieceResult> piece = pieces.take(i, progress);
            if (!piece) {
                // Too many distinct texts for the pieces together: read in one go, as without threads.
                const std::uint64_t reported = pipeline.reported();
                state_ = new_state();
                state_->pipeline.resume(bytes_, total_, reported);
                return Reading::lines(format, text);
            }
            pipeline.merge(*piece);
            read.rows += piece->rows;
            read.any_observation = read.any_observation || piece->any_observation;
            progress(static_cast<std::uint64_t>(pieces.end_of(i) - text.data()));
        }
        return read;
    }

private:
    struct State {
        State(const ImportRequest& request, PipelineSink::Keep keep)
            : recognizer(request.conversion.rules), pipeline(recognizer, request, keep) {}
        detail::Recognizer recognizer;
        PipelineSink pipeline;
    };
    // A fresh state; what a stream was given before is forgotten with the old one.
    std::unique_ptr<State> new_state() {
        auto state = std::make_unique<State>(request_, keep_);
        if (stream_ != nullptr) {
            stream_->restart();
            state->pipeline.stream_to(*stream_);
        }
        return state;
    }

    const ImportRequest& request_;
    PipelineSink::Keep keep_;
    ConversionStream* stream_ = nullptr;
    bool started_ = false;
    std::string_view bytes_;
    std::uint64_t total_ = 0;
    std::unique_ptr<State> state_;
};

// Runs the pipeline over the request's source; the sink keeps the designations or their conversions and the
// counts.
ImportReport import_into(PipelineReading& reading) {
    const ImportRequest& request = reading.request();
    Route route = read_source(request, reading);
    PipelineSink& pipeline = reading.pipeline();
    pipeline.finish();
    return ImportReport{
        .source_name = source_name(request.source, false),
        .format_key = std::move(route.format_key),
        .rows_read = route.rows_read,
        .candidates_found = pipeline.candidates_found,
        .recognized_count = pipeline.recognized_count(),
        .duplicates_removed = pipeline.duplicates_removed,
        .rejected_count = pipeline.rejected_count,
        .rejected_examples = std::move(pipeline.rejected_examples),
    };
}

}  // namespace

std::string_view ImportReport::format_name(Language lang) const {
    for (const FormatLabel& label : FORMAT_LABELS) {
        if (label.key == format_key) return mpc_messages::text(lang, label.kind);
    }
    return format_key;
}

std::string ImportReport::summary(Language lang) const {
    using mpc_messages::ImportText;
    std::string examples;
    if (!rejected_examples.empty()) {
        std::string listed;
        for (std::size_t i = 0; i < rejected_examples.size(); ++i) {
            if (i > 0) listed += ", ";
            listed += rejected_examples[i];
        }
        examples = mpc_messages::filled(mpc_messages::text(lang, ImportText::examples), {{"examples", listed}});
    }
    const std::string rows = std::to_string(rows_read), candidates = std::to_string(candidates_found),
                      recognized = std::to_string(recognized_count), duplicates = std::to_string(duplicates_removed),
                      rejected = std::to_string(rejected_count);
    return mpc_messages::filled(mpc_messages::text(lang, ImportText::summary), {{"format", format_name(lang)},
                                                                                {"rows", rows},
                                                                                {"candidates", candidates},
                                                                                {"recognized", recognized},
                                                                                {"duplicates", duplicates},
                                                                                {"rejected", rejected},
                                                                                {"examples", examples}});
}

detail::CandidateRead detail::read_candidates_for_report(const std::filesystem::path& path) {
    class Collecting final : public Reading {
    public:
        detail::CandidateSink& sink() override { return sink_; }
        detail::Recognizer& recognizer() override { return *recognizer_; }
        void restart() override {
            sink_.items.clear();
            recognizer_ = std::make_unique<detail::Recognizer>();
        }
        void start(std::string_view, std::uint64_t) override {}
        detail::CollectingSink sink_;
        std::unique_ptr<detail::Recognizer> recognizer_ = std::make_unique<detail::Recognizer>();
    } reading;
    Route route = read_source({.source = path}, reading);
    return {std::move(reading.sink_.items), std::move(route.format_key), route.rows_read};
}

Import import_designations(const ImportRequest& request) {
    // Recognition converts in mode auto; an import converted in that mode keeps those conversions.
    const bool recognition_converts =
        request.gives == ImportGives::conversions && request.conversion.mode == Mode::auto_;
    PipelineReading reading(request, request.stream != nullptr ? PipelineSink::Keep::streamed
                                     : recognition_converts    ? PipelineSink::Keep::conversions
                                                               : PipelineSink::Keep::designations);
    if (request.stream != nullptr) reading.stream_to(*request.stream);
    Import imported{.report = import_into(reading), .designations = {}, .results = {}, .rejected = {}};
    PipelineSink& pipeline = reading.pipeline();
    imported.rejected = std::move(pipeline.rejected);
    if (request.stream != nullptr) return imported;
    if (recognition_converts) {
        imported.results = std::move(pipeline.conversions);
    } else if (request.gives == ImportGives::conversions) {
        imported.results = convert_normalized(pipeline.designations, request.conversion);
    } else {
        imported.designations = std::move(pipeline.designations);
    }
    return imported;
}

std::optional<ReadAs> read_as_from_name(std::string_view name) noexcept {
    constexpr std::array<ReadAs, READ_AS_NAMES.size()> KINDS = {ReadAs::json,  ReadAs::xml,  ReadAs::obs80,
                                                                ReadAs::table, ReadAs::text, ReadAs::mpcorb};
    for (std::size_t i = 0; i < READ_AS_NAMES.size(); ++i) {
        if (READ_AS_NAMES[i] == name) return KINDS[i];
    }
    return std::nullopt;
}

}  // namespace mpc_io
