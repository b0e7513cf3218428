// The codes of the import: why a file could not be understood, the kinds of file it reads, and the words of its
// report.
#pragma once

#include <cstdint>

namespace mpc_messages {

// Why a file could be read but not understood. Each text names {file}, and some {place}, {offset} or {detail}.
enum class ImportProblem : std::uint8_t {
    invalid_utf8,         // strict reading met bytes that are not UTF-8
    invalid_json,         // not one well-formed JSON document
    invalid_xml,          // not a well-formed XML document
    too_deep,             // nested deeper than the reader follows
    too_large,            // more distinct candidates than the import keeps in memory
    changed,              // the file was cut short or rewritten while it was read
    damaged_archive,      // compressed data that does not decompress; the offset is in the compressed bytes
    unsupported_archive,  // a compression this build has no decoder for; the detail names it
    not_text,             // a NUL byte near the start: an executable, an image, random bytes, not text
    input_too_large,      // more of a stream held at once than the import allows; the detail is the limit
    expanded_too_large,   // a compressed file that expands beyond its limit; the detail is the limit
    last_ = expanded_too_large
};

// The kinds of file the import reads, as its report names them.
enum class FileKind : std::uint8_t { json, xml, obs80, ades_table, table, text, mpcorb, last_ = mpcorb };

// The words of an import's report and of its problems.
enum class ImportText : std::uint8_t {
    place_in_line,  // {line}, {offset}: where in a file a problem is
    place,          // {offset}: the same where lines are not counted
    summary,        // {format}, {rows}, {candidates}, {recognized}, {duplicates}, {rejected}, {examples}
    examples,       // {examples}: the first rejected candidates, the summary's {examples}
    last_ = examples
};

}  // namespace mpc_messages
