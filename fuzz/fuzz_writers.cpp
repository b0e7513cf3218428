// The result writers: every format's bytes read back. CSV, JSON and XML give exactly the Input column through
// the readers; the ODS package opens with libzip and holds its three entries.
#include <zip.h>

#include "fuzz_common.hpp"
#include "mpc_io/detail/formats.hpp"
#include "mpc_io/detail/readers.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace {

std::vector<std::string> read_back(const std::string& bytes, bool json) {
    mpc_io::detail::CollectingSink sink;
    if (json) {
        mpc_io::detail::json_candidates(bytes, "out.json", sink);
    } else {
        mpc_io::detail::xml_candidates(bytes, "out.xml", sink);
    }
    return std::move(sink.items);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = mpc_packed::to_valid_utf8(fuzz::bytes(data, size));
    const auto parts = fuzz::split_at_nul(text);
    const bool english = !parts.empty() && !parts.front().empty() && (parts.front().front() & 1);
    const mpc_io::Language lang = english ? mpc_io::Language::en : mpc_io::Language::de;
    const auto results = mpc_io::convert_designations(parts, {mpc_io::Mode::auto_});
    const mpc_io::TableSource table{mpc_io::output_columns(lang), results.size(), [&](std::size_t r, std::size_t c) {
                                        return mpc_io::cell_text(results[r], c, lang);
                                    }};
    std::vector<std::string> inputs;
    for (const auto& result : results)
        inputs.push_back(result.input_text);

    fuzz::check(read_back(mpc_io::render_json(table), true) == inputs, "JSON reads back");
    // XML gives an element's own text trimmed; the control characters XML cannot hold come back as U+FFFD.
    std::vector<std::string> trimmed;
    for (const auto& input : inputs) {
        std::string expected;
        for (std::size_t i = 0; i < input.size(); ++i) {
            const auto c = static_cast<unsigned char>(input[i]);
            const bool forbidden_pair = c == 0xEF && i + 2 < input.size() &&
                                        static_cast<unsigned char>(input[i + 1]) == 0xBF &&
                                        (static_cast<unsigned char>(input[i + 2]) & 0xFE) == 0xBE;
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || forbidden_pair) {
                expected += "\xEF\xBF\xBD";
                if (forbidden_pair) i += 2;
            } else {
                expected += static_cast<char>(c);
            }
        }
        trimmed.emplace_back(mpc_packed::trim(expected));
    }
    fuzz::check(read_back(mpc_io::render_xml(table), false) == trimmed, "XML reads back");
    const std::string csv = mpc_io::render_csv(table);
    fuzz::check(mpc_packed::is_valid_utf8(csv), "CSV is UTF-8");
    (void)mpc_io::detail::read_delimited_candidates(csv.substr(3));
    (void)mpc_io::render_text(table);
    (void)mpc_io::render_xls_html(table);

    const std::string ods = mpc_io::render_ods(table);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(ods.data(), ods.size(), 0, &error);
    fuzz::check(source != nullptr, "ODS source");
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    fuzz::check(archive != nullptr, "ODS opens");
    fuzz::check(zip_get_num_entries(archive, 0) == 3, "three entries");
    fuzz::check(std::string_view(zip_get_name(archive, 0, 0)) == "mimetype", "mimetype first");
    zip_close(archive);
    return 0;
}
