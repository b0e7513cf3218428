// The ODS writer's use of libzip, apart so that its failure paths can be driven with a source that fails.
#pragma once

#include <string>

struct zip_source;

namespace mpc_io::detail {

// Every byte of a libzip source, read from its start. Throws std::runtime_error when the source cannot be
// opened, read or closed, or gives fewer bytes than it says it holds: a package is whole or not written.
std::string read_zip_source(zip_source* source);

}  // namespace mpc_io::detail
