# Each library offers the headers in its include/ folder and nothing else: its sources and detail/ headers are
# out of reach of the other modules, so a lower layer cannot include a higher one (the messages know no other
# library, the codec knows nothing of files, the import and export know nothing of Qt).
function(orvel_public_headers target)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src/${target}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/orvel>)
endfunction()
# The tests, benchmarks and fuzz targets may reach a module's internals as "<module>/detail/…".
add_library(orvel_internals INTERFACE)
target_include_directories(orvel_internals INTERFACE ${PROJECT_SOURCE_DIR}/src)
