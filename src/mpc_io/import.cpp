// The import pipeline: the reader chosen by extension and content, recognition and de-duplication of its
// candidates, and the report.
#include "mpc_io/detail/import.hpp"

#include <memory>
#include <unordered_set>

#include "mpc_io/detail/source.hpp"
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
    std::uint64_t rows = 0;

private:
    detail::CandidateSink& next_;
};

// Normalises, recognises (once per distinct text) and de-duplicates candidates as they come, keeping only the
// distinct texts: the counts of the report and the list of designations.
class PipelineSink final : public detail::CandidateSink {
public:
    explicit PipelineSink(detail::Recognizer& recognizer) : recognizer_(recognizer) {}

    void add(std::string_view candidate) override {
        if (candidate.size() > MAX_CANDIDATE_BYTES) return add_overlong(candidate);
        const std::string_view normal = detail::normal_form(candidate, scratch_);
        if (normal.empty()) return;
        ++candidates_found;
        auto& facts = recognizer_.facts(normal);
        const bool first_time = !facts.counted;
        facts.counted = true;
        if (facts.recognized) {
            if (first_time) {
                designations.emplace_back(normal);
            } else {
                ++duplicates_removed;
            }
        } else if (first_time) {
            ++rejected_count;
            if (rejected_examples.size() < 3) rejected_examples.emplace_back(normal);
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
        if (rejected_examples.size() < 3) {
            std::size_t cut = 0;
            for (int chars = 0; chars < 64 && cut < trimmed.size(); ++chars) {
                ++cut;
                while (cut < trimmed.size() && (static_cast<unsigned char>(trimmed[cut]) & 0xC0) == 0x80)
                    ++cut;
            }
            rejected_examples.push_back(mpc_packed::normalize_white_space(trimmed.substr(0, cut)) + "…");
        }
    }

    std::vector<std::string> designations;
    std::vector<std::string> rejected_examples;
    std::uint64_t candidates_found = 0;
    std::uint64_t duplicates_removed = 0;
    std::uint64_t rejected_count = 0;

private:
    detail::Recognizer& recognizer_;
    std::string scratch_;
    std::unordered_set<std::size_t> overlong_seen_;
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

// A file, or standard input when `path` is empty, as pieces of whole lines: a plain file mapped and taken whole,
// a compressed file and standard input read and decompressed in pieces.
struct OpenedSource {
    std::optional<FileBytes> file;
    std::unique_ptr<detail::ByteStream> stream;
    std::optional<detail::LineChunks> chunks;
};

void open_source(OpenedSource& source, const std::filesystem::path* path, const std::string& name) {
    const Compression compression = path != nullptr ? compression_of(*path) : Compression::none;
    if (path != nullptr && compression == Compression::none) {
        source.file.emplace(*path);
        source.chunks.emplace(source.file->bytes());
        return;
    }
    if (!compression_supported(compression))
        throw ImportError(ImportError::Kind::unsupported_archive, name, 0, 0,
                          std::string(compression_name(compression)));
    source.stream = path != nullptr ? detail::file_stream(*path) : detail::standard_input_stream();
    source.stream = detail::decoding_stream(compression, std::move(source.stream), name);
    source.chunks.emplace(*source.stream, name);
}

// Reads a file (or standard input when `path` is null) into a Reading, the limits of memory turned into
// ImportError.
Route read_source(const std::filesystem::path* path, ReadAs read_as, Reading& reading) {
    const std::string name = path != nullptr ? detail::display_name(*path) : std::string("-");
    const ReadAs kind = kind_for(path != nullptr ? file_extension(judged_name(*path)) : std::string(), read_as);
    try {
        OpenedSource source;
        open_source(source, path, name);
        return read_by_route(*source.chunks, kind, name, reading);
    } catch (const detail::TooManyCandidates&) {
        throw ImportError(ImportError::Kind::too_large, name, 0, 0, std::to_string(MAX_DISTINCT_BYTES >> 20) + " MiB");
    }
}

// The import pipeline as a Reading.
class PipelineReading final : public Reading {
public:
    PipelineReading() { restart(); }
    detail::CandidateSink& sink() override { return state_->pipeline; }
    detail::Recognizer& recognizer() override { return state_->recognizer; }
    void restart() override { state_ = std::make_unique<State>(); }
    PipelineSink& pipeline() { return state_->pipeline; }

private:
    struct State {
        detail::Recognizer recognizer;
        PipelineSink pipeline{recognizer};
    };
    std::unique_ptr<State> state_;
};

ImportResult import_source(const std::filesystem::path* path, ReadAs read_as) {
    PipelineReading reading;
    Route route = read_source(path, read_as, reading);
    PipelineSink& pipeline = reading.pipeline();
    ImportReport report{
        .source_name = path != nullptr ? detail::display_name(path->filename()) : std::string("-"),
        .format_key = std::move(route.format_key),
        .rows_read = route.rows_read,
        .candidates_found = pipeline.candidates_found,
        .recognized_count = pipeline.designations.size(),
        .duplicates_removed = pipeline.duplicates_removed,
        .rejected_count = pipeline.rejected_count,
        .rejected_examples = std::move(pipeline.rejected_examples),
    };
    return {std::move(pipeline.designations), std::move(report)};
}

}  // namespace

std::string_view ImportReport::format_name(std::string_view lang) const {
    for (const FormatLabel& label : FORMAT_LABELS) {
        if (label.key == format_key) return is_english(lang) ? label.en : label.de;
    }
    return format_key;
}

std::string ImportReport::summary(std::string_view lang) const {
    const auto n = [](std::uint64_t value) { return std::to_string(value); };
    std::string examples;
    if (!rejected_examples.empty()) {
        examples = is_english(lang) ? " (for example " : " (z. B. ";
        for (std::size_t i = 0; i < rejected_examples.size(); ++i) {
            if (i > 0) examples += ", ";
            examples += rejected_examples[i];
        }
        examples += ")";
    }
    const std::string format(format_name(lang));
    if (is_english(lang)) {
        return format + " detected: " + n(rows_read) + " rows/records read, " + n(candidates_found) +
               " candidates found, " + n(recognized_count) + " designations recognized, " + n(duplicates_removed) +
               " duplicates removed, " + n(rejected_count) + " candidates rejected" + examples + ".";
    }
    return format + " erkannt: " + n(rows_read) + " Zeilen/Datensätze gelesen, " + n(candidates_found) +
           " Kandidaten gefunden, " + n(recognized_count) + " Bezeichnungen erkannt, " + n(duplicates_removed) +
           " Dubletten entfernt, " + n(rejected_count) + " Kandidaten verworfen" + examples + ".";
}

CandidateRead read_candidates_for_report(const std::filesystem::path& path) {
    class Collecting final : public Reading {
    public:
        detail::CandidateSink& sink() override { return sink_; }
        detail::Recognizer& recognizer() override { return *recognizer_; }
        void restart() override {
            sink_.items.clear();
            recognizer_ = std::make_unique<detail::Recognizer>();
        }
        detail::CollectingSink sink_;
        std::unique_ptr<detail::Recognizer> recognizer_ = std::make_unique<detail::Recognizer>();
    } reading;
    Route route = read_source(&path, ReadAs::judged, reading);
    return {std::move(reading.sink_.items), std::move(route.format_key), route.rows_read};
}

ImportResult read_designations_with_report(const std::filesystem::path& path) {
    return import_source(&path, ReadAs::judged);
}

ImportResult read_designations_with_report(const std::filesystem::path& path, ReadAs read_as) {
    return import_source(&path, read_as);
}

ImportResult read_standard_input_with_report(ReadAs read_as) {
    return import_source(nullptr, read_as);
}

std::vector<std::string> read_designations(const std::filesystem::path& path) {
    return read_designations_with_report(path).designations;
}

}  // namespace mpc_io
