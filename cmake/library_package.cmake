# The messages, the codec and the import/export library for other programs (the "development" component, Debian
# package orvel-dev): the static libraries libmpc_messages.a, libmpc_packed.a and libmpc_io.a, their public headers
# below include/orvel, a CMake package (find_package(Orvel) gives Orvel::mpc_messages, Orvel::mpc_packed and
# Orvel::mpc_io) and a pkg-config file (orvel). The libraries' headers are included as <mpc_messages/…>,
# <mpc_packed/…> and <mpc_io/…> from include/orvel, the version as <orvel/version.hpp> from include, as in the
# build tree.
set(ORVEL_INSTALLED_LIBRARIES mpc_messages mpc_packed mpc_io)
install(TARGETS ${ORVEL_INSTALLED_LIBRARIES} EXPORT OrvelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
foreach(library IN LISTS ORVEL_INSTALLED_LIBRARIES)
  list(APPEND installed_archives ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${library}>)
  list(APPEND installed_headers src/${library}/include/)
endforeach()
orvel_install_strip(development "--strip-debug;--enable-deterministic-archives" ${installed_archives})
install(DIRECTORY ${installed_headers}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvel COMPONENT development)
install(FILES ${CMAKE_BINARY_DIR}/generated/orvel/version.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvel
        COMPONENT development)
set(ORVEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvel)
install(EXPORT OrvelTargets NAMESPACE Orvel:: DESTINATION ${ORVEL_CMAKE_DIR} COMPONENT development)
include(CMakePackageConfigHelpers)
configure_package_config_file(cmake/OrvelConfig.cmake.in ${CMAKE_BINARY_DIR}/OrvelConfig.cmake
                              INSTALL_DESTINATION ${ORVEL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OrvelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OrvelConfig.cmake ${CMAKE_BINARY_DIR}/OrvelConfigVersion.cmake
        DESTINATION ${ORVEL_CMAKE_DIR} COMPONENT development)
# The pkg-config file finds its prefix from where it lies, so the same file serves every install prefix.
file(RELATIVE_PATH ORVEL_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
set(ORVEL_PC_REQUIRES "")
set(ORVEL_PC_LIBS "")
foreach(codec IN ITEMS "ZLIB;zlib" "LIBLZMA;liblzma" "ZSTD;libzstd")
  list(GET codec 0 found)
  list(GET codec 1 module)
  if(${found}_FOUND)
    string(APPEND ORVEL_PC_REQUIRES " ${module}")
  endif()
endforeach()
if(BZIP2_FOUND)
  set(ORVEL_PC_LIBS " -lbz2")  # bzip2 ships no pkg-config file on Debian
endif()
configure_file(cmake/orvel.pc.in ${CMAKE_BINARY_DIR}/orvel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/orvel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
