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

# The codec is the inner loop of every conversion, so the optimised builds compile it with -O3, as the release
# presets compile everything: in codec_bench it packs 14 %, unpacks 12 % and refuses invalid texts 7 % faster than
# at -O2. At -O3 g++ 12 warns falsely of overlapping copies inside libstdc++'s char_traits.h where std::string's
# operator+ is inlined (-Wrestrict), in extended.cpp alone; that one warning is silenced there.
if(NOT MSVC)
  target_compile_options(mpc_packed PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O3>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set_source_files_properties(src/mpc_packed/extended.cpp PROPERTIES COMPILE_OPTIONS -Wno-restrict)
  endif()
endif()
