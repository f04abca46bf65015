# What `cmake --install` puts on a system: the three programs, their manual pages
# and the documentation. Tests, fuzz targets, benchmarks and fixture tools stay in
# the build tree.
include(GNUInstallDirs)

set(ARCHIVERS_PACKAGE_NAME dos-archivers)
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ARCHIVERS_PACKAGE_NAME})

# The programs this configuration builds.
set(archivers_programs)
foreach(program morva unkavro brenk)
  if(TARGET ${program})
    list(APPEND archivers_programs ${program})
  endif()
endforeach()

install(TARGETS ${archivers_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program ${archivers_programs})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

file(GLOB archivers_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${archivers_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)

# The reading library: its header and the static libraries a program links.
if(TARGET dosarchivers)
  install(FILES ${PROJECT_SOURCE_DIR}/reader/dosarchivers.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dosarchivers/reader)
  install(TARGETS dosarchivers unkavro_methods morva_engine dos_names archivers_checksums
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
