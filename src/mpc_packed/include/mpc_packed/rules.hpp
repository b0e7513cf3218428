// The rule set a conversion follows.
#pragma once

#include <cstdint>

namespace mpc_packed {

// standard: the four families of designations (numbered and provisional minor planets, comets, satellites) and
// nothing else; survey designations are refused as such. extended: in addition the MPC's other forms (extended
// provisional designations past cycle 619, cometified and interstellar designations, numbered comets with their
// provisional designation or their fragment, two-letter comet fragments, survey and provisional satellite
// designations, comets before 1800, old-style designations, comet designations with a name). The extended rules
// only ever turn a result that the standard rules give as an error into a conversion; every other result is the
// same under both.
enum class RuleSet : std::uint8_t { standard, extended };

}  // namespace mpc_packed
