# orvel (Python): the codec and the import as a Python package, built and installed when ORVEL_PYTHON is on.
# The package folder build/python/orvel holds what an installed one holds: the extension module _orvel and the
# package's Python files. pip and python3 -m build make the same module through this file (setup.py configures the
# project with ORVEL_PYTHON_ONLY), so the sources and flags are written here once.
if(NOT ORVEL_PYTHON)
  return()
endif()

# Debian's interpreter, whose dist-packages the installed module goes to, unless another is named.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module)
find_package(pybind11 CONFIG REQUIRED)
# The module is a shared object, so the libraries it holds must be position independent.
set_target_properties(mpc_messages mpc_packed mpc_io PROPERTIES POSITION_INDEPENDENT_CODE ON)
set(ORVEL_PYTHON_DIR ${CMAKE_BINARY_DIR}/python/orvel)
pybind11_add_module(orvel_python MODULE src/python/orvel_module.cpp)
set_target_properties(orvel_python PROPERTIES OUTPUT_NAME _orvel LIBRARY_OUTPUT_DIRECTORY ${ORVEL_PYTHON_DIR})
target_link_libraries(orvel_python PRIVATE mpc_io orvel_warnings)
set(ORVEL_PYTHON_FILES __init__.py __init__.pyi py.typed)
foreach(file IN LISTS ORVEL_PYTHON_FILES)
  configure_file(src/python/orvel/${file} ${ORVEL_PYTHON_DIR}/${file} COPYONLY)
endforeach()
set(ORVEL_PYTHON_INSTALL_DIR "" CACHE STRING
    "Where the Python package is installed, below the prefix; empty: the interpreter's folder for the prefix")

# The folder depends on the prefix given at install time (cmake --install --prefix, or CPack's /usr): Debian's
# interpreter reads /usr/lib/python3/dist-packages for the system's packages and
# <prefix>/lib/python3.X/dist-packages for others; interpreters elsewhere read their site-packages.
if(Python3_SITEARCH MATCHES "dist-packages")
  set(python_folder dist-packages)
else()
  set(python_folder site-packages)
endif()
list(TRANSFORM ORVEL_PYTHON_FILES PREPEND ${ORVEL_PYTHON_DIR}/ OUTPUT_VARIABLE python_files)
set(python_versioned lib/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/${python_folder})
install(CODE "
  set(dir \"${ORVEL_PYTHON_INSTALL_DIR}\")
  if(dir STREQUAL \"\")
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\" AND \"${python_folder}\" STREQUAL \"dist-packages\")
      set(dir lib/python3/dist-packages)
    else()
      set(dir ${python_versioned})
    endif()
  endif()
  # Exactly what import orvel needs: the extension module and the package's files.
  file(INSTALL \"$<TARGET_FILE:orvel_python>\" ${python_files}
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${dir}/orvel\")
" COMPONENT python)
# install/strip and CPack strip what install(TARGETS) installs; the module, installed by file(INSTALL) above, is
# stripped here as dh_strip would, found among the files installed so far wherever the rule above put it.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      get_filename_component(name \"\${file}\" NAME)
      if(name STREQUAL \"$<TARGET_FILE_NAME:orvel_python>\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                --remove-section=.note \"\$ENV{DESTDIR}\${file}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()
" COMPONENT python)
