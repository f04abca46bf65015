# A Debian package built from the install rules: `cpack -G DEB` in the build tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ARCHIVERS_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The dos-archivers developers")
set(CPACK_PACKAGE_CONTACT "dos-archivers developers <archivers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MS-DOS era archivers for MRV, ZIP and ARC archives")
# One quoted text: a ";" would split it into a CMake list.
set(CPACK_PACKAGE_DESCRIPTION "Three command-line archive programs of the MS-DOS era, rebuilt for Linux.
morva creates, updates, lists, tests and extracts MRV archives, unkavro
lists, tests and extracts ZIP archives with stored, shrunk, reduced and
imploded members (traditional encryption included), and brenk creates and
updates ARC archives.

They take DOS command lines and DOS file names (8.3, code page 437) and run
on a small DOS services layer that maps drives, devices, file attributes and
the keyboard onto the Linux host.")
if(TARGET dosarchivers_python)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "

The Python module dosarchivers reads all three formats from Python scripts.")
  # The module is built for one Python version; the programs need no Python.
  get_property(python_version GLOBAL PROPERTY ARCHIVERS_PYTHON_VERSION)
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\1" python_major ${python_version})
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\2" python_minor ${python_version})
  math(EXPR python_next "${python_minor} + 1")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3 (>= ${python_version}), python3 (<< ${python_major}.${python_next})")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})

# Debian keeps manual pages gzip-compressed (best compression, no time stamp in the
# header); this runs on the staged files, so `cmake --install` keeps plain pages.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress-man-pages.cmake)

include(CPack)
