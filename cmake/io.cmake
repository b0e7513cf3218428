# mpc_io: batch conversion, import and result files, over the codec (libmpc_io.a, installed as Orvel::mpc_io).
# Under WASI this file only lists the sources, which cmake/wasm.cmake builds without expat and the decompressors.
set(ORVEL_IO_SOURCES
  src/mpc_io/batch.cpp
  src/mpc_io/export.cpp
  src/mpc_io/file_bytes.cpp
  src/mpc_io/import.cpp
  src/mpc_io/import_error.cpp
  src/mpc_io/input.cpp
  src/mpc_io/json_reader.cpp
  src/mpc_io/line_buckets.cpp
  src/mpc_io/lines.cpp
  src/mpc_io/orbit_catalogue.cpp
  src/mpc_io/readers.cpp
  src/mpc_io/recognition_cache.cpp
  src/mpc_io/result_table.cpp
  src/mpc_io/safe_file.cpp
  src/mpc_io/source.cpp
  src/mpc_io/table_reader.cpp
  src/mpc_io/text_kind.cpp
  src/mpc_io/text_reader.cpp
  src/mpc_io/xml_quick_reader.cpp
  src/mpc_io/xml_reader.cpp
)
if(CMAKE_SYSTEM_NAME STREQUAL "WASI")
  return()
endif()

find_package(EXPAT REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(PkgConfig REQUIRED)
# The batch conversion spreads a large list over the cores with std::thread.
find_package(Threads REQUIRED)

add_library(mpc_io STATIC ${ORVEL_IO_SOURCES} src/mpc_io/xml_expat.cpp)
orvel_public_headers(mpc_io)
target_link_libraries(mpc_io PUBLIC mpc_packed PRIVATE Threads::Threads EXPAT::EXPAT nlohmann_json::nlohmann_json
                                                       $<BUILD_INTERFACE:orvel_warnings>)
target_compile_features(mpc_io PUBLIC cxx_std_23)

# The decompressors of the import, each optional: a build without one refuses files of its kind with a message
# that says so.
find_package(ZLIB)
find_package(BZip2)
find_package(LibLZMA)
pkg_check_modules(ZSTD IMPORTED_TARGET libzstd)
foreach(codec IN ITEMS "ZLIB;ZLIB::ZLIB;gzip (.gz);zlib1g-dev" "BZIP2;BZip2::BZip2;bzip2 (.bz2);libbz2-dev"
                       "LIBLZMA;LibLZMA::LibLZMA;xz (.xz);liblzma-dev" "ZSTD;PkgConfig::ZSTD;zstd (.zst);libzstd-dev")
  list(GET codec 0 found)
  list(GET codec 1 target)
  list(GET codec 2 what)
  list(GET codec 3 package)
  if(${found}_FOUND)
    set(define ${found})
    if(found STREQUAL "LIBLZMA")
      set(define LZMA)
    endif()
    target_compile_definitions(mpc_io PRIVATE ORVEL_HAVE_${define})
    target_link_libraries(mpc_io PRIVATE ${target})
  else()
    message(WARNING "Orvel is built without ${what} input: install ${package} to read such files.")
  endif()
endforeach()
