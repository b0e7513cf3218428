// The error of a file that could be read but not understood, and its message in each language.
#include "mpc_io/import_error.hpp"

#include <cstdint>
#include <string>

namespace mpc_io {

namespace {
std::string english_message(ImportError::Kind kind, const std::string& file, std::uint64_t line, std::uint64_t offset,
                            const std::string& detail) {
    std::string place = line > 0 ? " (line " + std::to_string(line) + ", byte " + std::to_string(offset) + ")"
                                 : " (byte " + std::to_string(offset) + ")";
    switch (kind) {
        case ImportError::Kind::invalid_utf8:
            return file + " is not valid UTF-8" + place + ".";
        case ImportError::Kind::invalid_json:
            return file + " is not a valid JSON document" + place + ": " + detail;
        case ImportError::Kind::invalid_xml:
            return file + " is not a valid XML document" + place + ": " + detail;
        case ImportError::Kind::too_deep:
            return file + " is nested too deeply" + place + ".";
        case ImportError::Kind::too_large:
            return file + " holds more distinct candidates than the import keeps in memory (" + detail + ").";
        case ImportError::Kind::changed:
            return file + ": the file changed while it was read.";
        case ImportError::Kind::damaged_archive:
            return file + " is damaged at byte " + std::to_string(offset) + " of its compressed data: " + detail;
        case ImportError::Kind::unsupported_archive:
            return file + " cannot be read: this Orvel was built without " + detail + " support.";
        case ImportError::Kind::not_text:
            return file + " is not a text file.";
        case ImportError::Kind::input_too_large:
            return file + ": the input is larger than the import holds at once (" + detail + ").";
        case ImportError::Kind::expanded_too_large:
            return file + ": the input is larger than decompressed input may be (" + detail + ").";
    }
    return file + ": " + detail;
}
}  // namespace

ImportError::ImportError(Kind kind, std::string file, std::uint64_t line, std::uint64_t offset, std::string detail)
    : std::runtime_error(english_message(kind, file, line, offset, detail)),
      kind_(kind),
      file_(std::move(file)),
      line_(line),
      offset_(offset),
      detail_(std::move(detail)) {}

std::string ImportError::message(Language lang) const {
    if (lang == Language::en) return what();
    std::string place = line_ > 0 ? " (Zeile " + std::to_string(line_) + ", Byte " + std::to_string(offset_) + ")"
                                  : " (Byte " + std::to_string(offset_) + ")";
    switch (kind_) {
        case Kind::invalid_utf8:
            return file_ + " ist kein gültiges UTF-8" + place + ".";
        case Kind::invalid_json:
            return file_ + " ist kein gültiges JSON-Dokument" + place + ": " + detail_;
        case Kind::invalid_xml:
            return file_ + " ist kein gültiges XML-Dokument" + place + ": " + detail_;
        case Kind::too_deep:
            return file_ + " ist zu tief verschachtelt" + place + ".";
        case Kind::too_large:
            return file_ + " enthält mehr verschiedene Kandidaten, als der Import im Speicher hält (" + detail_ + ").";
        case Kind::changed:
            return file_ + ": die Datei wurde während des Lesens verändert.";
        case Kind::damaged_archive:
            return file_ + " ist beschädigt bei Byte " + std::to_string(offset_) +
                   " der komprimierten Daten: " + detail_;
        case Kind::unsupported_archive:
            return file_ + " kann nicht gelesen werden: dieses Orvel wurde ohne Unterstützung für " + detail_ +
                   " gebaut.";
        case Kind::not_text:
            return file_ + " ist keine Textdatei.";
        case Kind::input_too_large:
            return file_ + ": die Eingabe ist größer, als der Import auf einmal hält (" + detail_ + ").";
        case Kind::expanded_too_large:
            return file_ + ": die Eingabe ist größer, als entpackte Eingaben sein dürfen (" + detail_ + ").";
    }
    return file_ + ": " + detail_;
}

}  // namespace mpc_io
