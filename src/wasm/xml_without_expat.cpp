// The WebAssembly build has no expat: a document the quick reader cannot decide ends the import with a failure
// that the page names, instead of a result the full parser might not give.
#include "detail/readers.hpp"
#include "error.hpp"

namespace mpc_io::detail {

void expat_xml_candidates(std::string_view, const std::string&, CandidateSink&) {
    orvel_wasm::fail(orvel_wasm::Failure::needs_xml_parser, {});
    __builtin_trap();
}

}  // namespace mpc_io::detail
