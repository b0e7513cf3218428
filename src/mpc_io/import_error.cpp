// The error of a file that could be read but not understood, and its message in each language.
#include "mpc_io/import_error.hpp"

#include <cstdint>
#include <string>

#include "mpc_messages/catalogue.hpp"

namespace mpc_io {

namespace {
// Fills the catalogue text in two steps: first the phrase for the place, then the sentence for the
// kind of error, which takes that phrase as one of its values.
std::string import_message(Language lang, ImportError::Kind kind, const std::string& file, std::uint64_t line,
                           std::uint64_t offset, const std::string& detail) {
    using mpc_messages::ImportText;
    const std::string line_text = std::to_string(line);
    const std::string offset_text = std::to_string(offset);
    const std::string place =
        mpc_messages::filled(mpc_messages::text(lang, line > 0 ? ImportText::place_in_line : ImportText::place),
                             {{"line", line_text}, {"offset", offset_text}});
    return mpc_messages::filled(mpc_messages::text(lang, kind),
                                {{"file", file}, {"place", place}, {"offset", offset_text}, {"detail", detail}});
}
}  // namespace

// The base is initialised before the members, so the English message is built from `file` and
// `detail` before they are moved from.
ImportError::ImportError(Kind kind, std::string file, std::uint64_t line, std::uint64_t offset, std::string detail)
    : std::runtime_error(import_message(Language::en, kind, file, line, offset, detail)),
      kind_(kind),
      file_(std::move(file)),
      line_(line),
      offset_(offset),
      detail_(std::move(detail)) {}

std::string ImportError::message(Language lang) const {
    // The constructor already stored the English text; another language is built anew from the
    // kept fields at each call.
    if (lang == Language::en) return what();
    return import_message(lang, kind_, file_, line_, offset_, detail_);
}

}  // namespace mpc_io
