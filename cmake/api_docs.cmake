# The API reference of the installed headers, from their comments (Doxygen reads them through
# tools/doxygen_filter.py), installed with orvel-dev. The test docs.api_reference fails on any Doxygen warning.
find_package(Doxygen QUIET)
find_program(ORVEL_PYTHON3 NAMES python3)
if(DOXYGEN_FOUND AND ORVEL_PYTHON3)
  set(ORVEL_API_DOCS_DIR ${CMAKE_BINARY_DIR}/doc/api)
  configure_file(cmake/Doxyfile.in ${ORVEL_API_DOCS_DIR}/Doxyfile @ONLY)
  # Globbed for the dependency only: the headers are installed as folders, so no list of them exists.
  file(GLOB_RECURSE api_headers CONFIGURE_DEPENDS src/mpc_messages/include/*.hpp src/mpc_packed/include/*.hpp
       src/mpc_io/include/*.hpp)
  add_custom_command(OUTPUT ${ORVEL_API_DOCS_DIR}/html/index.html
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ORVEL_API_DOCS_DIR}/html
    COMMAND ${DOXYGEN_EXECUTABLE} ${ORVEL_API_DOCS_DIR}/Doxyfile
    DEPENDS ${ORVEL_API_DOCS_DIR}/Doxyfile ${api_headers} ${CMAKE_BINARY_DIR}/generated/orvel/version.hpp
            tools/doxygen_filter.py
    WORKING_DIRECTORY ${ORVEL_API_DOCS_DIR}
    COMMENT "Writing the API reference (Doxygen) into doc/api/html" VERBATIM)
  add_custom_target(orvel_api_docs ALL DEPENDS ${ORVEL_API_DOCS_DIR}/html/index.html)
  install(DIRECTORY ${ORVEL_API_DOCS_DIR}/html DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvel-dev
          COMPONENT development)
  # Registered with doc-base, so documentation browsers list it.
  install(FILES packaging/orvel-dev.doc-base DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc-base
          RENAME orvel-dev.orvel-api-reference COMPONENT development)
else()
  message(STATUS "No API reference: install doxygen (and python3) to build it")
endif()
