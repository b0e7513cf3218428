# The language, the output folders and the switches of the build (cmake -DORVEL_…=ON/OFF; the presets set them).
set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The build tree mirrors the installed tree: bin/ for the programs, share/orvel/ for their resources.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# Multi-configuration generators (Visual Studio) would add a Release/ or Debug/ folder below bin/, away from
# share/orvel; every configuration writes straight into bin/ instead.
foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
  string(TOUPPER ${config} config_upper)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY_${config_upper} ${CMAKE_BINARY_DIR}/bin)
endforeach()

option(ORVEL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)
option(ORVEL_BUILD_TESTS "Build the unit tests" ON)
option(ORVEL_BUILD_BENCHMARKS "Build the benchmarks" ON)
option(ORVEL_PYTHON "Build the Python module orvel (pybind11)" OFF)
option(ORVEL_PYTHON_ONLY "Configure nothing but the Python module (for pip and python3 -m build)" OFF)
option(ORVEL_FUZZ "Build the fuzz targets (clang with -fsanitize=fuzzer); nothing else but the libraries" OFF)
option(ORVEL_HARDENING "Build with Debian's hardening flags (stack protector, fortified calls, RELRO, PIE)" ON)

# The install folders (CMAKE_INSTALL_LIBDIR, …), which the libraries' include paths name from the start.
include(GNUInstallDirs)
