// The import pipeline: the reader chosen by extension and content, recognition and de-duplication of its
// candidates, and the report.
#include "detail/import.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "detail/source.hpp"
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

// Normalises, recognises (once per distinct text) and de-duplicates candidates as they come, keeping only the
// distinct texts: the counts of the report and the list of designations, or instead of that list the auto
// conversions that recognised them.
class PipelineSink final : public detail::CandidateSink {
public:
    enum class Keep { designations, conversions };
    PipelineSink(detail::Recognizer& recognizer, const ImportOptions& options, Keep keep = Keep::designations)
        : recognizer_(recognizer), options_(options), keep_(keep) {}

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
        // Where the candidate stands, as far as known: a view into the reader's bytes says it, otherwise the
        // reader may have told.
        const auto begin = reinterpret_cast<std::uintptr_t>(reader_bytes_.data());
        const auto at = reinterpret_cast<std::uintptr_t>(candidate.data());
        place_ = at >= begin && at < begin + reader_bytes_.size() ? std::optional<std::uint64_t>(at - begin)
                                                                  : std::exchange(located_, std::nullopt);
        if (options_.progress && (++calls_ % PROGRESS_EVERY) == 0) report_progress(place_.value_or(last_place_));
        if (place_) last_place_ = *place_;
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
            } else if (keep_ == Keep::conversions) {
                detail::make_room_for_one(conversions);
                conversions.push_back(recognizer_.conversion(normal));
            } else {
                designations.emplace_back(normal);
            }
        } else if (first_time) {
            ++rejected_count;
            if (rejected_examples.size() < 3) rejected_examples.emplace_back(normal);
            keep_rejected(normal);
        }
    }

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
        const auto lines = static_cast<std::size_t>(std::count(sample.begin(), sample.end(), '\n'));
        const std::size_t estimate = bytes.size() / SAMPLE * (lines + lines / 8 + 1);
        detail::reserve_untouched(conversions, std::min(estimate, MOST));
    }

    void report_progress(std::uint64_t done) {
        if (options_.progress && !options_.progress(std::min(done, bytes_total_), bytes_total_))
            throw ImportCancelled();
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
        for (std::size_t i = counted_to_; i < offset; ++i) {
            const char c = reader_bytes_[i];
            // LF, CR LF and a lone CR each end one line.
            if (c == '\n' || (c == '\r' && (i + 1 >= reader_bytes_.size() || reader_bytes_[i + 1] != '\n')))
                ++counted_lines_;
        }
        counted_to_ = offset;
        return counted_lines_ + 1;
    }

    detail::Recognizer& recognizer_;
    const ImportOptions& options_;
    Keep keep_;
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
};

struct Route {
    std::string format_key;
    std::uint64_t rows_read = 0;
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
    std::string_view chunk;
    if (kind == ReadAs::obs80) {
        Route route{"obs80", 0};
        while (chunks.next(chunk))
            route.rows_read += detail::obs80_candidates(chunk, reading.sink(), reading.recognizer());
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

    const auto read_as_table = [&](const detail::HeaderScan& header) {
        const std::string_view text = chunks.current_and_rest();
        Route route{std::string(detail::header_format_key(header)), 0};
        detail::delimited_candidates(text, header, reading.sink(), &route.rows_read);
        return route;
    };
    if (kind == ReadAs::table) return read_as_table(detail::scan_for_header(chunks.current_and_rest()));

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
        const detail::TextScan scan = detail::text_candidates(chunk, reading.sink(), reading.recognizer());
        total.non_blank_lines += scan.non_blank_lines;
        total.any_observation = total.any_observation || scan.any_observation;
        first = false;
    } while (chunks.next(chunk));
    return {total.any_observation ? "obs80" : "text", total.non_blank_lines};
}

// A compressed file, or standard input when `path` is null, as pieces of whole lines, read and decompressed as
// they are needed. (A plain file is mapped instead: read_source.)
struct OpenedSource {
    std::unique_ptr<detail::ByteStream> stream;
    std::optional<detail::LineChunks> chunks;
};

void open_source(OpenedSource& source, const std::filesystem::path* path, const std::string& name) {
    const Compression compression = path != nullptr ? compression_of(*path) : Compression::none;
    if (!compression_supported(compression))
        throw ImportError(ImportError::Kind::unsupported_archive, name, 0, 0,
                          std::string(compression_name(compression)));
    source.stream = path != nullptr ? detail::file_stream(*path) : detail::standard_input_stream();
    source.stream = detail::decoding_stream(compression, std::move(source.stream), name);
    source.chunks.emplace(*source.stream, name);
}

// Reads a file (or standard input when `path` is null) into a Reading. A plain file is mapped and guarded against
// changing while it is read; the limits of memory become ImportError.
Route read_source(const std::filesystem::path* path, ReadAs read_as, Reading& reading) {
    const std::string name = path != nullptr ? detail::display_name(*path) : std::string("-");
    const ReadAs kind = kind_for(path != nullptr ? file_extension(judged_name(*path)) : std::string(), read_as);
    if (path != nullptr && compression_of(*path) == Compression::none) {
        return detail::read_file(*path, [&](const FileBytes& file) {
            const bool document = kind == ReadAs::json || kind == ReadAs::xml;
            reading.start(document ? file.bytes() : file.text_bytes(), file.bytes().size());
            detail::LineChunks chunks(file.bytes());
            return read_by_route(chunks, kind, name, reading);
        });
    }
    try {
        OpenedSource source;
        open_source(source, path, name);
        reading.start({}, 0);
        return read_by_route(*source.chunks, kind, name, reading);
    } catch (const detail::TooManyCandidates&) {
        throw ImportError(ImportError::Kind::too_large, name, 0, 0,
                          std::to_string(detail::distinct_bytes_ceiling() >> 20) + " MiB");
    }
}

// The import pipeline as a Reading.
class PipelineReading final : public Reading {
public:
    PipelineReading(const ImportOptions& options, PipelineSink::Keep keep) : options_(options), keep_(keep) {
        restart();
    }
    detail::CandidateSink& sink() override { return state_->pipeline; }
    detail::Recognizer& recognizer() override { return state_->recognizer; }
    void restart() override {
        state_ = std::make_unique<State>(options_, keep_);
        if (started_) state_->pipeline.start(bytes_, total_);
    }
    void start(std::string_view bytes, std::uint64_t total) override {
        started_ = true;
        bytes_ = bytes;
        total_ = total;
        state_->pipeline.start(bytes, total);
    }
    PipelineSink& pipeline() { return state_->pipeline; }

private:
    struct State {
        State(const ImportOptions& options, PipelineSink::Keep keep)
            : recognizer(options.rules), pipeline(recognizer, options, keep) {}
        detail::Recognizer recognizer;
        PipelineSink pipeline;
    };
    const ImportOptions& options_;
    PipelineSink::Keep keep_;
    bool started_ = false;
    std::string_view bytes_;
    std::uint64_t total_ = 0;
    std::unique_ptr<State> state_;
};

// Runs the pipeline over a file (or standard input when `path` is null); the sink keeps the designations or their
// conversions and the counts.
ImportReport import_into(const std::filesystem::path* path, ReadAs read_as, PipelineReading& reading) {
    Route route = read_source(path, read_as, reading);
    PipelineSink& pipeline = reading.pipeline();
    pipeline.finish();
    return ImportReport{
        .source_name = path != nullptr ? detail::display_name(path->filename()) : std::string("-"),
        .format_key = std::move(route.format_key),
        .rows_read = route.rows_read,
        .candidates_found = pipeline.candidates_found,
        .recognized_count = pipeline.recognized_count(),
        .duplicates_removed = pipeline.duplicates_removed,
        .rejected_count = pipeline.rejected_count,
        .rejected_examples = std::move(pipeline.rejected_examples),
    };
}

DetailedImport import_in_detail(const std::filesystem::path* path, ReadAs read_as, const ImportOptions& options) {
    PipelineReading reading(options, PipelineSink::Keep::designations);
    ImportReport report = import_into(path, read_as, reading);
    PipelineSink& pipeline = reading.pipeline();
    return {{std::move(pipeline.designations), std::move(report)}, std::move(pipeline.rejected)};
}

}  // namespace

std::string_view ImportReport::format_name(Language lang) const {
    for (const FormatLabel& label : FORMAT_LABELS) {
        if (label.key == format_key) return lang == Language::en ? label.en : label.de;
    }
    return format_key;
}

std::string ImportReport::summary(Language lang) const {
    const auto n = [](std::uint64_t value) { return std::to_string(value); };
    std::string examples;
    if (!rejected_examples.empty()) {
        examples = lang == Language::en ? " (for example " : " (z. B. ";
        for (std::size_t i = 0; i < rejected_examples.size(); ++i) {
            if (i > 0) examples += ", ";
            examples += rejected_examples[i];
        }
        examples += ")";
    }
    const std::string format(format_name(lang));
    if (lang == Language::en) {
        return format + " detected: " + n(rows_read) + " rows/records read, " + n(candidates_found) +
               " candidates found, " + n(recognized_count) + " designations recognized, " + n(duplicates_removed) +
               " duplicates removed, " + n(rejected_count) + " candidates rejected" + examples + ".";
    }
    return format + " erkannt: " + n(rows_read) + " Zeilen/Datensätze gelesen, " + n(candidates_found) +
           " Kandidaten gefunden, " + n(recognized_count) + " Bezeichnungen erkannt, " + n(duplicates_removed) +
           " Dubletten entfernt, " + n(rejected_count) + " Kandidaten verworfen" + examples + ".";
}

CandidateRead read_candidates_for_report(const std::filesystem::path& path, const ImportOptions& options) {
    class Collecting final : public Reading {
    public:
        explicit Collecting(mpc_packed::RuleSet rules) : rules_(rules) {}
        detail::CandidateSink& sink() override { return sink_; }
        detail::Recognizer& recognizer() override { return *recognizer_; }
        void restart() override {
            sink_.items.clear();
            recognizer_ = std::make_unique<detail::Recognizer>(rules_);
        }
        void start(std::string_view, std::uint64_t) override {}
        mpc_packed::RuleSet rules_;
        detail::CollectingSink sink_;
        std::unique_ptr<detail::Recognizer> recognizer_ = std::make_unique<detail::Recognizer>(rules_);
    } reading(options.rules);
    Route route = read_source(&path, ReadAs::judged, reading);
    return {std::move(reading.sink_.items), std::move(route.format_key), route.rows_read};
}

ImportResult read_designations_with_report(const std::filesystem::path& path, const ImportOptions& options) {
    return import_in_detail(&path, ReadAs::judged, options).imported;
}

ImportResult read_designations_with_report(const std::filesystem::path& path, ReadAs read_as,
                                           const ImportOptions& options) {
    return import_in_detail(&path, read_as, options).imported;
}

ImportResult read_standard_input_with_report(ReadAs read_as, const ImportOptions& options) {
    return import_in_detail(nullptr, read_as, options).imported;
}

DetailedImport read_designations_in_detail(const std::filesystem::path& path, const ImportOptions& options) {
    return import_in_detail(&path, ReadAs::judged, options);
}

ConvertedImport import_and_convert(const std::filesystem::path& path, Mode mode, const ImportOptions& options) {
    // Recognition converts in mode auto; a file converted in that mode keeps those conversions.
    if (mode == Mode::auto_) {
        PipelineReading reading(options, PipelineSink::Keep::conversions);
        ImportReport report = import_into(&path, ReadAs::judged, reading);
        PipelineSink& pipeline = reading.pipeline();
        return {std::move(pipeline.conversions), std::move(report), std::move(pipeline.rejected)};
    }
    DetailedImport imported = import_in_detail(&path, ReadAs::judged, options);
    return {convert_normalized(imported.imported.designations, mode, options.rules),
            std::move(imported.imported.report), std::move(imported.rejected)};
}

std::vector<std::string> read_designations(const std::filesystem::path& path, const ImportOptions& options) {
    return read_designations_with_report(path, options).designations;
}

}  // namespace mpc_io
