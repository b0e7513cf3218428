# mpc_packed: the designation codec, over the messages alone; the one name of its target, its file (libmpc_packed.a) and
# its installed CMake target (Orvel::mpc_packed), as of its folder, its headers' folder and its namespace.
add_library(mpc_packed STATIC
  src/mpc_packed/ascii.cpp
  src/mpc_packed/convert.cpp
  src/mpc_packed/comet.cpp
  src/mpc_packed/extended.cpp
  src/mpc_packed/numbers.cpp
  src/mpc_packed/provisional.cpp
  src/mpc_packed/result.cpp
  src/mpc_packed/satellite.cpp
  src/mpc_packed/unicode.cpp
)
orvel_public_headers(mpc_packed)
target_link_libraries(mpc_packed PUBLIC mpc_messages PRIVATE $<BUILD_INTERFACE:orvel_warnings>)
# The headers need C++23 (std::expected): a program that links the library gets the standard with it.
target_compile_features(mpc_packed PUBLIC cxx_std_23)

# The version, written once in project(), reaches the code through a generated header, included as
# <orvel/version.hpp> from the build tree's generated/ and from the installed include/.
configure_file(cmake/version.hpp.in ${CMAKE_BINARY_DIR}/generated/orvel/version.hpp @ONLY)
target_include_directories(mpc_packed PUBLIC $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/generated>
                                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
