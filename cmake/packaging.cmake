# Three Debian packages: "orvel" (the programs and their resources), "orvel-dev" (the libraries, headers, CMake
# and pkg-config files, the API reference) and "python3-orvel" (the Python module); the .tar.gz holds all three.
# scripts/package builds them from the "package" preset (prefix /usr, so the libraries go to the multiarch folder)
# and checks them with lintian.
set(ORVEL_HOMEPAGE "https://github.com/orvel-project/orvel")
set(ORVEL_MAINTAINER "Orvel maintainers <orvel-project@users.noreply.github.com>")
set(CPACK_PACKAGE_NAME orvel)
set(CPACK_PACKAGE_VENDOR "The Orvel developers")
set(CPACK_PACKAGE_CONTACT ${ORVEL_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${ORVEL_HOMEPAGE})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY orvel)
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_FILE_NAME "orvel_${PROJECT_VERSION}_amd64")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ORVEL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped; the debug information is not shipped (no -dbgsym package).
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
# Debian's descriptions: the first line is the synopsis, the others the extended description. No
# CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put that one line before every package's own synopsis.
set(ORVEL_DESCRIPTION_BODY "Orvel converts Minor Planet Center (MPC) designations of numbered and\n\
provisional minor planets, comets and planetary satellites between their\n\
packed and unpacked forms. It reads them from OBS80 observation files,\n\
ADES XML and PSV, CSV, JSON and plain lists, reports what it found, and\n\
writes the results as text, CSV, JSON, XML, ODS or an HTML table.")
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME orvel)
set(CPACK_DEBIAN_MAIN_DESCRIPTION "Pack and unpack Minor Planet Center object designations\n${ORVEL_DESCRIPTION_BODY}\n\
.\n\
This package holds the desktop window (Qt) and the console program\n\
orvel-cli, both in German and English, with their manual.")
# --open-website hands the manual to xdg-open.
set(CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME orvel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# What the CMake package and the pkg-config file look for: the static libraries' own dependencies, and
# pkg-config, through which both find libzstd.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libexpat1-dev, nlohmann-json3-dev, zlib1g-dev, libbz2-dev, liblzma-dev, libzstd-dev, pkg-config")
set(CPACK_DEBIAN_DEV_DESCRIPTION "MPC designation codec and file import library (development files)\n\
${ORVEL_DESCRIPTION_BODY}\n\
.\n\
This package holds Orvel's libraries for other programs: the static\n\
libraries libmpc_packed.a (the codec), libmpc_io.a (the import and export)\n\
and libmpc_messages.a (the texts and their codes), their C++23 headers, a\n\
CMake package (find_package(Orvel) gives Orvel::mpc_packed, Orvel::mpc_io\n\
and Orvel::mpc_messages), a pkg-config file (orvel) and the API reference.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-orvel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
if(ORVEL_PYTHON)
  # The module is built for one interpreter version (its file name says which).
  math(EXPR python_next "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${python_next})")
endif()
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "MPC designation codec and file import for Python 3\n\
${ORVEL_DESCRIPTION_BODY}\n\
.\n\
This package holds the Python 3 module orvel: conversions of single\n\
designations and of lists, the import of files and the result files.")
include(CPack)
cpack_add_component_group(main)
cpack_add_component_group(dev)
cpack_add_component_group(python)
cpack_add_component(runtime GROUP main)
cpack_add_component(python GROUP python)
cpack_add_component(development GROUP dev)
