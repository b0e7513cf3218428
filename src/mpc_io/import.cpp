// The import pipeline: the reader chosen by extension and content, recognition and de-duplication of its
// candidates, and the report.
#include "mpc_io/detail/import.hpp"

#include <unordered_set>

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
// distinct texts: the counts of the report and the list of designations, or instead of that list the auto
// conversions that recognised them.
class PipelineSink final : public detail::CandidateSink {
public:
    enum class Keep { designations, conversions };
    PipelineSink(detail::Recognizer& recognizer, Keep keep) : recognizer_(recognizer), keep_(keep) {}

    void add(std::string_view candidate) override {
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
                conversions.push_back(recognizer_.conversion(normal));
            } else {
                designations.emplace_back(normal);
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

    [[nodiscard]] std::uint64_t recognized_count() const noexcept {
        return keep_ == Keep::conversions ? conversions.size() : designations.size();
    }

    std::vector<std::string> designations;
    std::vector<ConversionResult> conversions;
    std::vector<std::string> rejected_examples;
    std::uint64_t candidates_found = 0;
    std::uint64_t duplicates_removed = 0;
    std::uint64_t rejected_count = 0;

private:
    detail::Recognizer& recognizer_;
    Keep keep_;
    std::string scratch_;
    std::unordered_set<std::size_t> overlong_seen_;
};

struct Route {
    std::string format_key;
    std::uint64_t rows_read = 0;
};

// Reads `file` with the reader its extension, then its content, chooses.
Route read_route(const std::filesystem::path& path, const FileBytes& file, detail::CandidateSink& sink,
                 detail::Recognizer& recognizer) {
    const std::string extension = file_extension(path);
    if (extension == ".json" || extension == ".xml") {
        RowCountingSink rows(sink);
        if (extension == ".json") {
            detail::json_candidates(file.bytes(), detail::display_name(path), rows);
            return {"json", rows.rows};
        }
        detail::xml_candidates(file.bytes(), detail::display_name(path), rows);
        return {"xml", rows.rows};
    }
    const std::string_view bytes = file.text_bytes();
    if (extension == ".obs" || extension == ".obs80")
        return {"obs80", detail::obs80_candidates(bytes, sink, recognizer)};

    const detail::HeaderScan header = detail::scan_for_header(bytes);
    if (header.header || extension == ".csv" || extension == ".tsv" || extension == ".psv") {
        Route route{std::string(detail::header_format_key(header)), 0};
        detail::delimited_candidates(bytes, header, sink, &route.rows_read);
        return route;
    }
    const detail::TextScan scan = detail::text_candidates(bytes, sink, recognizer);
    return {scan.any_observation ? "obs80" : "text", scan.non_blank_lines};
}

// Reads `path` with the reader its extension, then its content, chooses.
Route read_by_route(const std::filesystem::path& path, detail::CandidateSink& sink, detail::Recognizer& recognizer) {
    return detail::read_file(path, [&](const FileBytes& file) { return read_route(path, file, sink, recognizer); });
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

CandidateRead read_candidates_for_report(const std::filesystem::path& path, const ImportOptions& options) {
    detail::CollectingSink sink;
    detail::Recognizer recognizer(options.rules);
    Route route = read_by_route(path, sink, recognizer);
    return {std::move(sink.items), std::move(route.format_key), route.rows_read};
}

namespace {

// Runs the pipeline over a file; the sink keeps the designations or their conversions and the counts.
ImportReport import_into(const std::filesystem::path& path, PipelineSink& pipeline, detail::Recognizer& recognizer) {
    Route route = read_by_route(path, pipeline, recognizer);
    return ImportReport{
        .source_name = detail::display_name(path.filename()),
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

ImportResult read_designations_with_report(const std::filesystem::path& path, const ImportOptions& options) {
    detail::Recognizer recognizer(options.rules);
    PipelineSink pipeline(recognizer, PipelineSink::Keep::designations);
    ImportReport report = import_into(path, pipeline, recognizer);
    return {std::move(pipeline.designations), std::move(report)};
}

ConvertedImport import_and_convert(const std::filesystem::path& path, std::string_view mode,
                                   const ImportOptions& options) {
    detail::Recognizer recognizer(options.rules);
    // Recognition converts in mode auto; a file converted in that mode keeps those conversions.
    if (converter_for_mode(mode) == Converter(mpc_packed::convert_auto)) {
        PipelineSink pipeline(recognizer, PipelineSink::Keep::conversions);
        ImportReport report = import_into(path, pipeline, recognizer);
        return {std::move(pipeline.conversions), std::move(report)};
    }
    PipelineSink pipeline(recognizer, PipelineSink::Keep::designations);
    ImportReport report = import_into(path, pipeline, recognizer);
    return {convert_normalized(pipeline.designations, mode, options.rules), std::move(report)};
}

std::vector<std::string> read_designations(const std::filesystem::path& path, const ImportOptions& options) {
    return read_designations_with_report(path, options).designations;
}

}  // namespace mpc_io
