// XML documents: the own text of every element with a designation name, in document order. The quick reader
// (xml_quick_reader.cpp) reads the usual document; expat (xml_expat.cpp) reads every other one.
#include <algorithm>

#include "detail/readers.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io::detail {

std::vector<std::string> read_xml_candidates(const std::filesystem::path& path) {
    return detail::read_file(path, [&](const FileBytes& file) {
        detail::CollectingSink sink;
        detail::xml_candidates(file.bytes(), detail::display_name(path), sink);
        return std::move(sink.items);
    });
}

std::vector<std::string> read_xml_designations(const std::filesystem::path& path) {
    return unique_preserve(read_xml_candidates(path));
}

// Compares in small letters without making a lower-case copy for each of the document's elements.
bool is_xml_designation_element(std::string_view local) noexcept {
    // Only the document's name is lowered, so an entry with a capital in XML_DESIGNATION_ELEMENTS
    // would never match. The size test comes first because std::equal reads as many characters of
    // `local` as `name` has.
    const auto same = [&](std::string_view name) {
        return name.size() == local.size() && std::equal(name.begin(), name.end(), local.begin(), [](char a, char b) {
                   return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
               });
    };
    return std::ranges::any_of(XML_DESIGNATION_ELEMENTS, same);
}

// `given` counts the candidates already in the sink when the quick reader gives up. With 3, the
// first three calls of add() bring skip_ to 0 and the fourth reaches the sink, as does the
// locate() before it.
void xml_candidates(std::string_view file_bytes, const std::string& file_name, CandidateSink& sink) {
    std::uint64_t given = 0;
    if (quick_xml_candidates(file_bytes, sink, given)) return;

    // expat reads the document from its start and gives the same candidates first: those the sink already has
    // are passed over.
    class Rest final : public CandidateSink {
    public:
        Rest(CandidateSink& sink, std::uint64_t skip) : sink_(sink), skip_(skip) {}
        void locate(std::uint64_t offset) override {
            if (skip_ == 0) sink_.locate(offset);
        }
        void add(std::string_view candidate) override {
            if (skip_ == 0) {
                sink_.add(candidate);
            } else {
                --skip_;
            }
        }

    private:
        CandidateSink& sink_;
        std::uint64_t skip_;
    } rest(sink, given);
    expat_xml_candidates(file_bytes, file_name, rest);
}

}  // namespace mpc_io::detail
