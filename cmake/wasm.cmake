# The WebAssembly build (cmake --preset wasm): the codec and the import and export library as one module,
# build-wasm/orvel.wasm, for the converter page and the npm package. Included by the top CMakeLists.txt after
# cmake/codec.cmake has defined mpc_packed and cmake/io.cmake has listed the sources of mpc_io.
#
# The target's libc++ has no threads and no file system, and its libc++abi no exception support: a header
# included ahead of every source (src/wasm/compat.hpp) stands in for the missing pieces, so the libraries'
# sources are those of the native build. expat, the decompressors and the file writer are left out; in their
# place the module refuses what needs them with a failure its caller can name.
set(ORVEL_WASM_COMPAT ${CMAKE_CURRENT_SOURCE_DIR}/src/wasm/compat.hpp)
target_compile_options(mpc_packed PRIVATE -include ${ORVEL_WASM_COMPAT})

# nlohmann/json is header-only: its folder alone is put on the path, not the build machine's /usr/include.
find_path(ORVEL_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(nlohmann_dir ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${nlohmann_dir})
file(CREATE_LINK ${ORVEL_NLOHMANN_INCLUDE}/nlohmann ${nlohmann_dir}/nlohmann SYMBOLIC)

list(REMOVE_ITEM ORVEL_IO_SOURCES src/mpc_io/safe_file.cpp)
add_library(mpc_io STATIC ${ORVEL_IO_SOURCES} src/wasm/xml_without_expat.cpp src/wasm/no_files_written.cpp)
orvel_public_headers(mpc_io)
target_include_directories(mpc_io PRIVATE src/mpc_io src/wasm)
target_include_directories(mpc_io SYSTEM PRIVATE ${nlohmann_dir})
# The code around the parts left out (the compressors and decompressors, the file writer) has constants, variables,
# parameters and members that go unused here.
target_compile_options(mpc_io PRIVATE -include ${ORVEL_WASM_COMPAT} -Wall -Wextra -Wpedantic -Werror
                                      -Wno-unused-const-variable -Wno-unused-variable -Wno-unused-parameter
                                      -Wno-unused-private-field)
target_link_libraries(mpc_io PUBLIC mpc_packed)

add_executable(orvel_wasm src/wasm/api.cpp src/wasm/runtime.cpp)
set_target_properties(orvel_wasm PROPERTIES OUTPUT_NAME orvel SUFFIX .wasm RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(orvel_wasm PRIVATE src/mpc_io src/wasm)
target_compile_options(orvel_wasm PRIVATE -include ${ORVEL_WASM_COMPAT})
# A reactor: no main, the exported calls after _initialize. The function names are kept for readable traces.
target_link_options(orvel_wasm PRIVATE -mexec-model=reactor -Wl,--strip-debug -Wl,-z,stack-size=1048576)
target_link_libraries(orvel_wasm PRIVATE mpc_io orvel_warnings)

# build-wasm/web: the converter page as published (the page, its scripts and the module as a script, so that it
# runs from file:// where a browser fetches nothing); build-wasm/npm: the npm package.
set(web ${CMAKE_BINARY_DIR}/web)
set(npm ${CMAKE_BINARY_DIR}/npm)
set(engine ${CMAKE_CURRENT_SOURCE_DIR}/packaging/npm/engine.js)
set(web_outputs ${web}/orvel-module.js ${web}/convert.js ${web}/convert.html)
add_custom_command(OUTPUT ${web}/orvel-module.js
  COMMAND ${CMAKE_COMMAND} -DINPUT=$<TARGET_FILE:orvel_wasm> -DOUTPUT=${web}/orvel-module.js
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/wasm_as_script.cmake
  DEPENDS orvel_wasm ${CMAKE_CURRENT_SOURCE_DIR}/cmake/wasm_as_script.cmake VERBATIM)
# The page's script: the engine, then the page (which makes its worker from the engine's text).
add_custom_command(OUTPUT ${web}/convert.js
  COMMAND ${CMAKE_COMMAND} -E cat ${engine} ${CMAKE_CURRENT_SOURCE_DIR}/website/convert.js > ${web}/convert.js
  DEPENDS ${engine} ${CMAKE_CURRENT_SOURCE_DIR}/website/convert.js VERBATIM)
add_custom_command(OUTPUT ${web}/convert.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/website/convert.html ${web}/convert.html
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/website/convert.html VERBATIM)
set(npm_outputs ${npm}/orvel.js ${npm}/orvel.wasm ${npm}/package.json)
add_custom_command(OUTPUT ${npm}/orvel.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${npm}
  COMMAND ${CMAKE_COMMAND} -E cat ${engine} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/npm/module.js > ${npm}/orvel.js
  DEPENDS ${engine} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/npm/module.js VERBATIM)
add_custom_command(OUTPUT ${npm}/orvel.wasm
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:orvel_wasm> ${npm}/orvel.wasm DEPENDS orvel_wasm VERBATIM)
# The project's version without the leading zeros npm refuses (2026.07.09 gives 2026.7.9).
math(EXPR npm_minor "${PROJECT_VERSION_MINOR}")
math(EXPR npm_patch "${PROJECT_VERSION_PATCH}")
set(ORVEL_NPM_VERSION ${PROJECT_VERSION_MAJOR}.${npm_minor}.${npm_patch})
configure_file(packaging/npm/package.json.in ${npm}/package.json @ONLY)
foreach(file IN ITEMS packaging/npm/orvel.d.ts packaging/npm/README.md LICENSE)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${npm}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${npm}/${name}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file} VERBATIM)
  list(APPEND npm_outputs ${npm}/${name})
endforeach()
# The manual beside the page, so that build-wasm/web is the whole site for a static host.
file(GLOB site_files RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/website ${CMAKE_CURRENT_SOURCE_DIR}/website/*)
list(REMOVE_ITEM site_files convert.html convert.js)
foreach(file IN LISTS site_files)
  add_custom_command(OUTPUT ${web}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/website/${file} ${web}/${file}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/website/${file} VERBATIM)
  list(APPEND web_outputs ${web}/${file})
endforeach()
add_custom_target(orvel_web ALL DEPENDS ${web_outputs} ${npm_outputs})

# cmake --build --preset wasm --target orvel_npm_pack: the package's tarball, build-wasm/orvel-<version>.tgz.
find_program(ORVEL_NPM npm)
if(ORVEL_NPM)
  add_custom_target(orvel_npm_pack
    COMMAND ${ORVEL_NPM} pack --pack-destination ${CMAKE_BINARY_DIR} WORKING_DIRECTORY ${npm}
    DEPENDS orvel_web VERBATIM)
endif()
