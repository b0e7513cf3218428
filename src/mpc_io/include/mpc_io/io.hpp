// Batch conversion and the result table, the import of designations from files and the result files.
//
// This header gathers the topic headers of the import and export library; include one of them alone where that
// is all a file needs.
#pragma once

#include "mpc_io/batch.hpp"
#include "mpc_io/export.hpp"
#include "mpc_io/file_bytes.hpp"
#include "mpc_io/import.hpp"
#include "mpc_io/import_error.hpp"
#include "mpc_io/language.hpp"
#include "mpc_io/lines.hpp"
#include "mpc_io/result_table.hpp"
#include "mpc_io/safe_file.hpp"
#include "mpc_packed/codec.hpp"
