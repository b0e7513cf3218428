# The installed tree of the programs (the "runtime" component, Debian package orvel): the programs, their
# resources, manual pages, desktop and AppStream entries, icons and bash completion, and each package's
# licences and changelog. The tree is the one the build tree mirrors: bin/ beside share/orvel/{assets,website}.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME runtime)
# When the install strips (cmake --install --strip, CPack), the installed files are stripped as Debian's dh_strip
# strips them: install(TARGETS) strips the programs but leaves the compiler's .comment section, and leaves the
# static libraries' debug information whole. FILES are relative to the prefix, OPTIONS go to strip.
function(orvel_install_strip component options)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(file ${ARGN})
        execute_process(COMMAND \"${CMAKE_STRIP}\" ${options} --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()
  " COMPONENT ${component})
endfunction()

install(TARGETS orvel orvel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
orvel_install_strip(runtime --strip-unneeded ${CMAKE_INSTALL_BINDIR}/orvel ${CMAKE_INSTALL_BINDIR}/orvel-cli)
# lintian's overrides, each with its reason.
install(FILES packaging/lintian/orvel DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel/assets PATTERN hicolor EXCLUDE)
install(DIRECTORY website/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel/website)
# The converter page's module, where the WebAssembly build made it (see cmake/copy_page_module.cmake).
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/build-wasm/web/orvel-module.js ${CMAKE_CURRENT_SOURCE_DIR}/build-wasm/web/convert.js
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel/website OPTIONAL)
install(FILES packaging/orvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES assets/hicolor/orvel_${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME orvel.png)
endforeach()
# Manual pages compressed, as Debian installs them.
foreach(page orvel orvel-cli)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${page}.1 > ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${page}.1 VERBATIM)
  list(APPEND ORVEL_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(orvel_man_pages ALL DEPENDS ${ORVEL_MAN_PAGES})
install(FILES ${ORVEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
add_custom_target(orvel_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
# Each Debian package carries the licences and the changelog in its own doc folder, named as the package.
foreach(doc IN ITEMS "runtime;orvel" "development;orvel-dev" "python;python3-orvel")
  list(GET doc 0 component)
  list(GET doc 1 package)
  install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
# The entry of software centres (AppStream), named by the component id it declares.
configure_file(packaging/orvel.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/share/metainfo/io.github.orvel_project.orvel.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/metainfo/io.github.orvel_project.orvel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(program orvel orvel-cli)
  install(FILES packaging/orvel-cli.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${program})
endforeach()
