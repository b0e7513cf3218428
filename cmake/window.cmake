# orvel_app: the program entry and the window (Qt 6 Widgets), and orvel, the program around it; the resources
# it finds beside itself, and the tools that draw its images.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Concurrent)

add_library(orvel_app STATIC
  src/orvel_app/app_info.cpp
  src/orvel_app/entry.cpp
  src/orvel_app/main_window.cpp
  src/orvel_app/result_model.cpp
  src/orvel_app/texts.cpp
  # Named for AUTOMOC, which looks for Q_OBJECT classes only beside the sources otherwise.
  src/orvel_app/include/orvel_app/main_window.hpp
  src/orvel_app/include/orvel_app/result_model.hpp
)
set_target_properties(orvel_app PROPERTIES AUTOMOC ON)
orvel_public_headers(orvel_app)
target_link_libraries(orvel_app PUBLIC mpc_io Qt6::Widgets PRIVATE mpc_cli Qt6::Concurrent orvel_warnings)

add_executable(orvel src/orvel_app/main.cpp)
target_link_libraries(orvel PRIVATE orvel_app orvel_warnings)

# The build tree mirrors the installed tree: bin/orvel beside share/orvel/{assets,website}.
set(ORVEL_SHARE_DIR ${CMAKE_BINARY_DIR}/share/orvel)
add_custom_target(orvel_resources ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/assets ${ORVEL_SHARE_DIR}/assets
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/website ${ORVEL_SHARE_DIR}/website
  COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_CURRENT_SOURCE_DIR}/build-wasm/web -DTO=${ORVEL_SHARE_DIR}/website
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/copy_page_module.cmake
  COMMENT "Copying the window images and the local website into share/orvel"
  VERBATIM)
add_dependencies(orvel orvel_resources)

# Draws the window images into assets/, and renders the window for the README and the website (both run by
# hand; their output is committed).
add_executable(gen_icons tools/gen_icons.cpp)
target_link_libraries(gen_icons PRIVATE Qt6::Gui orvel_warnings)
add_executable(capture_window tools/capture_window.cpp)
target_link_libraries(capture_window PRIVATE orvel_app orvel_warnings)
add_dependencies(capture_window orvel_resources)
