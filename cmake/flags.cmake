# The compiler's flags: Debian's hardening for every target, and orvel_warnings, which each of the project's own
# targets links.

# The hardening Debian's packages are built with, checked by lintian on the packages: fortified libc calls (they
# need the optimiser, so not in Debug), a canary on each frame with arrays, the relocations read-only and bound at
# start, and position-independent executables. The programs and the static libraries they link are compiled
# -fPIE, not -fPIC (which CMAKE_POSITION_INDEPENDENT_CODE would give the libraries, and with it calls through the
# PLT inside the codec); libraries made position independent for the Python module keep their -fPIC.
if(ORVEL_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT MSVC)
  add_compile_options(-fstack-protector-strong "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>"
                      "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  set(kind "$<TARGET_PROPERTY:TYPE>")
  add_compile_options("$<$<AND:$<OR:$<STREQUAL:${kind},EXECUTABLE>,$<STREQUAL:${kind},STATIC_LIBRARY>>,\
$<NOT:$<BOOL:$<TARGET_PROPERTY:POSITION_INDEPENDENT_CODE>>>>:-fPIE>")
  add_link_options(LINKER:-z,relro LINKER:-z,now "$<$<STREQUAL:${kind},EXECUTABLE>:-pie>")
endif()

add_library(orvel_warnings INTERFACE)
if(MSVC)
  # The sources are UTF-8 (the German texts), which MSVC reads only when told.
  target_compile_options(orvel_warnings INTERFACE /W4 /utf-8)
  if(ORVEL_WARNINGS_AS_ERRORS)
    target_compile_options(orvel_warnings INTERFACE /WX)
  endif()
else()
  target_compile_options(orvel_warnings INTERFACE -Wall -Wextra -Wpedantic)
  if(ORVEL_WARNINGS_AS_ERRORS)
    target_compile_options(orvel_warnings INTERFACE -Werror)
  endif()
endif()
